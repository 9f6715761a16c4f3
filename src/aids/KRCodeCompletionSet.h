#pragma once

#include "aids/KRCodeCompletionEntry.h"

#include <string>
#include <string_view>
#include <vector>

namespace kr {

// A named list of completion entries, in file order, with an index sorted by the folded text so that the
// entries beginning with a prefix are found by binary search instead of a scan.
class KRCodeCompletionSet {
public:
    KRCodeCompletionSet(std::string name, std::vector<KRCodeCompletionEntry> entries);

    const std::string& name() const { return name_; }
    const std::vector<KRCodeCompletionEntry>& entries() const { return entries_; }

    // Appends, in candidate order, the entries whose text begins with partialString ignoring case (all of
    // them for an empty one), leaving out an entry that equals partialString exactly and would add nothing.
    void appendEntriesWithPrefix(std::u16string_view partialString, std::u16string_view foldedPartialString,
                                 std::vector<const KRCodeCompletionEntry*>& entries) const;

private:
    std::string name_;
    std::vector<KRCodeCompletionEntry> entries_;
    std::vector<uint32_t> sortedIndexes_; // entries_ in KRCodeCompletionEntry::compare order
};

} // namespace kr
