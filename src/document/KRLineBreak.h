#pragma once

#include "foundation/KRUnits8.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

namespace kr {

// The line-end rule of every scan of the document model: CR, LF and the pair CR LF end a line, and so do
// U+0085, U+2028 and U+2029. Only CR, LF and CR LF count as a delimiter; the other three stay part of the
// line's contents (their delimiter length is 0), so a line's text shows the separator it ends with.

inline bool KRIsLineBreakCharacter(char16_t c) {
    // Most text is far above CR and below U+0085; test that first.
    if (c > u'\r' && c < 0x85) return false;
    return c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// One step of a scan: the line from the start offset ends its contents at contentsEnd and, with its break,
// at end. Without a break both are the end of the text.
struct KRLineBreakStep {
    uint32_t contentsEnd;
    uint32_t end;
};

namespace detail {
// The break at i, which holds a line-break character.
inline KRLineBreakStep lineBreakAt(const char16_t* p, uint32_t n, uint32_t i) {
    if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n') return {i, i + 2};
    return {i, i + 1};
}

// The lanes of the eight units from p on that may end a line (CR, LF and units from U+0085 up): most
// blocks of text hold none, and a block that does is looked at only in those lanes.
inline KRMask8 lineBreakCandidateMask(const char16_t* p) {
    const KRUnits8 units = KRLoadUnits8(p);
    return (units == u'\n') | (units == u'\r') | (units >= 0x85);
}
inline uint64_t lineBreakCandidates(const char16_t* p) {
    return KRLaneBits(lineBreakCandidateMask(p));
}
} // namespace detail

inline KRLineBreakStep KRNextLineBreak(std::u16string_view text, uint32_t start) {
    const char16_t* p = text.data();
    const uint32_t n = static_cast<uint32_t>(text.size());
    uint32_t i = start;
    for (; i + 8 <= n; i += 8) {
        for (uint64_t lanes = detail::lineBreakCandidates(p + i); lanes; lanes &= lanes - 1) {
            const uint32_t at = i + static_cast<uint32_t>(std::countr_zero(lanes)) / 8;
            if (KRIsLineBreakCharacter(p[at])) return detail::lineBreakAt(p, n, at);
        }
    }
    for (; i < n; ++i)
        if (KRIsLineBreakCharacter(p[i])) return detail::lineBreakAt(p, n, i);
    return {n, n};
}

// Calls step(KRLineBreakStep) for each line of the text in order, as KRNextLineBreak from 0 and from each
// step's end would give them, up to the text's end (a text that ends with a break has no empty line after
// it). One pass over the text: a block that holds several breaks is loaded once.
template <typename Step>
void KRForEachLineBreak(std::u16string_view text, Step&& step) {
    const char16_t* p = text.data();
    const uint32_t n = static_cast<uint32_t>(text.size());
    uint32_t lineStart = 0;
    // The breaks among the candidate lanes of the block at i.
    auto takeBreaks = [&](uint64_t lanes, uint32_t i) {
        for (; lanes; lanes &= lanes - 1) {
            const uint32_t at = i + static_cast<uint32_t>(std::countr_zero(lanes)) / 8;
            // at < lineStart: the LF of a CR LF pair already taken.
            if (at < lineStart || !KRIsLineBreakCharacter(p[at])) continue;
            const KRLineBreakStep found = detail::lineBreakAt(p, n, at);
            step(found);
            lineStart = found.end;
        }
    };
    // Sixteen units a test, since most of a line holds no candidate; then the last block of eight.
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const KRMask8 first = detail::lineBreakCandidateMask(p + i);
        const KRMask8 second = detail::lineBreakCandidateMask(p + i + 8);
        if (!KRAnyLane(first | second)) continue;
        takeBreaks(KRLaneBits(first), i);
        takeBreaks(KRLaneBits(second), i + 8);
    }
    if (i + 8 <= n) {
        takeBreaks(detail::lineBreakCandidates(p + i), i);
        i += 8;
    }
    for (i = std::max(i, lineStart); i < n; ++i) {
        if (!KRIsLineBreakCharacter(p[i])) continue;
        const KRLineBreakStep found = detail::lineBreakAt(p, n, i);
        step(found);
        i = found.end - 1;
        lineStart = found.end;
    }
    if (lineStart < n) step(KRLineBreakStep{n, n});
}

// The delimiter length recorded for a step: what CR, LF or CR LF occupy; 0 for the other separators.
inline uint8_t KRDelimiterLength(std::u16string_view text, KRLineBreakStep step) {
    if (step.end == step.contentsEnd) return 0;
    char16_t c = text[step.contentsEnd];
    return (c == u'\n' || c == u'\r') ? static_cast<uint8_t>(step.end - step.contentsEnd) : 0;
}

} // namespace kr
