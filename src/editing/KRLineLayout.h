#pragma once

#include "editing/KRVisualLine.h"

#include <cstdint>
#include <span>

namespace kr {

// One document line laid out at a wrapping width by a KRLineLayoutService: its visual lines and the
// conversions between string indexes and x positions inside each. Indexes are UTF-16 offsets into the
// line's string; x is measured from the visual line's origin. Immutable once made, so any thread may read
// it; the Qt view implements it over QTextLayout.
class KRLineLayout {
public:
    virtual ~KRLineLayout() = default;

    // In order from the top; never empty. Each height is at least the character height, and runs of tabs
    // alone never make a visual line taller.
    virtual std::span<const KRVisualLine> visualLines() const = 0;
    // The x offset of a string index inside visual line k (clamped to the visual line's ends).
    virtual float offsetOfIndex(uint32_t visualLine, uint32_t index) const = 0;
    // The string index nearest to x inside visual line k, within [start, end] of that visual line.
    virtual uint32_t indexNearestToOffset(uint32_t visualLine, float x) const = 0;
};

} // namespace kr
