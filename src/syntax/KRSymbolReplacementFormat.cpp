#include "syntax/KRSymbolReplacementFormat.h"

#include "foundation/KRUTF8.h"
#include "foundation/KRUnicode.h"
#include "syntax/KRRegularExpression.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <locale.h>
#include <optional>
#include <vector>
#include <wctype.h>

namespace kr {

namespace {

// The C library's UTF-8 locale carries Unicode's simple case mappings on every glibc we build on; the
// syntax layer has no ICU. Without it only ASCII letters change case.
locale_t caseMappingLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

char32_t mappedCodePoint(char32_t c, bool upper) {
    if (const locale_t locale = caseMappingLocale()) {
        const wint_t mapped =
            upper ? towupper_l(static_cast<wint_t>(c), locale) : towlower_l(static_cast<wint_t>(c), locale);
        return static_cast<char32_t>(mapped);
    }
    if (upper && c >= U'a' && c <= U'z') return c - U'a' + U'A';
    if (!upper && c >= U'A' && c <= U'Z') return c - U'A' + U'a';
    return c;
}

struct State {
    std::string_view source;
    const KRRegexRegion* match = nullptr;
    // The current case direction; at most one is set.
    bool upperCase = false;
    bool lowerCase = false;
    // Convert only the next character (\u, \l).
    bool caseChar = false;
    // Convert everything until \E (\U, \L).
    bool caseText = false;
    std::string output;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Bytes of the UTF-8 character at i, so that a whole letter is converted or stepped over.
size_t characterLength(std::string_view text, size_t i) {
    size_t next = i;
    KRNextCodePoint(text, next);
    return next - i;
}

// Reads the decimal digits at i and moves i past them; a number too large for any group saturates.
uint32_t readNumber(std::string_view text, size_t& i, size_t end) {
    uint64_t number = 0;
    for (; i < end && isDigit(text[i]); ++i)
        number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(text[i] - '0'),
                                    std::numeric_limits<uint32_t>::max());
    return static_cast<uint32_t>(number);
}

// Case conversion requested without a direction (a \u or \l spent on a group while \U or \L is on)
// leaves the text as it is.
void appendConverted(State& state, std::string_view text) {
    if (!state.upperCase && !state.lowerCase) {
        state.output += text;
        return;
    }
    for (size_t i = 0; i < text.size();)
        KRAppendUTF8(state.output, mappedCodePoint(KRNextCodePoint(text, i), state.upperCase));
}

void appendOrdinary(State& state, std::string_view character) {
    if (state.caseChar || state.caseText) {
        appendConverted(state, character);
        state.caseChar = false;
    } else {
        state.output += character;
    }
}

// The text of a group; none when the match has no such group or it took no part in the match.
std::optional<std::string_view> groupText(const State& state, uint32_t group) {
    if (group >= static_cast<uint32_t>(std::max(state.match->count(), 0))) return std::nullopt;
    const int begin = state.match->begin(static_cast<int>(group));
    const int end = state.match->end(static_cast<int>(group));
    if (begin < 0 || end < begin || static_cast<size_t>(end) > state.source.size()) return std::nullopt;
    return state.source.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

bool groupMatched(const State& state, uint32_t group) {
    const std::optional<std::string_view> text = groupText(state, group);
    return text && !text->empty();
}

void insertGroup(State& state, uint32_t group) {
    const std::optional<std::string_view> text = groupText(state, group);
    // An empty group leaves a pending \u or \l for what follows.
    if (!text || text->empty()) return;
    if (state.caseChar) {
        const size_t first = characterLength(*text, 0);
        appendConverted(state, text->substr(0, first));
        state.output += text->substr(first);
        state.caseChar = state.upperCase = state.lowerCase = false;
    } else if (state.caseText) {
        appendConverted(state, *text);
    } else {
        state.output += *text;
    }
}

// The escape whose character starts at i (the backslash already read); returns the bytes taken.
size_t applyEscape(State& state, std::string_view format, size_t i) {
    const char c = format[i];
    switch (c) {
    case 'n':
        state.output += '\n';
        return 1;
    case 't':
        state.output += '\t';
        return 1;
    case 'u':
    case 'l':
        state.caseChar = true;
        state.upperCase = c == 'u';
        state.lowerCase = !state.upperCase;
        return 1;
    case 'U':
    case 'L':
        state.caseText = true;
        state.upperCase = c == 'U';
        state.lowerCase = !state.upperCase;
        return 1;
    case 'E':
        state.caseText = state.caseChar = state.upperCase = state.lowerCase = false;
        return 1;
    default: {
        const size_t length = characterLength(format, i);
        state.output += format.substr(i, length);
        return length;
    }
    }
}

struct Conditional {
    uint32_t group;
    size_t ifStart, ifEnd;
    size_t elseStart, elseEnd; // equal when there is no else-text
    size_t next;               // just after the closing parenthesis
};

// The conditional "(?n:if-text:else-text)" or "(?n:if-text)" opening at format[open]; none when the text
// there is not one or the range ends before it closes. Parentheses nest and a backslash hides the
// character after it. Only a colon outside nested parentheses separates the two texts, as in the editor's
// replacement templates, so that conditionals nest in either text.
std::optional<Conditional> readConditional(std::string_view format, size_t open, size_t end) {
    size_t i = open + 1;
    if (i >= end || format[i] != '?') return std::nullopt;
    ++i;
    if (i >= end || !isDigit(format[i])) return std::nullopt;
    Conditional conditional{};
    conditional.group = readNumber(format, i, end);
    if (i >= end || format[i] != ':') return std::nullopt;
    conditional.ifStart = ++i;
    bool inElse = false;
    size_t depth = 0;
    while (i < end) {
        const char c = format[i];
        if (c == '\\') {
            i = end - i >= 2 ? i + 2 : end;
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 0) {
                if (inElse) {
                    conditional.elseEnd = i;
                } else {
                    conditional.ifEnd = i;
                    conditional.elseStart = conditional.elseEnd = i;
                }
                conditional.next = i + 1;
                return conditional;
            }
            --depth;
        } else if (c == ':' && depth == 0 && !inElse) {
            conditional.ifEnd = i;
            conditional.elseStart = i + 1;
            inElse = true;
        }
        ++i;
    }
    return std::nullopt;
}

void expand(State& state, std::string_view format) {
    // Where to go on once the chosen text of a conditional is done. A stack of our own rather than a call
    // per conditional: deeply nested conditionals must not exhaust the thread's stack.
    struct Continuation {
        size_t next;
        size_t end;
    };
    std::vector<Continuation> continuations;
    size_t i = 0;
    size_t end = format.size();
    for (;;) {
        if (i >= end) {
            if (continuations.empty()) return;
            i = continuations.back().next;
            end = continuations.back().end;
            continuations.pop_back();
            continue;
        }
        const char c = format[i];
        if (c == '$' && i + 1 < end && isDigit(format[i + 1])) {
            ++i;
            insertGroup(state, readNumber(format, i, end));
            continue;
        }
        if (c == '\\' && i + 1 < end) {
            i += 1 + applyEscape(state, format, i + 1);
            continue;
        }
        if (c == '(') {
            if (const std::optional<Conditional> conditional = readConditional(format, i, end)) {
                continuations.push_back({conditional->next, end});
                if (groupMatched(state, conditional->group)) {
                    i = conditional->ifStart;
                    end = conditional->ifEnd;
                } else {
                    i = conditional->elseStart;
                    end = conditional->elseEnd;
                }
                continue;
            }
        }
        const size_t length = characterLength(format, i);
        appendOrdinary(state, format.substr(i, length));
        i += length;
    }
}

} // namespace

std::string
KRSymbolReplacementFormat::replacementStringWithSourceString(std::string_view sourceString,
                                                             const KRRegexRegion& regExResult,
                                                             std::string_view replacementFormatString) {
    // Character lengths are read from lead bytes, which only well-formed text makes trustworthy.
    std::string sanitizedFormat;
    if (!KRIsWellFormedUTF8(replacementFormatString)) {
        sanitizedFormat = KRSanitizedUTF8(replacementFormatString);
        replacementFormatString = sanitizedFormat;
    }
    State state;
    state.source = sourceString;
    state.match = &regExResult;
    state.output.reserve(replacementFormatString.size());
    expand(state, replacementFormatString);
    return std::move(state.output);
}

} // namespace kr
