#pragma once

#include <optional>
#include <string>
#include <string_view>

// UTF-8 checks and conversions: for readers of files whose bytes may be anything, and between the
// document's UTF-16 and the UTF-8 of names, files and Oniguruma. Malformed input (a broken UTF-8
// sequence, a lone surrogate) becomes U+FFFD, one per byte that starts no well-formed sequence, so a
// conversion never fails.

namespace kr {

// True when text is well-formed UTF-8 (no overlong forms, surrogates or code points beyond U+10FFFF).
bool KRIsWellFormedUTF8(std::string_view text);

// text with every ill-formed sequence replaced by U+FFFD; text itself when it is already well-formed.
std::string KRSanitizedUTF8(std::string_view text);

// Appends the UTF-8 form of a code point; surrogates and values beyond U+10FFFF become U+FFFD.
void KRAppendUTF8(std::string& text, char32_t codePoint);

// UTF-16 bytes (without byte-order mark) as UTF-8; unpaired surrogates become U+FFFD. nullopt when the
// byte count is odd.
std::optional<std::string> KRUTF8FromUTF16(std::string_view bytes, bool bigEndian);

// Each byte taken as the code point of the same value.
std::string KRUTF8FromLatin1(std::string_view bytes);

// Makes text the UTF-8 form of a file's bytes: drops a UTF-8 byte-order mark; converts UTF-16 recognised
// by its byte-order mark, or by a '<' in its first unit, into storage and points text there. Leaves other
// bytes as they are, without validating them. False for UTF-16 with an odd byte count.
bool KRDecodeUnicodeBytes(std::string_view& text, std::string& storage);

std::u16string KRUTF8ToUTF16(std::string_view text);
// The UTF-16 form of well-formed UTF-8; none when text is not well-formed (nothing is replaced).
std::optional<std::u16string> KRStrictUTF8ToUTF16(std::string_view text);
// Writes the UTF-16 form of well-formed UTF-8 to out and returns the number of units written, at most
// text.size() (a byte that starts no well-formed sequence becomes U+FFFD). out may lie over text when text
// starts at least text.size() bytes after out: each unit is then written below every byte still to be read,
// so a file's bytes can be decoded where they lie.
size_t KRDecodeWellFormedUTF8(std::string_view text, char16_t* out);
std::string KRUTF16ToUTF8(std::u16string_view text);
std::u32string KRUTF8ToCodePoints(std::string_view text);

// Decodes the code point starting at text[index] and advances index past it (one byte for U+FFFD).
char32_t KRNextCodePoint(std::string_view text, size_t& index);

} // namespace kr
