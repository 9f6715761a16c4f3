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
    // One pass that gives what replacing CR LF, then CR, then LF in turn over the whole text gives.
    if (type != KRLineEndingCRLF && type != KRLineEndingCR) {
        // Most files already use LF: they come back without a copy.
        size_t next = text.find(u'\r');
        if (next == std::u16string::npos) return text;
        size_t out = next;
        for (size_t i = next; i < text.size(); ++i) {
            if (text[i] == u'\r') {
                text[out++] = u'\n';
                if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            } else {
                text[out++] = text[i];
            }
        }
        text.resize(out);
        return text;
    }
    const char16_t* end = type == KRLineEndingCRLF ? u"\r\n" : u"\r";
    std::u16string result;
    result.reserve(text.size() + (type == KRLineEndingCRLF ? text.size() / 16 : 0));
    size_t start = 0;
    while (start < text.size()) {
        const size_t found = text.find_first_of(u"\r\n", start);
        if (found == std::u16string::npos) break;
        result.append(text, start, found - start);
        result += end;
        start = found + 1;
        if (text[found] == u'\r' && start < text.size() && text[start] == u'\n') ++start;
    }
    result.append(text, start, std::u16string::npos);
    return result;
}

} // namespace kr
