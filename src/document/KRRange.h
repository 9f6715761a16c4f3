#pragma once

#include <cstdint>

namespace kr {

// "Not found" for offsets and indexes of the document model.
inline constexpr uint32_t KRNotFound = 0x7FFFFFFF;

// A run of UTF-16 code units (or of lines, or of list positions): location and length.
struct KRRange {
    uint32_t location = 0;
    uint32_t length = 0;

    constexpr uint32_t end() const { return location + length; }
    constexpr bool contains(uint32_t offset) const {
        return offset >= location && offset - location < length;
    }
    bool operator==(const KRRange&) const = default;
};

} // namespace kr
