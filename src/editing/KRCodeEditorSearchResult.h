#pragma once

#include "document/KRRange.h"

#include <optional>
#include <vector>

namespace kr {

// One match of a search: its range in the text at the time of the search and, for a regular expression,
// the range of every group (group 0 first; a group that took no part has the location KRNotFound).
struct KRCodeEditorSearchResult {
    KRRange foundRange;
    std::optional<std::vector<KRRange>> groups;

    static KRCodeEditorSearchResult searchResultWithFoundRange(KRRange range) {
        return {range, std::nullopt};
    }
    bool operator==(const KRCodeEditorSearchResult&) const = default;
};

} // namespace kr
