#include "files/KRTextFileDecoder.h"

#include "files/KRCharsetGuess.h"

#include <algorithm>
#include <clocale>
#include <functional>
#include <langinfo.h>
#include <vector>

namespace kr {

namespace {

constexpr std::string_view kUTF8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUTF16BigMark = "\xFE\xFF";
constexpr std::string_view kUTF16LittleMark = "\xFF\xFE";
constexpr std::string_view kUTF32BigMark("\0\0\xFE\xFF", 4);
constexpr std::string_view kUTF32LittleMark("\xFF\xFE\0\0", 4);

// Decodes the bytes after the first skipped ones with an encoding; none when they are not valid in it.
using DecodeRest = std::function<std::optional<std::u16string>(size_t skipped, KRStringEncoding encoding)>;

// Decodes with one encoding, keeping aside the mark of the Unicode forms that carry one.
std::optional<KRDecodedText> decodeWith(std::string_view bytes, KRStringEncoding encoding,
                                        const DecodeRest& decodeRest) {
    size_t markLength = 0;
    if (encoding == KRUTF8StringEncoding && bytes.starts_with(kUTF8Mark)) {
        markLength = kUTF8Mark.size();
    } else if (encoding == KRUTF32StringEncoding &&
               (bytes.starts_with(kUTF32BigMark) || bytes.starts_with(kUTF32LittleMark))) {
        markLength = 4;
    } else if (encoding == KRUnicodeStringEncoding &&
               (bytes.starts_with(kUTF16BigMark) || bytes.starts_with(kUTF16LittleMark))) {
        markLength = 2;
    }
    // Kept before decoding, which may overwrite the bytes where they lie.
    std::string mark(bytes.data(), markLength);
    // UTF-16 and UTF-32 with a mark read the mark themselves; UTF-8 is given the bytes after it.
    const size_t skipped = encoding == KRUTF8StringEncoding ? markLength : 0;
    std::optional<std::u16string> text = decodeRest(skipped, encoding);
    if (!text) return std::nullopt;
    KRDecodedText result;
    result.text = std::move(*text);
    result.encoding = encoding;
    result.byteOrderMark = std::move(mark);
    // Without a mark these forms were read big-endian; written back in the host's order the same text
    // would come out byte-swapped, so the order read is kept, as the mark that says it.
    if (markLength == 0 && encoding == KRUnicodeStringEncoding) result.byteOrderMark = kUTF16BigMark;
    if (markLength == 0 && encoding == KRUTF32StringEncoding) result.byteOrderMark = kUTF32BigMark;
    return result;
}

// What the platform's detection does at least: the byte-order marks of the Unicode forms, then strict
// UTF-8. UTF-32's little-endian mark begins with UTF-16's, so it is looked for first.
std::optional<KRDecodedText> detect(std::string_view bytes, const DecodeRest& decodeRest) {
    if (bytes.starts_with(kUTF8Mark)) return decodeWith(bytes, KRUTF8StringEncoding, decodeRest);
    if (bytes.starts_with(kUTF32BigMark) || bytes.starts_with(kUTF32LittleMark)) {
        if (auto text = decodeWith(bytes, KRUTF32StringEncoding, decodeRest)) return text;
    }
    if (bytes.starts_with(kUTF16BigMark) || bytes.starts_with(kUTF16LittleMark))
        return decodeWith(bytes, KRUnicodeStringEncoding, decodeRest);
    return decodeWith(bytes, KRUTF8StringEncoding, decodeRest);
}

KRStringEncoding localeEncoding() {
    const KRStringEncoding encoding = KRStringEncodingForIANACharSetName(nl_langinfo(CODESET));
    return encoding == KRStringEncodingUnset ? KRASCIIStringEncoding : encoding;
}

// The chain over bytes, each step decoding through decodeRest. Decoding is deterministic, so an encoding
// that failed once is not tried again further down the chain; a large file that is not UTF-8 is then
// checked as UTF-8 once, not three times. The chain stops at the first step that gives text, so a step
// may overwrite the bytes when it succeeds.
std::optional<KRDecodedText> decodeChain(std::string_view bytes, KRStringEncoding storedEncoding,
                                         const DecodeRest& decodeRest) {
    std::vector<KRStringEncoding> failed;
    auto attempt = [&](KRStringEncoding encoding) -> std::optional<KRDecodedText> {
        if (std::find(failed.begin(), failed.end(), encoding) != failed.end()) return std::nullopt;
        std::optional<KRDecodedText> text = decodeWith(bytes, encoding, decodeRest);
        if (!text) failed.push_back(encoding);
        return text;
    };
    if (storedEncoding != KRStringEncodingUnset) {
        if (auto text = attempt(storedEncoding)) return text;
    }
    if (auto text = detect(bytes, decodeRest)) return text;
    // Detection failing means the bytes are not UTF-8 either: it tried them as UTF-8, or they start with a
    // UTF-16 or UTF-32 mark, whose bytes FE and FF never occur in UTF-8.
    failed.push_back(KRUTF8StringEncoding);
    KRStringEncoding guessed = KRUTF8StringEncoding;
    if (bytes.size() < 1048576) {
        guessed = guessEncodingFromData(bytes);
        if (guessed == KRStringEncodingNone || guessed == KRStringEncodingUnset)
            guessed = KRUTF8StringEncoding;
    }
    if (auto text = attempt(guessed)) return text;
    for (KRStringEncoding fallback : {KRUTF8StringEncoding, KRISOLatin1StringEncoding, localeEncoding()}) {
        if (auto text = attempt(fallback)) return text;
    }
    return std::nullopt;
}

} // namespace

std::optional<KRDecodedText> KRDecodeTextFile(std::string_view bytes, KRStringEncoding storedEncoding) {
    return decodeChain(bytes, storedEncoding, [bytes](size_t skipped, KRStringEncoding encoding) {
        return KRDecodeString(bytes.substr(skipped), encoding);
    });
}

std::optional<KRDecodedText> KRDecodeTextFile(KRTextFileBuffer&& buffer, KRStringEncoding storedEncoding) {
    const std::string_view bytes = buffer.bytes();
    return decodeChain(bytes, storedEncoding, [&](size_t skipped, KRStringEncoding encoding) {
        // The two forms a large file is nearly always in are decoded where the bytes lie.
        if (encoding == KRUTF8StringEncoding) return buffer.takeUTF8(skipped);
        if (encoding == KRISOLatin1StringEncoding && skipped == 0)
            return std::optional<std::u16string>(buffer.takeLatin1());
        return KRDecodeString(bytes.substr(skipped), encoding);
    });
}

std::optional<std::string> KREncodeTextFile(std::u16string_view text, KRStringEncoding encoding,
                                            std::string_view byteOrderMark) {
    if (encoding == KRUTF8StringEncoding && byteOrderMark == kUTF8Mark) {
        std::optional<std::string> bytes = KREncodeString(text, encoding);
        if (bytes) bytes->insert(0, kUTF8Mark);
        return bytes;
    }
    KRByteOrder order = KRHostByteOrder();
    if (encoding == KRUnicodeStringEncoding || encoding == KRUTF32StringEncoding) {
        const bool wide = encoding == KRUTF32StringEncoding;
        if (byteOrderMark == (wide ? kUTF32BigMark : kUTF16BigMark)) order = KRByteOrder::BigEndian;
        if (byteOrderMark == (wide ? kUTF32LittleMark : kUTF16LittleMark)) order = KRByteOrder::LittleEndian;
    }
    return KREncodeString(text, encoding, order);
}

} // namespace kr
