/*
 * Converts between UTF-16 text and the bytes of a KRStringEncoding. KRDecodeString and
 * KREncodeString dispatch on the encoding: ISO Latin 1, ASCII and non-lossy ASCII are converted by
 * hand here, UTF-8 by the KRUTF8 helpers, and UTF-16 and UTF-32 with a mark have their mark
 * handled here before the fixed-order ICU converters run. Every other encoding goes to ICU through
 * the converter name in the encoding table. Each ICU conversion opens its own converter, set to
 * stop at the first unmappable input, so a failure yields none rather than replacement characters.
 */
#include "files/KRStringCodec.h"

#include "foundation/KRUTF8.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <type_traits>

namespace kr {

namespace {

struct ConverterCloser {
    // Lets a unique_ptr close the ICU converter on every return path.
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(KRStringEncoding encoding) {
    const KRStringEncodingInfo* info = KRStringEncodingLookup(encoding);
    // An encoding missing from the table, or whose entry has an empty converter name, yields none.
    if (!info || !*info->converter) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(info->converter, &status));
    if (U_FAILURE(status)) return nullptr;
    // Strict both ways: a byte sequence or character without a mapping fails the whole conversion.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // status also carries any failure from setting the callbacks, because ICU calls do nothing
    // when status already holds a failure.
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

// Runs one of ICU's conversion calls over the whole input, growing result while ICU reports it full;
// none when ICU stops at input it cannot convert.
template <typename Result, typename Source, typename Convert>
std::optional<Result> convertAll(Result result, const Source* source, const Source* sourceEnd,
                                 Convert convert) {
    using Unit = std::conditional_t<std::is_same_v<typename Result::value_type, char16_t>, UChar, char>;
    // written counts units produced over all passes; ICU advances source and target itself, so
    // each pass resumes where the previous one stopped.
    size_t written = 0;
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        // target is recomputed from result.data() on each pass because the resize below may move
        // the buffer.
        Unit* target = reinterpret_cast<Unit*>(result.data()) + written;
        Unit* const targetStart = target;
        convert(&target, reinterpret_cast<Unit*>(result.data()) + result.size(), &source, sourceEnd, &status);
        written += static_cast<size_t>(target - targetStart);
        // Only a full buffer retries; success trims the unused zero-filled tail, and any other
        // failure, such as an unmappable byte, gives none.
        if (status != U_BUFFER_OVERFLOW_ERROR) {
            if (U_FAILURE(status)) return std::nullopt;
            result.resize(written);
            return result;
        }
        // Doubling needs a size above zero, which the +16 in both callers guarantees even for
        // empty input.
        result.resize(result.size() * 2);
    }
}

std::optional<std::u16string> decodeWithICU(std::string_view bytes, KRStringEncoding encoding) {
    Converter converter = openConverter(encoding);
    if (!converter) return std::nullopt;
    // Room for one unit per character of the smallest size (two for UTF-32's, which may need a pair), not
    // one per byte: a large UTF-16 file would otherwise be given twice the room its text needs, all of it
    // zero-filled. convertAll makes more when a conversion needs it.
    const size_t minimum = static_cast<size_t>(std::max<int8_t>(ucnv_getMinCharSize(converter.get()), 1));
    // Example: 1000 bytes of UTF-16 (smallest size 2) give 1000/2 + 16 = 516 units; UTF-32 (size
    // 4) gives 1000/4*2 + 16 = 516; a one-byte encoding gives 1016.
    const size_t room = bytes.size() / minimum * (minimum >= 4 ? 2 : 1) + 16;
    return convertAll(std::u16string(room, u'\0'), bytes.data(), bytes.data() + bytes.size(),
                      [&](UChar** target, UChar* targetEnd, const char** source, const char* sourceEnd,
                          UErrorCode* status) {
                          // flush is true because the whole input is given at once, so an
                          // incomplete multibyte sequence at the end is an error rather than kept
                          // for a later call.
                          ucnv_toUnicode(converter.get(), target, targetEnd, source, sourceEnd, nullptr, true,
                                         status);
                      });
}

std::optional<std::string> encodeWithICU(std::u16string_view text, KRStringEncoding encoding) {
    Converter converter = openConverter(encoding);
    if (!converter) return std::nullopt;
    const auto* units = reinterpret_cast<const UChar*>(text.data());
    // Room starts at two bytes per unit plus 16; UTF-32 output of n units below U+10000 needs 4n
    // bytes and gets it after one doubling, 4n + 32.
    return convertAll(std::string(text.size() * 2 + 16, '\0'), units, units + text.size(),
                      [&](char** target, char* targetEnd, const UChar** source, const UChar* sourceEnd,
                          UErrorCode* status) {
                          ucnv_fromUnicode(converter.get(), target, targetEnd, source, sourceEnd, nullptr,
                                           true, status);
                      });
}

std::optional<std::u16string> decodeLatin1(std::string_view bytes) {
    // In ISO Latin 1 each byte is its own code point, so decoding cannot fail.
    std::u16string result(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        result[i] = static_cast<uint8_t>(bytes[i]);
    return result;
}

// Every unit below limit (0x100 for ISO Latin 1, 0x80 for ASCII), else none.
std::optional<std::string> encodeNarrow(std::u16string_view text, char16_t limit) {
    std::string result(text.size(), '\0');
    // Example: "é" (0xE9) makes all 0xE9, which is below 0x100 for Latin 1 but not below 0x80 for
    // ASCII.
    char16_t all = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        all |= text[i];
        result[i] = static_cast<char>(text[i]);
    }
    // Units below 0x80 or 0x100 have no bits at or above the limit, so one test after the loop suffices.
    if (all >= limit) return std::nullopt;
    return result;
}

std::optional<std::u16string> decodeASCII(std::string_view bytes) {
    for (char c : bytes) {
        // Valid ASCII decodes exactly as Latin 1 does.
        if (static_cast<uint8_t>(c) >= 0x80) return std::nullopt;
    }
    return decodeLatin1(bytes);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ASCII in which every other unit is written \uXXXX (or \ooo in octal) and a backslash as two.
std::optional<std::u16string> decodeNonLossyASCII(std::string_view bytes) {
    std::u16string result;
    result.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<uint8_t>(bytes[i]);
        if (c >= 0x80) return std::nullopt;
        // A backslash that is the last byte is kept as itself.
        if (c != '\\' || i + 1 >= bytes.size()) {
            result += static_cast<char16_t>(c);
            continue;
        }
        const char next = bytes[i + 1];
        if (next == '\\') {
            result += u'\\';
            ++i;
        } else if (next == 'u' && i + 5 < bytes.size() && hexValue(bytes[i + 2]) >= 0 &&
                   hexValue(bytes[i + 3]) >= 0 && hexValue(bytes[i + 4]) >= 0 &&
                   hexValue(bytes[i + 5]) >= 0) {
            result += static_cast<char16_t>(hexValue(bytes[i + 2]) << 12 | hexValue(bytes[i + 3]) << 8 |
                                            hexValue(bytes[i + 4]) << 4 | hexValue(bytes[i + 5]));
            i += 5;
        } else if (i + 3 < bytes.size() && bytes[i + 1] >= '0' && bytes[i + 1] <= '3' &&
                   bytes[i + 2] >= '0' && bytes[i + 2] <= '7' && bytes[i + 3] >= '0' && bytes[i + 3] <= '7') {
            // Example: "\101" gives 1<<6 | 0<<3 | 1 = 65, "A"; the first digit is limited to 0-3,
            // so the value stays within 255 (3<<6 | 7<<3 | 7).
            result += static_cast<char16_t>((bytes[i + 1] - '0') << 6 | (bytes[i + 2] - '0') << 3 |
                                            (bytes[i + 3] - '0'));
            i += 3;
        } else {
            // Any other backslash, as in "\x", is kept, and the next byte is read normally on the
            // next pass.
            result += u'\\';
        }
    }
    return result;
}

std::string encodeNonLossyASCII(std::u16string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size());
    for (char16_t unit : text) {
        if (unit == u'\\') {
            // A backslash is doubled so that decoding can tell it from the start of an escape.
            result += "\\\\";
        } else if (unit < 0x80) {
            result += static_cast<char>(unit);
        } else {
            result += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                result += kDigits[(unit >> shift) & 0xF];
        }
    }
    return result;
}

// UTF-16 or UTF-32 with a mark: the mark chooses the converter and is dropped; none means big-endian.
std::optional<std::u16string> decodeMarked(std::string_view bytes, bool wide) {
    // The UTF-32 marks contain zero bytes, so they are built with explicit lengths; a plain
    // literal would end at the first zero.
    const std::string_view bigMark = wide ? std::string_view("\0\0\xFE\xFF", 4) : "\xFE\xFF";
    const std::string_view littleMark = wide ? std::string_view("\xFF\xFE\0\0", 4) : "\xFF\xFE";
    KRStringEncoding big = wide ? KRUTF32BigEndianStringEncoding : KRUTF16BigEndianStringEncoding;
    KRStringEncoding little = wide ? KRUTF32LittleEndianStringEncoding : KRUTF16LittleEndianStringEncoding;
    if (bytes.starts_with(bigMark)) return decodeWithICU(bytes.substr(bigMark.size()), big);
    if (bytes.starts_with(littleMark)) return decodeWithICU(bytes.substr(littleMark.size()), little);
    // Without a mark, every byte is read big-endian and nothing is dropped.
    return decodeWithICU(bytes, big);
}

std::optional<std::string> encodeMarked(std::u16string_view text, bool wide, KRByteOrder order) {
    const bool bigEndian = order == KRByteOrder::BigEndian;
    std::string mark = wide ? (bigEndian ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4))
                            : (bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    KRStringEncoding form =
        wide ? (bigEndian ? KRUTF32BigEndianStringEncoding : KRUTF32LittleEndianStringEncoding)
             : (bigEndian ? KRUTF16BigEndianStringEncoding : KRUTF16LittleEndianStringEncoding);
    std::optional<std::string> units = encodeWithICU(text, form);
    if (!units) return std::nullopt;
    // An empty text still gets the mark: in UTF-16 big-endian it encodes as the two bytes FE FF.
    return mark + *units;
}

} // namespace

KRByteOrder KRHostByteOrder() {
    // Decided at compile time through std::endian.
    return std::endian::native == std::endian::big ? KRByteOrder::BigEndian : KRByteOrder::LittleEndian;
}

std::optional<std::u16string> KRDecodeString(std::string_view bytes, KRStringEncoding encoding) {
    switch (encoding) {
    case KRUTF8StringEncoding:
        return KRStrictUTF8ToUTF16(bytes);
    case KRISOLatin1StringEncoding:
        return decodeLatin1(bytes);
    case KRASCIIStringEncoding:
        return decodeASCII(bytes);
    case KRNonLossyASCIIStringEncoding:
        return decodeNonLossyASCII(bytes);
    case KRUnicodeStringEncoding:
        return decodeMarked(bytes, false);
    case KRUTF32StringEncoding:
        return decodeMarked(bytes, true);
    // Every other encoding goes to ICU, the fixed-order UTF-16 and UTF-32 forms included.
    default:
        return decodeWithICU(bytes, encoding);
    }
}

std::optional<std::string> KREncodeString(std::u16string_view text, KRStringEncoding encoding,
                                          KRByteOrder markedOrder) {
    switch (encoding) {
    // KRStringEncodingNone writes UTF-8; decoding has no such case, so there None takes the
    // default branch.
    case KRStringEncodingNone:
    case KRUTF8StringEncoding:
        return KRUTF16ToUTF8(text);
    case KRISOLatin1StringEncoding:
        return encodeNarrow(text, 0x100);
    case KRASCIIStringEncoding:
        return encodeNarrow(text, 0x80);
    case KRNonLossyASCIIStringEncoding:
        // Every unit has a non-lossy ASCII form, so this branch never yields none.
        return encodeNonLossyASCII(text);
    case KRUnicodeStringEncoding:
        return encodeMarked(text, false, markedOrder);
    case KRUTF32StringEncoding:
        return encodeMarked(text, true, markedOrder);
    default:
        return encodeWithICU(text, encoding);
    }
}

} // namespace kr
