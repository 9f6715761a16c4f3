/*
 * Keeps the entries in their given order, plus an index array stable-sorted by
 * KRCodeCompletionEntry::compare. A prefix lookup binary-searches that index for the folded prefix
 * and walks forward while entries still start with it, so results come out in index order.
 */
#include "aids/KRCodeCompletionSet.h"

#include <algorithm>
#include <numeric>

namespace kr {

KRCodeCompletionSet::KRCodeCompletionSet(std::string name, std::vector<KRCodeCompletionEntry> entries)
    : name_(std::move(name)), entries_(std::move(entries)), sortedIndexes_(entries_.size()) {
    std::iota(sortedIndexes_.begin(), sortedIndexes_.end(), 0u);
    // Stable, so entries that compare equal keep their given order.
    std::stable_sort(sortedIndexes_.begin(), sortedIndexes_.end(), [&](uint32_t a, uint32_t b) {
        return KRCodeCompletionEntry::compare(entries_[a], entries_[b]);
    });
}

void KRCodeCompletionSet::appendEntriesWithPrefix(std::u16string_view partialString,
                                                  std::u16string_view foldedPartialString,
                                                  std::vector<const KRCodeCompletionEntry*>& entries) const {
    // This needs the compare order to agree with foldedString order. An empty prefix starts at the
    // first index, and the loop then takes every entry.
    auto it = std::lower_bound(sortedIndexes_.begin(), sortedIndexes_.end(), foldedPartialString,
                               [&](uint32_t index, std::u16string_view key) {
                                   return std::u16string_view(entries_[index].foldedString) < key;
                               });
    for (; it != sortedIndexes_.end(); ++it) {
        const KRCodeCompletionEntry& entry = entries_[*it];
        if (!std::u16string_view(entry.foldedString).starts_with(foldedPartialString)) break;
        if (!partialString.empty() && entry.string == partialString && entry.append.empty() &&
            entry.replace.empty())
            continue;
        entries.push_back(&entry);
    }
}

} // namespace kr
