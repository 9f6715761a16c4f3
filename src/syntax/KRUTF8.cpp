/*
 * Validates, repairs and decodes strict UTF-8. KRUTF8SequenceLength is the one place that decides
 * well-formedness: KRIsValidUTF8 walks it until it returns 0, KRValidUTF8 copies good sequences
 * and collapses bad runs, and KRUTF8Decode trusts a length it produced.
 */
#include "syntax/KRUTF8.h"

namespace kr {

namespace {
bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
} // namespace

// The lead byte picks the length. The limits on the second byte after E0, ED, F0 and F4 reject
// overlong forms, surrogates and values above U+10FFFF. A sequence cut short at the end of text
// gives 0.
size_t KRUTF8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    if (c < 0xC2) return 0; // a continuation byte, or the lead of an overlong two-byte form
    if (c < 0xE0) return n >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (c < 0xF0) {
        if (n < 3 || !isContinuation(p[1]) || !isContinuation(p[2])) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0; // surrogates
        return 3;
    }
    if (c < 0xF5) {
        if (n < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3])) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
        if (c == 0xF4 && p[1] >= 0x90) return 0; // above U+10FFFF
        return 4;
    }
    return 0;
}

bool KRIsValidUTF8(std::string_view text) {
    while (!text.empty()) {
        const size_t length = KRUTF8SequenceLength(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string KRValidUTF8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool inBadRun = false;
    while (!text.empty()) {
        const size_t length = KRUTF8SequenceLength(text);
        if (length == 0) {
            // One replacement per run of bad bytes keeps a stray byte from growing into many.
            if (!inBadRun) result += "\xEF\xBF\xBD";
            inBadRun = true;
            // Skipping one byte at a time means a valid sequence right after a bad byte is kept.
            // Example: 0x80 0x80 'a' gives one U+FFFD, then 'a'.
            text.remove_prefix(1);
            continue;
        }
        inBadRun = false;
        result.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return result;
}

// Does no checking of its own. Example: 0xC3 0xA9 with length 2 gives (0x03 << 6) | 0x29 = 0xE9. A
// length of 0 gives U+FFFD.
char32_t KRUTF8Decode(std::string_view text, size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    switch (length) {
    case 1:
        return p[0];
    case 2:
        return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
        return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    case 4:
        return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
               (p[3] & 0x3F);
    default:
        return 0xFFFD;
    }
}

} // namespace kr
