#pragma once

#include "foundation/KRUTF8.h"

#include <string>
#include <string_view>

namespace kr {

// Conversions between the document's UTF-16 and the UTF-8 of names, files and Oniguruma. Malformed input
// (a broken UTF-8 sequence, a lone surrogate) becomes U+FFFD, so a conversion never fails.

std::u16string KRUTF8ToUTF16(std::string_view text);
std::string KRUTF16ToUTF8(std::u16string_view text);
std::u32string KRUTF8ToCodePoints(std::string_view text);

// Decodes the code point starting at text[index] and advances index past it.
char32_t KRNextCodePoint(std::string_view text, size_t& index);

} // namespace kr
