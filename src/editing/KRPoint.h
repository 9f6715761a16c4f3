#pragma once

namespace kr {

// A point in the editor's content coordinates (points at scale 1, y downwards) unless stated otherwise.
struct KRPoint {
    float x = 0;
    float y = 0;

    bool operator==(const KRPoint&) const = default;
};

} // namespace kr
