#pragma once

#include <string>
#include <string_view>

namespace kr {

class KRRegexRegion;

// Expands the format of a symbol substitution for one match: $n inserts group n; \n and \t are a line
// feed and a tab; \u and \l convert the next character, \U and \L everything up to \E, to upper or lower
// case; (?n:if-text:else-text) expands the if-text when group n matched text and the else-text otherwise;
// a backslash before any other character copies that character. Nothing fails: a malformed escape,
// conditional or group reference becomes literal text or nothing. Case conversion follows Unicode's
// one-to-one mappings, so a character never changes into several ('ß' stays 'ß' in upper case).
class KRSymbolReplacementFormat {
public:
    // sourceString is the UTF-8 text that was searched, regExResult the region of the match found in it.
    static std::string replacementStringWithSourceString(std::string_view sourceString,
                                                         const KRRegexRegion& regExResult,
                                                         std::string_view replacementFormatString);
};

} // namespace kr
