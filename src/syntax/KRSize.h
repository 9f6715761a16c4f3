#pragma once

namespace kr {

// A width and a height in points.
struct KRSize {
    float width = 0;
    float height = 0;

    bool operator==(const KRSize&) const = default;
};

} // namespace kr
