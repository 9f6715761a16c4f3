/*
 * Rewrites a pattern so that its back-references (\1 to \9, \k<name>, \k'name') become the literal
 * text that those groups captured in the match that began the region. referenceAt recognises a
 * reference at a backslash and namedGroup resolves a name to captured text. expand copies
 * everything else as it is, and appendLiteral escapes the captured text so the pattern matches it
 * literally. containsBackReference uses the same recognition, so callers can tell whether a
 * pattern needs expanding before they compile it.
 */
#include "syntax/KRSyntaxBackReferences.h"

#include "syntax/KRSyntaxParserMatchResult.h"

#include <charconv>
#include <optional>

namespace kr {

namespace {

struct Reference {
    size_t length = 0;     // of the whole reference in the source
    int number = 0;        // a numbered reference
    std::string_view name; // a named one
};

// The reference at source[i], which is a backslash, if there is one.
std::optional<Reference> referenceAt(std::string_view source, size_t i) {
    if (i + 1 >= source.size()) return std::nullopt;
    const char next = source[i + 1];
    // Only one digit is read: "\12" is a reference to group 1 followed by a literal '2'.
    if (next >= '1' && next <= '9') return Reference{2, next - '0', {}};
    if (next == 'k' && i + 2 < source.size() && (source[i + 2] == '<' || source[i + 2] == '\'')) {
        const char close = source[i + 2] == '<' ? '>' : '\'';
        const size_t end = source.find(close, i + 3);
        // An empty name ("\k<>") or a missing closing delimiter is not a reference and is copied
        // unchanged.
        if (end == std::string_view::npos || end == i + 3) return std::nullopt;
        return Reference{end + 1 - i, 0, source.substr(i + 3, end - i - 3)};
    }
    return std::nullopt;
}

// The group a named reference stands for: a number written as a name, else the first group of that name
// that took part in the match.
std::optional<std::string_view> namedGroup(std::string_view name, const KRSyntaxParserMatchResult& match,
                                           bool& known) {
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The whole name must parse as a number above zero; "\k<0>" or "\k<1a>" is looked up as a name
    // instead.
    if (error == std::errc() && end == name.data() + name.size() && number > 0) {
        known = true;
        return match.group(number);
    }
    const auto numbers =
        match.expression() ? match.expression()->groupNumbersForName(name) : std::vector<int>{};
    // When no group has the name, known stays false and the reference is kept.
    known = !numbers.empty();
    for (int candidate : numbers) {
        if (auto text = match.group(candidate)) return text;
    }
    return std::nullopt;
}

} // namespace

bool KRSyntaxBackReferences::containsBackReference(std::string_view source) {
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] != '\\') continue;
        if (referenceAt(source, i)) return true;
        // Skipping the escaped character keeps "\\1" (an escaped backslash, then '1') from
        // counting as a reference.
        ++i; // the escaped character
    }
    return false;
}

std::string KRSyntaxBackReferences::expand(std::string_view source,
                                           const KRSyntaxParserMatchResult* beginMatch, bool& replaced) {
    replaced = false;
    std::string expression;
    expression.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] != '\\') {
            expression += source[i];
            continue;
        }
        const std::optional<Reference> reference = referenceAt(source, i);
        if (!reference) {
            expression.append(source.substr(i, 2)); // an escape stays as it is
            ++i;
            continue;
        }
        std::optional<std::string_view> text;
        if (reference->number > 0) {
            if (beginMatch) text = beginMatch->group(reference->number);
        } else {
            bool known = false;
            if (beginMatch) text = namedGroup(reference->name, *beginMatch, known);
            // A name that matches no group stays as written, so compiling the pattern reports or
            // handles it.
            if (!known) {
                expression.append(source.substr(i, reference->length));
                i += reference->length - 1;
                continue;
            }
        }
        // A group that took part in no match, or a numbered reference with no beginMatch, expands
        // to nothing and still counts as replaced.
        appendLiteral(expression, text.value_or(std::string_view()));
        replaced = true;
        i += reference->length - 1;
    }
    return expression;
}

// Space and '#' are escaped too, so the text stays literal even where extended syntax would treat
// them as whitespace or a comment.
void KRSyntaxBackReferences::appendLiteral(std::string& expression, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '\t':
            expression += "\\t";
            break;
        case '\n':
            expression += "\\n";
            break;
        case '\f':
            expression += "\\f";
            break;
        case '\r':
            expression += "\\r";
            break;
        case ' ':
        case '#':
        case '$':
        case '(':
        case ')':
        case '*':
        case '+':
        case '.':
        case '?':
        case '[':
        case '\\':
        case '^':
        case '{':
        case '|':
            expression += '\\';
            expression += c;
            break;
        default:
            expression += c;
        }
    }
}

} // namespace kr
