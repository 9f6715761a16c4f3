/*
 * A second UTF-8 reader, with conversions built on it that write through KRAppendUTF8. The reader
 * classifies a lead byte by its bit pattern alone and gathers its continuation bytes. Overlong,
 * surrogate and out-of-range values are rejected only afterwards, so leads C0, C1 and F5 to F7 are
 * read in full and then yield U+FFFD.
 */
#include "foundation/KRUnicode.h"

namespace kr {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}

char32_t KRNextCodePoint(std::string_view text, size_t& index) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(index);
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    size_t length;
    char32_t value;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++index;
        return kReplacement;
    }
    // Stops at the first byte that is missing or is not a continuation byte; i then counts the
    // bytes consumed, lead included.
    size_t i = 1;
    for (; i < length; ++i) {
        if (index + i >= text.size() || (byte(index + i) & 0xC0) != 0x80) break;
        value = (value << 6) | (byte(index + i) & 0x3F);
    }
    if (i < length) {
        // For E2 82 41 the loop stops at i = 2: E2 82 give one U+FFFD, and the next call reads 41
        // as 'A'.
        index += i; // resynchronise at the first byte that does not continue the sequence
        return kReplacement;
    }
    index += length;
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
    return value;
}

std::u32string KRUTF8ToCodePoints(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        result += KRNextCodePoint(text, i);
    return result;
}

std::u16string KRUTF8ToUTF16(std::string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = KRNextCodePoint(text, i);
        if (c >= 0x10000) {
            c -= 0x10000;
            result += static_cast<char16_t>(0xD800 + (c >> 10));
            result += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            result += static_cast<char16_t>(c);
        }
    }
    return result;
}

std::string KRUTF16ToUTF8(std::u16string_view text) {
    std::string result;
    // One byte per unit is reserved; units at or above 0x80 make the string grow.
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        KRAppendUTF8(result, c); // a lone surrogate becomes U+FFFD there
    }
    return result;
}

} // namespace kr
