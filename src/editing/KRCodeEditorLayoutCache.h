#pragma once

#include "editing/KRLineLayout.h"
#include "syntax/KRAttributedLine.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kr {

// One laid-out document line: its attributed string (with its delimiter) and its layout, none for an
// empty line.
struct KRCodeEditorLayoutCacheEntry {
    std::shared_ptr<const KRAttributedLine> string;
    std::shared_ptr<const KRLineLayout> layout;
    uint32_t key = 0; // the 0-based line index it is stored under
};

// The layouts of recently used lines by 0-based line index, at most kCapacity, the least recently used
// going first. Every operation holds the cache's own lock, since drawing threads share it.
class KRCodeEditorLayoutCache {
public:
    static constexpr uint32_t kCapacity = 500;

    uint32_t count() const;
    // The entry or none; a hit makes it the most recently used.
    std::shared_ptr<const KRCodeEditorLayoutCacheEntry> cacheEntryForLineAtIndex(uint32_t index);
    void setCacheEntry(KRCodeEditorLayoutCacheEntry entry, uint32_t index);
    void removeCacheEntryForLineAtIndex(uint32_t index);
    // Entries at index and below move down by count (the lines moved); smaller indexes stay.
    void linesInsertedAtIndex(uint32_t index, uint32_t count);
    // Entries of the removed lines go; entries below them move up by count.
    void linesRemovedAtIndex(uint32_t index, uint32_t count);
    void removeCacheEntriesGreaterThanOrEqualToLineIndex(uint32_t index);
    void clear();

    std::string checkInvariants() const;

private:
    using EntryRef = std::shared_ptr<const KRCodeEditorLayoutCacheEntry>;
    void rekey(std::unordered_map<uint32_t, std::list<EntryRef>::iterator>& objects);

    mutable std::mutex mutex_;
    std::list<EntryRef> accesses_; // least recently used first
    std::unordered_map<uint32_t, std::list<EntryRef>::iterator> objects_;
};

} // namespace kr
