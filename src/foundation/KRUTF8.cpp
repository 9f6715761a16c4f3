/*
 * Validates, repairs and converts text between UTF-8, UTF-16 (as raw bytes or as char16_t) and
 * code points, putting U+FFFD wherever something cannot be decoded. sequenceLength is the one rule
 * for what counts as a well-formed UTF-8 sequence. The validator, the repairing copy, the code
 * point reader and the UTF-8 to UTF-16 decoder all walk the text through it. KRAppendUTF8 is the
 * encoder for the byte-level converters. UTF-8 to UTF-16 first validates the whole text and then
 * decodes with a block-wide ASCII path; the per-code-point repairing walk runs only when
 * validation fails.
 */
#include "foundation/KRUTF8.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kr {

namespace {

// Length of the well-formed sequence at text[i], or 0 when the bytes there are ill-formed.
size_t sequenceLength(std::string_view text, size_t i) {
    // Precondition: i < text.size(). Bytes are read as unsigned so the comparisons against 0x80
    // and above hold even where char is signed.
    auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byte(i);
    if (lead < 0x80) return 1;
    size_t length;
    // Only the second byte needs a narrower range: after E0, ED, F0 or F4 it alone decides whether
    // the value is overlong, a surrogate or beyond U+10FFFF. Each later byte only has to be
    // 10xxxxxx.
    uint8_t low = 0x80, high = 0xBF; // the allowed range of the second byte
    // C0 and C1 are excluded because every two-byte form they start encodes a value below U+0080.
    // Lone continuation bytes 80 to BF and leads F5 and above fall to the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // overlong
        // For example, ED A0 80 would encode U+D800; its second byte A0 is above 9F, so it is
        // rejected.
        if (lead == 0xED) high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;  // overlong
        if (lead == 0xF4) high = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is ill-formed. The check is written as a
    // subtraction, which cannot wrap because i is below text.size().
    if (text.size() - i < length) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// The top bit of each of eight bytes; a word ANDed with it is non-zero exactly when one of its
// bytes is 0x80 or above.
constexpr uint64_t kHighBits = 0x8080808080808080ull;
using Bytes16 = uint8_t __attribute__((vector_size(16)));
// KRDecodeWellFormedUTF8 pairs each byte with a zero byte and stores the result as char16_t units,
// which gives the byte's value only when the low byte of a unit comes first in memory.
static_assert(std::endian::native == std::endian::little, "a unit's low byte comes first");

// The index of the first byte at or after start that is not ASCII, sixteen bytes at a time, then eight.
size_t skipASCII(std::string_view text, size_t start) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = start;
    while (i + 16 <= text.size()) {
        uint64_t block[2];
        std::memcpy(block, bytes + i, 16);
        if ((block[0] | block[1]) & kHighBits) break;
        i += 16;
    }
    // With 30 ASCII bytes from start 0, the block loop reaches 16, this step moves to 24, and the
    // byte loop ends at 30.
    if (i + 8 <= text.size()) {
        uint64_t block;
        std::memcpy(&block, bytes + i, 8);
        if (!(block & kHighBits)) i += 8;
    }
    while (i < text.size() && bytes[i] < 0x80)
        ++i;
    return i;
}

} // namespace

bool KRIsWellFormedUTF8(std::string_view text) {
    // Alternates between skipping a run of ASCII and checking one multi-byte sequence. Empty or
    // pure-ASCII text never enters the body.
    for (size_t i = skipASCII(text, 0); i < text.size(); i = skipASCII(text, i)) {
        size_t length = sequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string KRSanitizedUTF8(std::string_view text) {
    if (KRIsWellFormedUTF8(text)) return std::string(text);
    std::string result;
    // Each replaced byte grows from one byte to three, so the eight bytes of slack absorb only a
    // few replacements.
    result.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        size_t length = sequenceLength(text, i);
        // This gives one U+FFFD per byte that starts no well-formed sequence. A truncated E2 82 at
        // the end gives two, because 82 is then tried alone as a lone continuation byte.
        if (length == 0) {
            KRAppendUTF8(result, 0xFFFD);
            ++i;
        } else {
            result.append(text.substr(i, length));
            i += length;
        }
    }
    return result;
}

void KRAppendUTF8(std::string& text, char32_t codePoint) {
    // Anything that cannot be encoded becomes U+FFFD first, so the four-byte branch never sees a
    // value above 0x10FFFF.
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) codePoint = 0xFFFD;
    if (codePoint < 0x80) {
        text.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

std::optional<std::string> KRUTF8FromUTF16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    auto unitAt = [&](size_t index) {
        auto b0 = static_cast<uint8_t>(bytes[2 * index]);
        auto b1 = static_cast<uint8_t>(bytes[2 * index + 1]);
        return static_cast<char16_t>(bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0));
    };
    size_t count = bytes.size() / 2;
    std::string result;
    result.reserve(bytes.size());
    for (size_t i = 0; i < count; ++i) {
        char16_t unit = unitAt(i);
        // A high surrogate pairs only with a low surrogate directly after it. At the last unit, or
        // before any other unit, it falls through to the single append, and the next unit is
        // decoded on its own.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
            char16_t next = unitAt(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                KRAppendUTF8(result, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        KRAppendUTF8(result, unit); // a lone surrogate becomes U+FFFD there
    }
    return result;
}

std::string KRUTF8FromLatin1(std::string_view bytes) {
    std::string result;
    result.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes)
        KRAppendUTF8(result, static_cast<uint8_t>(c));
    return result;
}

bool KRDecodeUnicodeBytes(std::string_view& text, std::string& storage) {
    std::string_view bytes = text;
    bool bigEndian;
    // The first match decides. A UTF-8 mark is only cut off, and text keeps pointing into the
    // caller's bytes.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
        return true;
    } else if (bytes.starts_with("\xFE\xFF")) {
        bigEndian = true;
        bytes.remove_prefix(2);
    } else if (bytes.starts_with("\xFF\xFE")) {
        bigEndian = false;
        bytes.remove_prefix(2);
    } else if (bytes.starts_with(std::string_view("\0<", 2))) {
        bigEndian = true;
    } else if (bytes.starts_with(std::string_view("<\0", 2))) {
        bigEndian = false;
    } else {
        // Anything else, including empty text and ill-formed UTF-8, is left untouched.
        return true;
    }
    std::optional<std::string> converted = KRUTF8FromUTF16(bytes, bigEndian);
    if (!converted) return false;
    storage = std::move(*converted);
    // text now views storage, so storage must outlive every use of text and must not change while
    // text is in use.
    text = storage;
    return true;
}

char32_t KRNextCodePoint(std::string_view text, size_t& index) {
    // Precondition: index < text.size(). sequenceLength has already rejected every ill-formed
    // form, so the bits below are combined without further checks.
    const size_t length = sequenceLength(text, index);
    if (length == 0) {
        ++index;
        return 0xFFFD;
    }
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[index + k]); };
    // 0x7F >> length keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For C3 A9 the result is
    // (0x03 << 6) | 0x29 = 0xE9.
    char32_t value = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
        value = (value << 6) | (byte(k) & 0x3F);
    index += length;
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
    // Nearly all text is well formed and takes the decoder that goes eight ASCII bytes at a time; only
    // the rest needs the repairing walk below.
    if (std::optional<std::u16string> decoded = KRStrictUTF8ToUTF16(text)) return std::move(*decoded);
    std::u16string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = KRNextCodePoint(text, i);
        // For U+1F600: 0xF600 remains, so the high unit is 0xD800 + 0x3D and the low unit is
        // 0xDC00 + 0x200.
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

std::optional<std::u16string> KRStrictUTF8ToUTF16(std::string_view text) {
    // Checked first: most text that is not UTF-8 shows it early, and then no output is made at all.
    if (!KRIsWellFormedUTF8(text)) return std::nullopt;
    // No sequence gives more units than it has bytes: one to three bytes give one unit and four
    // bytes give two. So text.size() units always suffice, and the string is then shrunk to the
    // count written.
    std::u16string result(text.size(), u'\0');
    result.resize(KRDecodeWellFormedUTF8(text, result.data()));
    return result;
}

size_t KRDecodeWellFormedUTF8(std::string_view text, char16_t* out) {
    char16_t* const start = out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t i = 0; i < text.size();) {
        // ASCII sixteen bytes at a time, widened as vectors: the block is read whole before its units are
        // written, which end below the next block's bytes when the two lie over each other as allowed. (The
        // compiler does not vectorise a loop over bytes that may lie under its output.)
        while (i + 16 <= text.size()) {
            Bytes16 block;
            std::memcpy(&block, bytes + i, 16);
            // Only each byte's top bit is kept. Copying the vector into two words lets one test
            // detect any non-ASCII byte.
            const Bytes16 high = block & 0x80;
            uint64_t words[2];
            std::memcpy(words, &high, 16);
            if (words[0] | words[1]) break;
            // Interleaved with zero bytes, the bytes are their units (little-endian).
            const Bytes16 zero = {};
            // Each shuffle pairs eight bytes with zeros from the second vector, so sixteen input
            // bytes become sixteen char16_t units.
            const Bytes16 units[2] = {
                __builtin_shufflevector(block, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23),
                __builtin_shufflevector(block, zero, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15,
                                        31)};
            // units is complete before this store, so the store may cover input bytes already
            // loaded.
            std::memcpy(out, units, sizeof units);
            out += 16;
            i += 16;
        }
        for (; i < text.size() && bytes[i] < 0x80; ++i)
            *out++ = bytes[i];
        if (i >= text.size()) break;
        const size_t length = sequenceLength(text, i);
        if (length == 0) { // not well-formed after all: one U+FFFD, so the loop still advances
            *out++ = 0xFFFD;
            ++i;
            continue;
        }
        char32_t value = bytes[i] & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
            value = (value << 6) | (bytes[i + k] & 0x3F);
        i += length;
        if (value >= 0x10000) {
            value -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (value >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(value);
        }
    }
    return static_cast<size_t>(out - start);
}

std::string KRUTF16ToUTF8(std::u16string_view text) {
    // The exact size first, so the bytes are then written without growing the string.
    const auto isPair = [&](size_t i) {
        return text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF;
    };
    size_t size = 0;
    // The sizing pass must classify each unit exactly as the writing pass does. Otherwise the
    // writes would stop short of, or run past, the string's end.
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            size += 1;
        } else if (unit < 0x800) {
            size += 2;
        } else if (isPair(i)) {
            size += 4;
            ++i;
        } else {
            size += 3; // a lone surrogate becomes U+FFFD, also three bytes
        }
    }
    std::string result(size, '\0');
    auto* out = reinterpret_cast<uint8_t*>(result.data());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            *out++ = static_cast<uint8_t>(c);
            continue;
        }
        if (isPair(i)) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // Each branch writes the lead byte and all but the last continuation byte, and the shared
        // line below writes the last six bits. For U+00E9 this branch writes C3, and the line
        // below writes A9.
        if (c < 0x800) {
            *out++ = static_cast<uint8_t>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *out++ = static_cast<uint8_t>(0xE0 | (c >> 12));
            *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *out++ = static_cast<uint8_t>(0xF0 | (c >> 18));
            *out++ = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        }
        *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
    }
    return result;
}

} // namespace kr
