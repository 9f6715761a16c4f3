#pragma once

#include "document/KRRange.h"

namespace kr {

// One visual line of a laid-out document line: its range in the line's string, the x of its origin from
// the text area's left edge and its height. Visual lines stack from the line's top without gaps.
struct KRVisualLine {
    KRRange range;
    float originX = 0;
    float height = 0;

    bool operator==(const KRVisualLine&) const = default;
};

} // namespace kr
