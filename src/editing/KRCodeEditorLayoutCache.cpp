/*
 * Keeps the most recent line layouts in an LRU cache keyed by 0-based line index. A list holds the
 * shared entries from least to most recently used, and a hash map points each index at its list
 * node. A hit or a store moves the node to the back; storing past kCapacity drops the front. Line
 * insertions and removals shift the keys through rekey, which swaps a moved entry for a copy
 * carrying its new key, so a caller still holding the old entry sees it unchanged.
 */
#include "editing/KRCodeEditorLayoutCache.h"

#include <vector>

namespace kr {

uint32_t KRCodeEditorLayoutCache::count() const {
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(objects_.size());
}

std::shared_ptr<const KRCodeEditorLayoutCacheEntry>
KRCodeEditorLayoutCache::cacheEntryForLineAtIndex(uint32_t index) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(index);
    if (it == objects_.end()) return nullptr;
    // splice relinks the node without invalidating the iterator the map stores, so the map needs
    // no update.
    accesses_.splice(accesses_.end(), accesses_, it->second);
    return *it->second;
}

void KRCodeEditorLayoutCache::setCacheEntry(KRCodeEditorLayoutCacheEntry entry, uint32_t index) {
    // The key is set before the entry is shared, because shared entries are never changed
    // afterwards.
    entry.key = index;
    auto stored = std::make_shared<const KRCodeEditorLayoutCacheEntry>(std::move(entry));
    std::lock_guard lock(mutex_);
    // Replacing an index first drops its old node, so the map never points at two nodes for one
    // line.
    if (auto it = objects_.find(index); it != objects_.end()) {
        accesses_.erase(it->second);
        objects_.erase(it);
    }
    accesses_.push_back(std::move(stored));
    objects_.emplace(index, std::prev(accesses_.end()));
    // Each call adds one entry, so one eviction is enough: a 501st distinct index drops the least
    // recently used one.
    if (objects_.size() > kCapacity) {
        // The evicted entry's map slot is found by its own key, which works only while every
        // entry's key equals the index it is stored under.
        objects_.erase(accesses_.front()->key);
        accesses_.pop_front();
    }
}

void KRCodeEditorLayoutCache::removeCacheEntryForLineAtIndex(uint32_t index) {
    std::lock_guard lock(mutex_);
    if (auto it = objects_.find(index); it != objects_.end()) {
        accesses_.erase(it->second);
        objects_.erase(it);
    }
}

// A new map is built first and swapped in whole, so shifted keys never collide with keys not yet
// moved.
void KRCodeEditorLayoutCache::rekey(std::unordered_map<uint32_t, std::list<EntryRef>::iterator>& objects) {
    // Entries are immutable once shared, so a moved entry is replaced by a copy under its new key.
    for (auto& [key, it] : objects) {
        if ((*it)->key == key) continue;
        auto moved = std::make_shared<KRCodeEditorLayoutCacheEntry>(**it);
        moved->key = key;
        *it = std::move(moved);
    }
    objects_ = std::move(objects);
}

void KRCodeEditorLayoutCache::linesInsertedAtIndex(uint32_t index, uint32_t count) {
    if (count == 0) return;
    std::lock_guard lock(mutex_);
    std::unordered_map<uint32_t, std::list<EntryRef>::iterator> moved;
    for (auto& [key, it] : objects_)
        moved.emplace(key >= index ? key + count : key, it);
    rekey(moved);
}

void KRCodeEditorLayoutCache::linesRemovedAtIndex(uint32_t index, uint32_t count) {
    if (count == 0) return;
    std::lock_guard lock(mutex_);
    std::unordered_map<uint32_t, std::list<EntryRef>::iterator> moved;
    for (auto& [key, it] : objects_) {
        // Example: removing 2 lines at 5 drops keys 5 and 6, moves 7 to 5 and leaves 4.
        if (key >= index && key - index < count) {
            accesses_.erase(it);
            continue;
        }
        moved.emplace(key >= index + count ? key - count : key, it);
    }
    rekey(moved);
}

void KRCodeEditorLayoutCache::removeCacheEntriesGreaterThanOrEqualToLineIndex(uint32_t index) {
    std::lock_guard lock(mutex_);
    for (auto it = objects_.begin(); it != objects_.end();) {
        if (it->first >= index) {
            accesses_.erase(it->second);
            it = objects_.erase(it);
        } else {
            ++it;
        }
    }
}

void KRCodeEditorLayoutCache::clear() {
    std::lock_guard lock(mutex_);
    objects_.clear();
    accesses_.clear();
}

// Answers an empty string when the map and the list agree, else a message naming the first broken
// rule.
std::string KRCodeEditorLayoutCache::checkInvariants() const {
    std::lock_guard lock(mutex_);
    if (objects_.size() != accesses_.size()) return "map and recency list differ in size";
    if (objects_.size() > kCapacity) return "more entries than the capacity";
    for (const auto& [key, it] : objects_)
        if ((*it)->key != key)
            return "entry " + std::to_string((*it)->key) + " stored under " + std::to_string(key);
    return {};
}

} // namespace kr
