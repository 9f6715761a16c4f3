#include "syntax/KRSymbolTransformation.h"

#include "foundation/KRLog.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRRegularExpression.h"
#include "syntax/KRReplaceStringParser.h"

#include <optional>

namespace kr {

namespace {

// The end of a piece that runs from start to the next '/' not hidden by a backslash (the backslash stays
// in the piece); none when the program ends first.
std::optional<size_t> pieceEnd(std::string_view program, size_t start) {
    for (size_t i = start; i < program.size(); ++i) {
        if (program[i] == '\\') {
            ++i;
            continue;
        }
        if (program[i] == '/') return i;
    }
    return std::nullopt;
}

// Bytes of the UTF-8 character at i, so that a whole letter is converted or stepped over.
size_t characterLength(std::string_view text, size_t i) {
    size_t next = i;
    KRNextCodePoint(text, next);
    return next - i;
}

// Every match of one substitution replaced; none when the result would grow beyond the limit.
std::optional<std::string> substituted(std::string_view text, const KRRegularExpression& expression,
                                       std::string_view format) {
    std::string result;
    KRRegexRegion region;
    size_t copied = 0;
    size_t position = 0;
    // position grows with every match, so the loop ends on any pattern, one matching the empty text too.
    while (position <= text.size() && expression.search(text, position, text.size(), region)) {
        const auto begin = static_cast<size_t>(region.begin(0));
        const auto end = static_cast<size_t>(region.end(0));
        result.append(text, copied, begin - copied);
        result += KRReplaceStringParser::replacementStringWithSourceString(text, region, format);
        copied = end;
        if (end > begin) {
            position = end;
        } else {
            if (begin >= text.size()) break;
            // The character after an empty match stays, and no match may begin inside it.
            const size_t length = characterLength(text, begin);
            result.append(text, begin, length);
            copied = position = begin + length;
        }
        if (result.size() > text.size() + KRSymbolTransformation::maximumGrowth) return std::nullopt;
    }
    result.append(text, copied);
    if (result.size() > text.size() + KRSymbolTransformation::maximumGrowth) return std::nullopt;
    return result;
}

} // namespace

std::vector<KRSymbolTransformation::Substitution>
KRSymbolTransformation::scanSubstitutions(std::string_view program) {
    std::vector<Substitution> substitutions;
    size_t i = 0;
    while (i < program.size()) {
        const char c = program[i];
        if (c == '#') {
            const size_t lineFeed = program.find('\n', i);
            if (lineFeed == std::string_view::npos) break;
            i = lineFeed + 1;
            continue;
        }
        if (c != 's' || i + 1 >= program.size() || program[i + 1] != '/') {
            ++i;
            continue;
        }
        const size_t patternStart = i + 2;
        const std::optional<size_t> patternEnd = pieceEnd(program, patternStart);
        if (!patternEnd) {
            substitutions.push_back({std::string(program.substr(patternStart)), {}, false});
            break;
        }
        const size_t formatStart = *patternEnd + 1;
        const std::optional<size_t> formatEnd = pieceEnd(program, formatStart);
        std::string pattern(program.substr(patternStart, *patternEnd - patternStart));
        if (!formatEnd) {
            substitutions.push_back({std::move(pattern), std::string(program.substr(formatStart)), false});
            break;
        }
        substitutions.push_back(
            {std::move(pattern), std::string(program.substr(formatStart, *formatEnd - formatStart)), true});
        i = *formatEnd + 1;
    }
    return substitutions;
}

KRSymbolTransformation::KRSymbolTransformation(std::string_view program) {
    for (Substitution& substitution : scanSubstitutions(program)) {
        if (!substitution.complete) {
            KRLog("symbol transformation: substitution 's/%s/%s' is not closed and is ignored",
                  substitution.pattern.c_str(), substitution.format.c_str());
            continue;
        }
        // A pattern that is not well-formed UTF-8 would let the library read past a broken sequence.
        const std::string pattern = KRSanitizedUTF8(substitution.pattern);
        std::string error;
        std::unique_ptr<KRRegularExpression> expression =
            KRRegularExpression::compile(pattern, KRRegexOptionCaptureGroup, &error);
        if (!expression) {
            KRLog("error '%s' compiling symbol transformation expression %s", error.c_str(), pattern.c_str());
            continue;
        }
        commands_.push_back({std::move(expression), KRSanitizedUTF8(substitution.format)});
    }
}

KRSymbolTransformation::~KRSymbolTransformation() = default;

std::string KRSymbolTransformation::apply(std::string_view text) const {
    std::string current = KRSanitizedUTF8(text);
    for (const Command& command : commands_) {
        std::optional<std::string> result = substituted(current, *command.expression, command.format);
        if (!result) {
            KRLog("symbol transformation: s/%s/%s/ would lengthen the symbol by more than %zu bytes and is "
                  "skipped",
                  command.expression->pattern().c_str(), command.format.c_str(), maximumGrowth);
            continue;
        }
        current = std::move(*result);
    }
    return current;
}

} // namespace kr
