/*
 * Lays out one line in fixed-width cells, wrapping it at a width. Each character takes one cell, a
 * tab runs to the next tab stop, and the low half of a surrogate pair takes none. Each visual line
 * keeps its range, its x origin, the x of every boundary and a flag for boundaries inside a pair.
 * The first visual line starts at x 0 and later ones at the paragraph style's head indent; breaks
 * fall after the last blank that fits.
 */
#include "editing/KRFixedPitchLineLayoutService.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kr {
namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

class KRFixedPitchLineLayout final : public KRLineLayout {
public:
    std::vector<KRVisualLine> lines;
    std::vector<std::vector<float>> offsets;   // per visual line: x of each index from its start to its end
    std::vector<std::vector<bool>> insidePair; // per visual line: index splits a surrogate pair

    std::span<const KRVisualLine> visualLines() const override { return lines; }

    float offsetOfIndex(uint32_t visualLine, uint32_t index) const override {
        if (visualLine >= lines.size()) return 0;
        const KRVisualLine& line = lines[visualLine];
        // An index outside the visual line is clamped to its ends, so past the end it answers the
        // end's x.
        uint32_t i = std::clamp(index, line.range.location, line.range.end()) - line.range.location;
        return offsets[visualLine][i];
    }

    // Scans every boundary of the visual line, skipping those inside a pair; on a tie the earlier
    // index wins. The answer is a line index, not one relative to the visual line.
    uint32_t indexNearestToOffset(uint32_t visualLine, float x) const override {
        if (visualLine >= lines.size()) return 0;
        const KRVisualLine& line = lines[visualLine];
        const std::vector<float>& xs = offsets[visualLine];
        uint32_t best = 0;
        float bestDistance = INFINITY;
        for (uint32_t i = 0; i < xs.size(); ++i) {
            if (insidePair[visualLine][i]) continue;
            float distance = std::fabs(xs[i] - x);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return line.range.location + best;
    }
};

} // namespace

std::shared_ptr<const KRLineLayout> KRFixedPitchLineLayoutService::layoutLine(const KRAttributedLine& line,
                                                                              float width) const {
    auto layout = std::make_shared<KRFixedPitchLineLayout>();
    std::u16string_view text = line.string;
    if (!text.empty()) text.remove_suffix(1); // the delimiter is never laid out
    const float cell = characterSize_.width;
    // The tab stop is tabWidth_ cells unless the paragraph style gives a positive interval.
    float tabInterval = cell * static_cast<float>(tabWidth_);
    float headIndent = 0;
    if (line.paragraphStyle) {
        if (line.paragraphStyle->defaultTabInterval > 0)
            tabInterval = line.paragraphStyle->defaultTabInterval;
        headIndent = line.paragraphStyle->headIndent;
    }
    auto advance = [&](uint32_t i, float x) -> float {
        char16_t c = text[i];
        // Example: with 7-point cells and a tab width of 4, stops are every 28; a tab at x 10
        // advances 18, and one at x 28 advances a full 28. The small tolerance keeps x exactly on
        // a stop from being treated as just before it.
        if (c == u'\t') return (std::floor(x / tabInterval + 1e-4f) + 1) * tabInterval - x;
        if (isLowSurrogate(c) && i > 0 && isHighSurrogate(text[i - 1])) return 0;
        return cell;
    };

    const uint32_t n = static_cast<uint32_t>(text.size());
    uint32_t start = 0;
    do {
        const float origin = layout->lines.empty() ? 0 : headIndent;
        std::vector<float> xs{0};
        float x = origin;
        uint32_t i = start;
        while (i < n) {
            float a = advance(i, x);
            // At least one character per visual line, and never a break inside a surrogate pair.
            bool mustTake = i == start || a == 0;
            // The tolerance keeps a line that exactly fills the width from breaking through
            // rounding.
            if (!mustTake && x + a > width + 1e-3f) break;
            x += a;
            xs.push_back(x - origin);
            ++i;
        }
        uint32_t end = i;
        // Example: "ab cd ef" at 7 cells fills up to "f", then backs off to just after the blank
        // at 5, giving "ab cd " and "ef". A blank at the start itself is not a break point.
        if (end < n) {
            // Break after the last blank that fits, when there is one past the start.
            for (uint32_t j = end; j > start + 1; --j) {
                if (text[j - 1] == u' ' || text[j - 1] == u'\t') {
                    end = j;
                    break;
                }
            }
            xs.resize(end - start + 1);
        }
        // Index 0 and the end of a visual line are never marked as inside a pair.
        std::vector<bool> inside(xs.size(), false);
        for (uint32_t j = start + 1; j < end; ++j)
            inside[j - start] = isLowSurrogate(text[j]) && isHighSurrogate(text[j - 1]);
        layout->lines.push_back({{start, end - start}, origin, characterSize_.height});
        layout->offsets.push_back(std::move(xs));
        layout->insidePair.push_back(std::move(inside));
        start = end;
    } while (start < n);
    return layout;
}

} // namespace kr
