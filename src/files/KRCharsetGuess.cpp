#include "files/KRCharsetGuess.h"

namespace kr {

KRStringEncoding guessEncodingFromData(std::string_view bytes) {
    // The bytes read as ISO Latin 1 are one character each, so positions in the text are byte offsets.
    const std::string_view text = bytes;
    const size_t length = text.size();
    if (length > 9) {
        const size_t charset = text.find("charset=");
        if (charset != std::string_view::npos && charset < length - 8) {
            size_t start = charset + 8;
            if (charset + 9 < length && text[start] == '"') ++start;
            const size_t end = text.find_first_of("\"' />", start);
            return KRStringEncodingForIANACharSetName(
                text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        }
        const size_t encoding = text.find("encoding=");
        if (encoding != std::string_view::npos && encoding < length - 9) {
            const size_t close = text.find("?>", encoding);
            if (close != std::string_view::npos) {
                // Skips the equals sign and an opening quote, and drops the character before "?>": the
                // closing quote of encoding="name"?>.
                const size_t start = encoding + 10;
                return KRStringEncodingForIANACharSetName(
                    close > start + 1 ? text.substr(start, close - 1 - start) : std::string_view());
            }
        }
    }
    if (bytes.size() < 3) return KRStringEncodingNone;
    if (bytes.starts_with("\xEF\xBB\xBF")) return KRUTF8StringEncoding;
    if (bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE")) return KRUnicodeStringEncoding;
    return KRStringEncodingNone;
}

} // namespace kr
