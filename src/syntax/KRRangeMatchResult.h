#pragma once

#include "document/KRRange.h"
#include "syntax/KRMatchResult.h"

#include <span>
#include <string_view>

namespace kr {

// A match given as one UTF-16 range per group, as the editor's ICU search reports it. The ranges are
// relative to the searched part of source; offset (which may be negative) moves them onto source. A
// group that did not take part has the location KRNotFound; a group that then lies outside source counts
// as not taking part. The ranges and source must outlive this object.
class KRRangeMatchResult final : public KRMatchResult {
public:
    KRRangeMatchResult(std::span<const KRRange> ranges, std::u16string_view source, int32_t offset)
        : ranges_(ranges), source_(source), offset_(offset) {}

    uint32_t groupCount() const override { return static_cast<uint32_t>(ranges_.size()); }
    std::u16string groupText(uint32_t group) const override;

private:
    std::span<const KRRange> ranges_;
    std::u16string_view source_;
    int32_t offset_;
};

} // namespace kr
