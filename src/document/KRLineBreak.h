#pragma once

#include "foundation/KRUnits8.h"

#include <algorithm>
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

inline KRLineBreakStep KRNextLineBreak(std::u16string_view text, uint32_t start) {
    const char16_t* p = text.data();
    const uint32_t n = static_cast<uint32_t>(text.size());
    // Eight units at a time where none can end a line (anything but CR, LF and units from U+0085 up); a
    // block that may hold one is looked at unit by unit.
    uint32_t i = start;
    while (i < n) {
        if (i + 8 <= n) {
            const KRUnits8 units = KRLoadUnits8(p + i);
            if (!KRAnyLane((units == u'\n') | (units == u'\r') | (units >= 0x85))) {
                i += 8;
                continue;
            }
        }
        for (const uint32_t blockEnd = std::min(n, i + 8); i < blockEnd; ++i) {
            if (!KRIsLineBreakCharacter(p[i])) continue;
            if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n') return {i, i + 2};
            return {i, i + 1};
        }
    }
    return {n, n};
}

// The delimiter length recorded for a step: what CR, LF or CR LF occupy; 0 for the other separators.
inline uint8_t KRDelimiterLength(std::u16string_view text, KRLineBreakStep step) {
    if (step.end == step.contentsEnd) return 0;
    char16_t c = text[step.contentsEnd];
    return (c == u'\n' || c == u'\r') ? static_cast<uint8_t>(step.end - step.contentsEnd) : 0;
}

} // namespace kr
