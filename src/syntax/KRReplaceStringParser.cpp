#include "syntax/KRReplaceStringParser.h"

#include "syntax/KRRegularExpression.h"

#include "foundation/KRAssert.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRCaseMapping.h"
#include "syntax/KROnigurumaMatchResult.h"
#include "syntax/KRRangeMatchResult.h"
#include "syntax/KRReplaceStringParserState.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace kr {

namespace {

using State = KRReplaceStringParserState;

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isLeadSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isTrailSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Code units of the character at i: a surrogate pair is one character, so \u reaches a whole letter.
uint32_t characterLength(const char16_t* characters, uint32_t i, uint32_t end) {
    // For 0xD83D followed by 0xDE00 this returns 2. A lead surrogate at end - 1 returns 1, because
    // the test i + 1 < end fails before characters[i + 1] is read.
    return isLeadSurrogate(characters[i]) && i + 1 < end && isTrailSurrogate(characters[i + 1]) ? 2 : 1;
}

// Reads the decimal digits at i and moves i past them. A number too large for any group saturates.
uint32_t readNumber(const char16_t* characters, uint32_t& i, uint32_t end) {
    uint64_t number = 0;
    // Because number is capped before each multiplication, number * 10 + 9 never overflows 64
    // bits. For "99999999999" the value stays at 4294967295 once it is reached.
    for (; i < end && isDigit(characters[i]); ++i)
        number =
            std::min<uint64_t>(number * 10 + (characters[i] - u'0'), std::numeric_limits<uint32_t>::max());
    // The cast keeps the value because number never exceeds the 32-bit maximum.
    return static_cast<uint32_t>(number);
}

// Case conversion requested without a direction (a \u or \l spent on a group while \U or \L is on)
// leaves the text as it is.
std::u16string converted(std::u16string_view text, const State& state) {
    if (state.upperCase) return KRUppercaseString(text);
    if (state.lowerCase) return KRLowercaseString(text);
    return std::u16string(text);
}

void appendOrdinary(State& state, std::u16string_view character) {
    if (state.caseChar || state.caseText) {
        state.replacementText += converted(character, state);
        state.caseChar = false;
    } else {
        state.replacementText += character;
    }
}

bool groupMatched(const State& state, uint32_t group) {
    // A group that matched empty text counts as unmatched here, so "(?1:x:y)" gives "y" when group
    // 1 matched nothing.
    return group < state.matchResult->groupCount() && !state.matchResult->groupText(group).empty();
}

void insertGroup(State& state, uint32_t group) {
    // A reference to a group the match does not have, such as $9 with three groups, inserts
    // nothing.
    if (group >= state.matchResult->groupCount()) return;
    const std::u16string text = state.matchResult->groupText(group);
    // An empty group leaves a pending \u or \l for what follows.
    if (text.empty()) return;
    if (state.caseChar) {
        // The first character is measured as a whole surrogate pair, so one-character conversion
        // sees the complete letter.
        const uint32_t first = characterLength(text.data(), 0, static_cast<uint32_t>(text.size()));
        state.replacementText += converted(std::u16string_view(text).substr(0, first), state);
        // The rest of the group, from offset first to its end, is appended without conversion.
        state.replacementText.append(text, first);
        state.caseChar = state.upperCase = state.lowerCase = false;
    } else if (state.caseText) {
        state.replacementText += converted(text, state);
    } else {
        state.replacementText += text;
    }
}

// The escape \c, the backslash already read; returns the code units taken after it.
uint32_t applyEscape(State& state, const char16_t* characters, uint32_t i, uint32_t end) {
    // The caller ensures that i < end, so characters[i] is inside the template.
    switch (characters[i]) {
    case u'n':
        state.replacementText += u'\n';
        return 1;
    case u't':
        state.replacementText += u'\t';
        return 1;
    case u'u':
    case u'l':
        // This overwrites any direction that \U or \L chose and leaves caseText unchanged.
        state.caseChar = true;
        state.upperCase = characters[i] == u'u';
        state.lowerCase = !state.upperCase;
        return 1;
    case u'U':
    case u'L':
        state.caseText = true;
        state.upperCase = characters[i] == u'U';
        state.lowerCase = !state.upperCase;
        return 1;
    case u'E':
        state.caseText = state.caseChar = state.upperCase = state.lowerCase = false;
        return 1;
    default: {
        // Any other character is copied literally and bypasses case conversion. For example, "\$1"
        // gives "$" here, and the "1" then follows as ordinary text, so no group is inserted.
        const uint32_t length = characterLength(characters, i, end);
        state.replacementText.append(characters + i, length);
        return length;
    }
    }
}

struct Conditional {
    uint32_t group;
    uint32_t ifStart, ifEnd;
    uint32_t elseStart, elseEnd; // equal when there is no else-text
    uint32_t next;               // just after the closing parenthesis
};

// The conditional "(?n:if-text:else-text)" or "(?n:if-text)" opening at characters[open]; none when the
// text there is not one or the range ends before it closes. Parentheses nest, a backslash hides the
// character after it, and only a colon outside nested parentheses separates the two texts, so
// conditionals nest in either text.
std::optional<Conditional> readConditional(const char16_t* characters, uint32_t open, uint32_t end) {
    uint32_t i = open + 1;
    // Only "(?" followed by a digit can open a conditional.
    if (i >= end || characters[i] != u'?') return std::nullopt;
    ++i;
    if (i >= end || !isDigit(characters[i])) return std::nullopt;
    Conditional conditional{};
    conditional.group = readNumber(characters, i, end);
    // The number must be followed by a colon. "(?1)" is therefore not a conditional, and the
    // caller copies its "(" as ordinary text.
    if (i >= end || characters[i] != u':') return std::nullopt;
    conditional.ifStart = ++i;
    bool inElse = false;
    uint32_t depth = 0;
    while (i < end) {
        const char16_t c = characters[i];
        if (c == u'\\') {
            // Skipping two units keeps an escaped ":" or ")" from ending a text. A backslash in
            // the last unit of the range jumps to end.
            i = end - i >= 2 ? i + 2 : end;
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // Only a ")" at depth zero closes the conditional; deeper ones close nested
            // parentheses.
            if (depth == 0) {
                if (inElse) {
                    conditional.elseEnd = i;
                } else {
                    conditional.ifEnd = i;
                    // Without an else-text, the else range is empty and begins at the closing
                    // parenthesis.
                    conditional.elseStart = conditional.elseEnd = i;
                }
                conditional.next = i + 1;
                return conditional;
            }
            --depth;
        } else if (c == u':' && depth == 0 && !inElse) {
            conditional.ifEnd = i;
            conditional.elseStart = i + 1;
            inElse = true;
        }
        ++i;
    }
    // An unclosed conditional returns none, and the caller then treats its "(" as ordinary text.
    return std::nullopt;
}

} // namespace

std::u16string
KRReplaceStringParser::replacementStringWithSourceString(std::string_view sourceString,
                                                         const re_registers& regExResult,
                                                         std::string_view replacementFormatString) {
    const KROnigurumaMatchResult result(sourceString, regExResult);
    State state;
    state.matchResult = &result;
    // templateCharacters points into allocatedTemplateCharacters, so that string must not change
    // while expand runs.
    state.allocatedTemplateCharacters = KRUTF8ToUTF16(replacementFormatString);
    state.didAllocateTemplateCharacters = true;
    state.templateCharacters = state.allocatedTemplateCharacters.data();
    state.templateLength = static_cast<uint32_t>(state.allocatedTemplateCharacters.size());
    return expand(state);
}

std::u16string KRReplaceStringParser::replacementStringForResult(std::span<const KRRange> result,
                                                                 std::u16string_view inString, int32_t offset,
                                                                 std::u16string_view templateString) {
    KR_PRECONDITION(templateString.size() <= std::numeric_limits<uint32_t>::max());
    return replacementStringForResult(result, inString, offset, templateString.data(),
                                      static_cast<uint32_t>(templateString.size()));
}

std::u16string KRReplaceStringParser::replacementStringForResult(std::span<const KRRange> result,
                                                                 std::u16string_view inString, int32_t offset,
                                                                 const char16_t* templateCharacters,
                                                                 uint32_t templateLength) {
    KR_PRECONDITION(templateCharacters != nullptr || templateLength == 0);
    // The state only points at matchResult, which lives in this frame for the whole call to
    // expand.
    const KRRangeMatchResult matchResult(result, inString, offset);
    State state;
    state.matchResult = &matchResult;
    state.templateCharacters = templateCharacters;
    state.templateLength = templateLength;
    return expand(state);
}

std::u16string KRReplaceStringParser::replacementStringForResult(const KRMatchResult& result,
                                                                 std::u16string_view templateString) {
    KR_PRECONDITION(templateString.size() <= std::numeric_limits<uint32_t>::max());
    State state;
    state.matchResult = &result;
    state.templateCharacters = templateString.data();
    state.templateLength = static_cast<uint32_t>(templateString.size());
    return expand(state);
}

std::u16string KRReplaceStringParser::expand(State& state) {
    // The template length is only a size estimate; group text and case conversion can make the
    // output longer or shorter.
    state.replacementText.reserve(state.templateLength);
    replaceWithRange(0, state.templateLength, state);
    // Moving the text out avoids copying it; the state is not used after this.
    return std::move(state.replacementText);
}

void KRReplaceStringParser::replaceWithRange(uint32_t start, uint32_t length, State& state) {
    const char16_t* characters = state.templateCharacters;
    // Where to go on once the chosen text of a conditional is done. An explicit stack instead of a call
    // per conditional: a template of deeply nested conditionals must not exhaust the thread's stack.
    struct Continuation {
        uint32_t next;
        uint32_t end;
    };
    std::vector<Continuation> continuations;
    uint32_t i = start;
    uint32_t end = start + length;
    for (;;) {
        // When a chosen text runs out, the scan resumes after its conditional with the enclosing
        // range's end restored. In "a(?1:x)b" with group 1 matched, the code pushes {7, 8}, scans
        // "x" over [5, 6), then pops and emits "b".
        if (i >= end) {
            if (continuations.empty()) return;
            i = continuations.back().next;
            end = continuations.back().end;
            continuations.pop_back();
            continue;
        }
        const char16_t c = characters[i];
        // A "$" that is not followed by a digit, as in "$x" or a final "$", falls through to
        // ordinary text.
        if (c == u'$' && i + 1 < end && isDigit(characters[i + 1])) {
            ++i;
            insertGroup(state, readNumber(characters, i, end));
            continue;
        }
        // A backslash in the last unit of the current range is copied as ordinary text.
        if (c == u'\\' && i + 1 < end) {
            // This steps over the backslash and over the units that applyEscape took.
            i += 1 + applyEscape(state, characters, i + 1, end);
            continue;
        }
        if (c == u'(') {
            if (const std::optional<Conditional> conditional = readConditional(characters, i, end)) {
                // The continuation is pushed before the branch is chosen, so an empty chosen text
                // pops straight back to the text after the conditional.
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
        const uint32_t characterUnits = characterLength(characters, i, end);
        appendOrdinary(state, std::u16string_view(characters + i, characterUnits));
        i += characterUnits;
    }
}

std::string
KRReplaceStringParser::replacementStringWithSourceString(std::string_view sourceString,
                                                         const KRRegexRegion& regExResult,
                                                         std::string_view replacementFormatString) {
    // The region's raw pointer is taken as Oniguruma registers, and the UTF-16 result is converted
    // back to UTF-8.
    return KRUTF16ToUTF8(replacementStringWithSourceString(
        sourceString, *static_cast<const re_registers*>(regExResult.raw()), replacementFormatString));
}

} // namespace kr
