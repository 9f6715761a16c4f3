#include "files/KRLineEnding.h"

namespace kr {

std::string lineEndingNameForLineEndingType(int32_t type) {
    switch (type) {
    case KRLineEndingLF:
        return "Unix (LF)";
    case KRLineEndingCRLF:
        return "Windows (CRLF)";
    case KRLineEndingCR:
        return "Mac (CR)";
    default:
        return "";
    }
}

KRLineEndingType KRDetectLineEndingType(std::u16string_view text) {
    const size_t end = text.find_first_of(u"\r\n");
    if (end == std::u16string_view::npos || text[end] == u'\n') return KRLineEndingLF;
    return end + 1 < text.size() && text[end + 1] == u'\n' ? KRLineEndingCRLF : KRLineEndingCR;
}

std::u16string convertString(std::u16string text, int32_t type) {
    // One pass that gives what replacing CR LF, then CR, then LF in turn over the whole text gives. The
    // text is changed in place: large files are converted without a second buffer of their size.
    const size_t size = text.size();
    if (type == KRLineEndingCRLF) {
        size_t added = 0; // one for every CR or LF that is not part of a CR LF
        for (size_t i = 0; i < size; ++i) {
            if (text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n') {
                ++i;
            } else if (text[i] == u'\r' || text[i] == u'\n') {
                ++added;
            }
        }
        if (added == 0) return text;
        const size_t newSize = size + added;
        if (text.capacity() < newSize) {
            // Growing the string would double its capacity and copy it; one buffer of the exact size is
            // filled instead.
            std::u16string result(newSize, u'\0');
            size_t out = 0;
            for (size_t i = 0; i < size; ++i) {
                const char16_t c = text[i];
                if (c != u'\r' && c != u'\n') {
                    result[out++] = c;
                    continue;
                }
                if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
                result[out++] = u'\r';
                result[out++] = u'\n';
            }
            return result;
        }
        text.resize(newSize);
        // Filled from the end, so nothing is overwritten before it is read.
        size_t out = newSize;
        for (size_t i = size; i-- > 0;) {
            const char16_t c = text[i];
            if (c == u'\n' || c == u'\r') {
                if (c == u'\n' && i > 0 && text[i - 1] == u'\r') --i;
                text[--out] = u'\n';
                text[--out] = u'\r';
            } else {
                text[--out] = c;
            }
        }
        return text;
    }
    const char16_t end = type == KRLineEndingCR ? u'\r' : u'\n';
    // Text already in the wanted form comes back as it is.
    size_t first = text.find(end == u'\n' ? u'\r' : u'\n');
    if (first == std::u16string::npos) return text;
    if (end == u'\r' && first > 0 && text[first - 1] == u'\r') --first;
    size_t out = first;
    for (size_t i = first; i < size; ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
            text[out++] = end;
        } else {
            text[out++] = c;
        }
    }
    text.resize(out);
    return text;
}

} // namespace kr
