#pragma once

#include "editing/KRPoint.h"

#include <algorithm>

namespace kr {

// An axis-aligned rectangle: origin at the top left, y downwards.
struct KRRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float maxX() const { return x + width; }
    float maxY() const { return y + height; }
    KRPoint origin() const { return {x, y}; }
    bool isEmpty() const { return width <= 0 || height <= 0; }

    // The smallest rectangle holding both; an empty one counts as absent.
    KRRect unionWith(const KRRect& other) const {
        if (other.isEmpty()) return *this;
        if (isEmpty()) return other;
        float left = std::min(x, other.x), top = std::min(y, other.y);
        return {left, top, std::max(maxX(), other.maxX()) - left, std::max(maxY(), other.maxY()) - top};
    }
    bool operator==(const KRRect&) const = default;
};

// Margins around the text: top, left, bottom, right.
struct KREdgeInsets {
    float top = 0;
    float left = 0;
    float bottom = 0;
    float right = 0;

    bool operator==(const KREdgeInsets&) const = default;
};

} // namespace kr
