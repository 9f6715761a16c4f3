#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kr {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF). Oniguruma assumes its subject
// is well formed, so text from outside is checked, and if need be repaired, before it is searched.

// The byte length of the well-formed sequence at the start of text, or 0 when it starts with none.
size_t KRUTF8SequenceLength(std::string_view text);

bool KRIsValidUTF8(std::string_view text);

// The text with every run of ill-formed bytes replaced by one U+FFFD; unchanged when already valid.
std::string KRValidUTF8(std::string_view text);

// The code point of the well-formed sequence of the given length at the start of text.
char32_t KRUTF8Decode(std::string_view text, size_t length);

} // namespace kr
