#include "syntax/KRColor.h"

#include <cmath>
#include <string>

namespace kr {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The next code point of text at offset, advancing offset. An ill-formed byte stands for one U+FFFD, so
// that any bytes give a well-defined text to measure.
char32_t nextCodePoint(std::string_view text, size_t& offset) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(offset);
    if (lead < 0x80) {
        ++offset;
        return lead;
    }
    size_t length;
    char32_t value;
    char32_t smallest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        ++offset;
        return kReplacementCharacter;
    }
    if (offset + length > text.size()) {
        ++offset;
        return kReplacementCharacter;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(offset + i);
        if ((next & 0xC0) != 0x80) {
            ++offset;
            return kReplacementCharacter;
        }
        value = (value << 6) | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++offset;
        return kReplacementCharacter;
    }
    offset += length;
    return value;
}

// White space and line breaks: the control characters tab to carriage return, NEL, and the Unicode
// space, line and paragraph separators.
bool isWhitespaceOrNewline(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The text as UTF-16 units, without white space at either end: theme texts are measured in UTF-16 units.
std::u16string trimmedUTF16(std::string_view text) {
    std::u16string units;
    size_t trimmedLength = 0; // the length up to the last character that is not white space
    for (size_t offset = 0; offset < text.size();) {
        const char32_t c = nextCodePoint(text, offset);
        if (units.empty() && isWhitespaceOrNewline(c)) continue;
        if (c > 0xFFFF) {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
        if (!isWhitespaceOrNewline(c)) trimmedLength = units.size();
    }
    units.resize(trimmedLength);
    return units;
}

int hexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The hexadecimal number at the start of digits, up to the first other character; none without a digit.
std::optional<unsigned> leadingHexValue(std::u16string_view digits) {
    std::optional<unsigned> value;
    for (char16_t c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0) break;
        value = value.value_or(0) * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

} // namespace

KRColor KRColor::colorWithHue(float hue, float saturation, float brightness, float alpha) {
    // Hue 1 is the same as hue 0; keeping it in [0, 1) keeps the sector below 6.
    float h = hue - std::floor(hue);
    if (!std::isfinite(h)) h = 0;
    const float scaled = h * 6;
    const int sector = static_cast<int>(scaled) % 6;
    const float fraction = scaled - std::floor(scaled);
    const float v = brightness;
    const float p = brightness * (1 - saturation);
    const float q = brightness * (1 - saturation * fraction);
    const float t = brightness * (1 - saturation * (1 - fraction));
    switch (sector) {
    case 0:
        return {v, t, p, alpha};
    case 1:
        return {q, v, p, alpha};
    case 2:
        return {p, v, t, alpha};
    case 3:
        return {p, q, v, alpha};
    case 4:
        return {t, p, v, alpha};
    default:
        return {v, p, q, alpha};
    }
}

std::optional<KRColor> KRColor::colorWithHexString(std::string_view string) {
    std::u16string text = trimmedUTF16(string);
    std::u16string_view digits = text;
    if (digits.starts_with(u'#')) digits.remove_prefix(1);

    const size_t width = digits.size() == 3 ? 1 : 2;
    if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8) return std::nullopt;
    const float maximum = width == 1 ? 15.0f : 255.0f;
    const auto component = [&](size_t index) {
        return static_cast<float>(leadingHexValue(digits.substr(index * width, width)).value_or(0)) / maximum;
    };
    KRColor color{component(0), component(1), component(2), 1};
    if (digits.size() == 8) {
        if (const std::optional<unsigned> alpha = leadingHexValue(digits.substr(6, 2)))
            color.alpha = static_cast<float>(*alpha) / 255.0f;
    }
    return color;
}

} // namespace kr
