/*
 * Cuts a group's UTF-16 text out of source by its range shifted by offset.
 */
#include "syntax/KRRangeMatchResult.h"

namespace kr {

std::u16string KRRangeMatchResult::groupText(uint32_t group) const {
    if (group >= ranges_.size()) return {};
    const KRRange range = ranges_[group];
    if (range.location == KRNotFound) return {};
    // Worked in 64 bits: location 3 with offset -2 starts at index 1 of source.
    const int64_t start = int64_t(range.location) + offset_;
    if (start < 0 || start + int64_t(range.length) > int64_t(source_.size())) return {};
    return std::u16string(source_.substr(static_cast<size_t>(start), range.length));
}

} // namespace kr
