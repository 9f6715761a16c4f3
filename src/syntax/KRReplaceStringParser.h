#pragma once

#include "document/KRRange.h"
#include "syntax/KRMatchResult.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Oniguruma's OnigRegion, declared only (see KROnigurumaMatchResult.h).
struct re_registers;

namespace kr {

class KRRegexRegion;

struct KRReplaceStringParserState;

// Expands a replacement template for one regular-expression match: $n inserts group n; \n and \t are a
// line feed and a tab; \u and \l convert the next character, \U and \L everything up to \E, to upper or
// lower case; (?n:if-text:else-text) expands the if-text when group n matched text and the else-text
// otherwise; a backslash before any other character copies that character. Nothing fails: a malformed
// escape, conditional or group reference becomes literal text or nothing. The output is UTF-16; each
// expansion has its own state, so any thread may expand.
class KRReplaceStringParser {
public:
    // An Oniguruma match: the OnigRegion of a search over the UTF-8 sourceString, with a UTF-8 template.
    static std::u16string replacementStringWithSourceString(std::string_view sourceString,
                                                            const re_registers& regExResult,
                                                            std::string_view replacementFormatString);

    // The same for a match found with KRRegularExpression, as UTF-8.
    static std::string replacementStringWithSourceString(std::string_view sourceString,
                                                         const KRRegexRegion& regExResult,
                                                         std::string_view replacementFormatString);

    // A match of the editor's search given as one range per group (KRNotFound for a group that did not
    // take part), relative to the searched part of inString, which begins at offset.
    static std::u16string replacementStringForResult(std::span<const KRRange> result,
                                                     std::u16string_view inString, int32_t offset,
                                                     std::u16string_view templateString);
    // The same with the template as a buffer that stays the caller's.
    static std::u16string replacementStringForResult(std::span<const KRRange> result,
                                                     std::u16string_view inString, int32_t offset,
                                                     const char16_t* templateCharacters,
                                                     uint32_t templateLength);

    // Any kind of match.
    static std::u16string replacementStringForResult(const KRMatchResult& result,
                                                     std::u16string_view templateString);

private:
    static std::u16string expand(KRReplaceStringParserState& state);
    // Expands templateCharacters[start, start + length) into the state's output.
    static void replaceWithRange(uint32_t start, uint32_t length, KRReplaceStringParserState& state);
};

} // namespace kr
