#pragma once

#include <string>
#include <string_view>

namespace kr {

// Unicode's full case mappings in the root locale, so the result is the same whatever the user's locale:
// one character may become several ('ß' → "SS", 'İ' → "i̇"), and a surrogate pair maps as one character.
std::u16string KRUppercaseString(std::u16string_view text);
std::u16string KRLowercaseString(std::u16string_view text);
// Unicode's full case folding, for comparing texts without regard to case ("Straße" and "STRASSE" fold
// to the same text).
std::u16string KRFoldCaseString(std::u16string_view text);

} // namespace kr
