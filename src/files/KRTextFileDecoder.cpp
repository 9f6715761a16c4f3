#include "files/KRTextFileDecoder.h"

#include "files/KRCharsetGuess.h"

#include <algorithm>
#include <clocale>
#include <langinfo.h>
#include <vector>

namespace kr {

namespace {

constexpr std::string_view kUTF8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUTF16BigMark = "\xFE\xFF";
constexpr std::string_view kUTF16LittleMark = "\xFF\xFE";
constexpr std::string_view kUTF32BigMark("\0\0\xFE\xFF", 4);
constexpr std::string_view kUTF32LittleMark("\xFF\xFE\0\0", 4);

// Decodes with one encoding, keeping aside the mark of the Unicode forms that carry one.
std::optional<KRDecodedText> decodeWith(std::string_view bytes, KRStringEncoding encoding) {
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
    // UTF-16 and UTF-32 with a mark read the mark themselves; UTF-8 is given the bytes after it.
    const size_t skipped = encoding == KRUTF8StringEncoding ? markLength : 0;
    std::optional<std::u16string> text = KRDecodeString(bytes.substr(skipped), encoding);
    if (!text) return std::nullopt;
    KRDecodedText result;
    result.text = std::move(*text);
    result.encoding = encoding;
    result.byteOrderMark.assign(bytes.data(), markLength);
    // Without a mark these forms were read big-endian; written back in the host's order the same text
    // would come out byte-swapped, so the order read is kept, as the mark that says it.
    if (markLength == 0 && encoding == KRUnicodeStringEncoding) result.byteOrderMark = kUTF16BigMark;
    if (markLength == 0 && encoding == KRUTF32StringEncoding) result.byteOrderMark = kUTF32BigMark;
    return result;
}

// What the platform's detection does at least: the byte-order marks of the Unicode forms, then strict
// UTF-8. UTF-32's little-endian mark begins with UTF-16's, so it is looked for first.
std::optional<KRDecodedText> detect(std::string_view bytes) {
    if (bytes.starts_with(kUTF8Mark)) return decodeWith(bytes, KRUTF8StringEncoding);
    if (bytes.starts_with(kUTF32BigMark) || bytes.starts_with(kUTF32LittleMark)) {
        if (auto text = decodeWith(bytes, KRUTF32StringEncoding)) return text;
    }
    if (bytes.starts_with(kUTF16BigMark) || bytes.starts_with(kUTF16LittleMark))
        return decodeWith(bytes, KRUnicodeStringEncoding);
    return decodeWith(bytes, KRUTF8StringEncoding);
}

KRStringEncoding localeEncoding() {
    const KRStringEncoding encoding = KRStringEncodingForIANACharSetName(nl_langinfo(CODESET));
    return encoding == KRStringEncodingUnset ? KRASCIIStringEncoding : encoding;
}

} // namespace

std::optional<KRDecodedText> KRDecodeTextFile(std::string_view bytes, KRStringEncoding storedEncoding) {
    // Decoding is deterministic, so an encoding that failed once is not tried again further down the
    // chain; a large file that is not UTF-8 is then checked as UTF-8 once, not three times.
    std::vector<KRStringEncoding> failed;
    auto attempt = [&](KRStringEncoding encoding) -> std::optional<KRDecodedText> {
        if (std::find(failed.begin(), failed.end(), encoding) != failed.end()) return std::nullopt;
        std::optional<KRDecodedText> text = decodeWith(bytes, encoding);
        if (!text) failed.push_back(encoding);
        return text;
    };
    if (storedEncoding != KRStringEncodingUnset) {
        if (auto text = attempt(storedEncoding)) return text;
    }
    if (auto text = detect(bytes)) return text;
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
