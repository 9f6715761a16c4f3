#pragma once

#include <cstdint>
#include <vector>

namespace kr {

// A growable array of 32-bit words without per-element objects. Indexes must be valid; nothing is
// checked, as for a plain array.
class KRIntegerArrayBase {
public:
    uint32_t count() const { return static_cast<uint32_t>(array_.size()); }
    void removeValueAtIndex(uint32_t index) { array_.erase(array_.begin() + index); }
    void removeAllValues() { array_.clear(); }

protected:
    std::vector<uint32_t> array_;
};

class KRUnsignedIntegerArray : public KRIntegerArrayBase {
public:
    uint32_t unsignedIntegerAtIndex(uint32_t index) const { return array_[index]; }
    void addUnsignedInteger(uint32_t value) { array_.push_back(value); }
    // Removes every element equal to value, keeping the order of the others.
    void removeValuesIdenticalToUnsignedIntegerValue(uint32_t value) { std::erase(array_, value); }
};

} // namespace kr
