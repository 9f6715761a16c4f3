/*
 * Stores the highlighting result of each line of a document in compact form, indexed by store
 * position. Positions are grouped in chunks whose first positions are kept in starts_ and found by
 * binary search. A bare chunk only counts positions that have no line. A filled chunk keeps each
 * line as a byte range of variable-length numbers (segment lengths and indexes into the chunk's
 * node table), plus a one-byte index per line into a stack table whose slot 0 is null. Writing
 * into a bare chunk first turns a block of it into a filled chunk. Inserts split filled chunks
 * that reach 2×kChunkLines lines, merges fold chunks under a quarter of kChunkLines into a
 * neighbour, and tables are compacted once they outgrow their last compacted size.
 */
#include "syntax/KRScopedLineStore.h"

#include <algorithm>

namespace kr {

namespace {

// Numbers below 128 take one byte: most segment lengths and node indexes.
void appendNumber(std::vector<uint8_t>& out, uint32_t value) {
    // Seven bits are written per byte, lowest bits first, and the high bit marks that more bytes
    // follow: 300 is written as 0xAC 0x02.
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// Reads what appendNumber writes and advances at past it. Returns false when the bytes run out, or
// when a fifth byte still has its high bit set.
bool readNumber(const uint8_t*& at, const uint8_t* end, uint32_t& value) {
    value = 0;
    for (int shift = 0; shift < 35 && at < end; shift += 7) {
        const uint8_t byte = *at++;
        value |= static_cast<uint32_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

} // namespace

KRScopedLineStore::KRScopedLineStore() = default;

// Needs at least one chunk and an index below count_; starts_[0] is 0. Example: with starts {0,
// 256, 300}, index 260 finds 300 at position 2, so the result is chunk 1 and index becomes 4.
size_t KRScopedLineStore::chunkOf(uint32_t& index) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), index);
    const size_t chunk = static_cast<size_t>(after - starts_.begin()) - 1;
    index -= starts_[chunk];
    return chunk;
}

// Expects chunk to be bare and line to be an offset inside it. Afterwards chunk indexes may have
// moved, so callers look the position up again.
void KRScopedLineStore::fill(size_t chunk, uint32_t line) {
    Chunk& bare = *chunks_[chunk];
    const uint32_t lines = bare.bareLines;
    // Lines are filled in steps of kChunkLines from the bare chunk's start, so that highlighting front to
    // back fills whole chunks one after another; a bare rest too small to be worth a chunk goes along.
    const uint32_t first = line - line % kChunkLines;
    uint32_t end = std::min(first + kChunkLines, lines);
    if (lines - end < kChunkLines / 4) end = lines;
    const uint32_t start = starts_[chunk];
    // The bare tail is inserted first, so the filled chunk inserted at the same position
    // afterwards lands before it.
    if (end < lines) insertChunk(chunk + 1, bareChunk(lines - end), start + end);
    if (first > 0) {
        bare.bareLines = first;
        insertChunk(++chunk, filledChunk(end - first), start + first);
    } else {
        // When the block begins at the bare chunk's first line, the filled chunk replaces the bare
        // one in place and keeps its start.
        chunks_[chunk] = filledChunk(end - first);
    }
    // A few lines between filled chunks join one of them.
    mergeIfSmall(chunk);
}

// Shifts the starts of all later chunks after an insertion or removal; delta is negative for
// removals.
void KRScopedLineStore::addToStarts(size_t fromChunk, int64_t delta) {
    for (size_t chunk = fromChunk; chunk < starts_.size(); ++chunk)
        starts_[chunk] = static_cast<uint32_t>(int64_t(starts_[chunk]) + delta);
}

std::unique_ptr<KRScopedLineStore::Chunk> KRScopedLineStore::bareChunk(uint32_t lines) {
    auto chunk = std::make_unique<Chunk>();
    chunk->bareLines = lines;
    return chunk;
}

std::unique_ptr<KRScopedLineStore::Chunk> KRScopedLineStore::filledChunk(uint32_t lines) {
    auto chunk = std::make_unique<Chunk>();
    // Every line starts with an empty byte range, meaning no line, and with stack index 0, which
    // points at the null stack kept in slot 0.
    chunk->ends.assign(lines, 0);
    chunk->stackIndexes.assign(lines, 0);
    chunk->stacks.assign(1, nullptr);
    return chunk;
}

void KRScopedLineStore::insertChunk(size_t at, std::unique_ptr<Chunk> chunk, uint32_t start) {
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(at), std::move(chunk));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(at), start);
}

void KRScopedLineStore::eraseChunk(size_t chunk) {
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(chunk));
    // After the removal the neighbours meet, and two bare ones are joined into the first, because
    // no two bare chunks may stand side by side.
    if (chunk == 0 || chunk == chunks_.size() || !chunks_[chunk - 1]->bare() || !chunks_[chunk]->bare())
        return;
    chunks_[chunk - 1]->bareLines += chunks_[chunk]->bareLines;
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(chunk));
}

void KRScopedLineStore::insertEmpty(uint32_t index, uint32_t count) {
    // An index past the end inserts nothing, while an index equal to count_ appends.
    if (count == 0 || index > count_) return;
    // Cached positions at or after index are moved by count before the layout changes.
    shiftRecent(index, count);
    if (chunks_.empty()) {
        insertChunk(0, bareChunk(count), 0);
        count_ = count;
        return;
    }
    // The chunk holding index, or the last one for the end; at a chunk's start a bare chunk before it
    // takes the lines instead.
    size_t chunk = chunks_.size() - 1;
    uint32_t line = chunks_.back()->lineCount();
    if (index < count_) {
        line = index;
        chunk = chunkOf(line);
    }
    // Adding the lines at the end of the bare chunk keeps them bare, instead of adding empty lines
    // to a filled chunk.
    if (line == 0 && chunk > 0 && chunks_[chunk - 1]->bare()) {
        --chunk;
        line = chunks_[chunk]->lineCount();
    }
    Chunk& target = *chunks_[chunk];
    if (target.bare() || count < kChunkLines) {
        if (target.bare()) {
            target.bareLines += count;
        } else {
            // New positions get empty byte ranges at the begin of line, so the later ends stay
            // valid without shifting.
            target.ends.insert(target.ends.begin() + line, count, target.begin(line));
            target.stackIndexes.insert(target.stackIndexes.begin() + line, count, 0);
        }
        count_ += count;
        addToStarts(chunk + 1, count);
        if (!target.bare()) splitIfFull(chunk);
        return;
    }
    // Many lines (a paste, a text read in): a bare chunk of their own between the target's two parts.
    const bool split = line > 0 && line < target.lineCount();
    if (split) {
        splitAt(chunk, line);
        // The front part still holds table entries for the lines moved away, and compaction drops
        // them.
        compact(target);
        compactStacks(target);
    }
    // At the chunk's start the bare chunk goes before it; otherwise it goes after the front part.
    const size_t at = line == 0 ? chunk : chunk + 1;
    insertChunk(at, bareChunk(count), starts_[chunk] + line);
    count_ += count;
    addToStarts(at + 1, count);
    if (split) {
        // Both parts of the split may now be small. The later one is merged first, so that merging
        // it cannot move the chunk index.
        mergeIfSmall(at + 1);
        mergeIfSmall(chunk);
    }
}

void KRScopedLineStore::removeAtIndex(uint32_t index) {
    if (index >= count_) return;
    // Order matters: the entry for index is dropped first and only later positions are shifted.
    // Shifting first would move the entry of index+1 onto index, and that entry would then be
    // dropped.
    dropRecent(index);
    shiftRecent(index + 1, -1);
    uint32_t line = index;
    const size_t chunk = chunkOf(line);
    Chunk& target = *chunks_[chunk];
    --count_;
    addToStarts(chunk + 1, -1);
    if (target.bare()) {
        // An emptied bare chunk goes away, and eraseChunk joins its neighbours when both are bare.
        if (--target.bareLines == 0) eraseChunk(chunk);
        return;
    }
    const uint32_t begin = target.begin(line);
    const uint32_t end = target.ends[line];
    target.bytes.erase(target.bytes.begin() + begin, target.bytes.begin() + end);
    target.ends.erase(target.ends.begin() + line);
    target.stackIndexes.erase(target.stackIndexes.begin() + line);
    // Every later end loses the length of the removed byte range.
    for (uint32_t later = line; later < target.lineCount(); ++later)
        target.ends[later] -= end - begin;
    if (target.lineCount() == 0) {
        eraseChunk(chunk);
        return;
    }
    mergeIfSmall(chunk);
}

void KRScopedLineStore::removeAll() {
    chunks_.clear();
    starts_.clear();
    count_ = 0;
    for (Recent& recent : recent_)
        recent = Recent{};
}

void KRScopedLineStore::replaceAtIndex(uint32_t index, const LineRef& line) {
    if (index >= count_) return;
    // A reader that holds this position sees the new line; nobody else needs it decoded yet.
    for (Recent& recent : recent_) {
        if (recent.index == index) {
            recent.line = line;
            // No cache entry may hold a null line, so a cleared line frees the entry.
            if (!line) recent.index = UINT32_MAX;
        }
    }
    uint32_t place = index;
    size_t chunk = chunkOf(place);
    if (chunks_[chunk]->bare()) {
        // A bare position already reads as having no line, so clearing it needs no fill.
        if (!line) return;
        fill(chunk, place);
        // fill moved the chunks, so the position is looked up again from index.
        place = index;
        chunk = chunkOf(place);
    }
    Chunk& target = *chunks_[chunk];
    std::vector<uint8_t> bytes;
    // A null line encodes as no bytes, which is the no-line state.
    if (line) encode(target, *line, bytes);
    setBytes(target, place, bytes);
    // Example: with 100 nodes after the last compaction, the table is compacted once it passes
    // 200. With 10 nodes, the floor applies and it is compacted past 128.
    if (target.nodes.size() > std::max<size_t>(128, 2 * target.nodesAfterCompaction)) {
        compact(target);
    } else if (place + 1 == target.lineCount()) {
        // The chunk's last line: highlighting a file front to back is done with this chunk, so the room
        // kept for growth goes back now, while the next chunk can still take it.
        target.bytes.shrink_to_fit();
        target.nodes.shrink_to_fit();
    }
}

// Returns the index of stack in the chunk's table, adding it when it is new. Compaction threshold
// example: after a compaction to 3 entries it fires at 16, and after one to 200 it fires at 255.
uint8_t KRScopedLineStore::indexOfStack(Chunk& chunk, const StackRef& stack) {
    const auto found = std::find(chunk.stacks.begin(), chunk.stacks.end(), stack);
    if (found != chunk.stacks.end()) return static_cast<uint8_t>(found - chunk.stacks.begin());
    // Stacks no line uses any more are let go before the table grows much, and before an index could
    // overflow a byte.
    if (chunk.stacks.size() >= std::min<size_t>(255, std::max<size_t>(16, 2 * chunk.stacksAfterCompaction)))
        compactStacks(chunk);
    chunk.stacks.push_back(stack);
    return static_cast<uint8_t>(chunk.stacks.size() - 1);
}

// Keeps the null stack in slot 0 and renumbers the others in the order lines first use them,
// dropping entries no line uses. Example: stacks {null, A, B, C} with indexes {3, 0, 3, 1} become
// {null, C, A} with indexes {1, 0, 1, 2}.
void KRScopedLineStore::compactStacks(Chunk& chunk) {
    std::vector<StackRef> used{nullptr};
    std::vector<int> renumbered(chunk.stacks.size(), -1);
    renumbered[0] = 0;
    for (uint8_t& index : chunk.stackIndexes) {
        if (renumbered[index] < 0) {
            renumbered[index] = static_cast<int>(used.size());
            used.push_back(std::move(chunk.stacks[index]));
        }
        index = static_cast<uint8_t>(renumbered[index]);
    }
    used.shrink_to_fit();
    chunk.stacks = std::move(used);
    chunk.stacksAfterCompaction = chunk.stacks.size();
}

void KRScopedLineStore::replaceStackAtIndex(uint32_t index, const StackRef& stack) {
    if (index >= count_) return;
    uint32_t place = index;
    size_t chunk = chunkOf(place);
    if (chunks_[chunk]->bare()) {
        // A bare position already reads as the null stack, so setting null needs no fill.
        if (!stack) return;
        fill(chunk, place);
        place = index;
        chunk = chunkOf(place);
    }
    Chunk& target = *chunks_[chunk];
    target.stackIndexes[place] = indexOfStack(target, stack);
}

KRScopedLineStore::StackRef KRScopedLineStore::stackAtIndex(uint32_t index) const {
    if (index >= count_) return nullptr;
    const size_t chunk = chunkOf(index);
    const Chunk& holder = *chunks_[chunk];
    // Bare positions have no stack.
    if (holder.bare()) return nullptr;
    return holder.stacks[holder.stackIndexes[index]];
}

// Replaces the byte range of line with bytes, then moves the ends of line and of every later line
// by the change in length.
void KRScopedLineStore::setBytes(Chunk& chunk, uint32_t line, const std::vector<uint8_t>& bytes) {
    const uint32_t begin = chunk.begin(line);
    const uint32_t end = chunk.ends[line];
    const uint32_t oldLength = end - begin;
    const uint32_t newLength = static_cast<uint32_t>(bytes.size());
    if (newLength > oldLength) {
        // An eighth to spare instead of the usual double: the chunks hold most of the store's memory.
        const size_t needed = chunk.bytes.size() + newLength - oldLength;
        // Example: a chunk of 800 bytes that needs 900 reserves 1012.
        if (needed > chunk.bytes.capacity()) chunk.bytes.reserve(needed + needed / 8);
        // The zeros are inserted at the old end and then overwritten by the copy below.
        chunk.bytes.insert(chunk.bytes.begin() + end, newLength - oldLength, 0);
    } else if (newLength < oldLength) {
        chunk.bytes.erase(chunk.bytes.begin() + begin + newLength, chunk.bytes.begin() + end);
    }
    std::copy(bytes.begin(), bytes.end(), chunk.bytes.begin() + begin);
    if (newLength != oldLength) {
        // The loop starts at line itself because its own end moves too. Example: replacing the
        // range [10, 20) with 4 bytes erases bytes 14 to 19, and the ends go down by 6.
        for (uint32_t later = line; later < chunk.lineCount(); ++later)
            chunk.ends[later] = chunk.ends[later] - oldLength + newLength;
    }
}

// A line: its segment count, then per segment its length and its node's index in the chunk's table. A
// position without a line has no bytes at all, so an empty line (no segments) is one byte.
void KRScopedLineStore::encode(Chunk& chunk, const KRScopedLine& line, std::vector<uint8_t>& out) {
    const auto& segments = line.lineSegments();
    // This expects one byte per number.
    out.reserve(1 + segments.size() * 2);
    appendNumber(out, static_cast<uint32_t>(segments.size()));
    KRScopeTreeNode* lastNode = nullptr;
    uint32_t lastIndex = 0;
    for (const KRScopedLineSegment& segment : segments) {
        // A null node is always looked up, so it gets its own table entry instead of reusing the
        // previous index. Example: segments (5,A), (3,A), (2,B) with an empty table give bytes 03
        // 05 00 03 00 02 01 and the table {A, B}.
        if (segment.scopeTreeNode != lastNode || !lastNode) {
            const auto found = std::find(chunk.nodes.begin(), chunk.nodes.end(), segment.scopeTreeNode);
            lastIndex = static_cast<uint32_t>(found - chunk.nodes.begin());
            if (found == chunk.nodes.end()) chunk.nodes.push_back(segment.scopeTreeNode);
            lastNode = segment.scopeTreeNode;
        }
        appendNumber(out, segment.length);
        appendNumber(out, lastIndex);
    }
}

bool KRScopedLineStore::decode(const Chunk& chunk, uint32_t line, KRScopedLine& out) {
    const uint8_t* at = chunk.bytes.data() + chunk.begin(line);
    const uint8_t* const end = chunk.bytes.data() + chunk.ends[line];
    out = KRScopedLine();
    // An empty range means no line.
    if (at == end) return false;
    uint32_t segments = 0;
    if (!readNumber(at, end, segments)) return false;
    for (uint32_t segment = 0; segment < segments; ++segment) {
        uint32_t length = 0, node = 0;
        if (!readNumber(at, end, length) || !readNumber(at, end, node) || node >= chunk.nodes.size())
            return false;
        out.addSegmentWithLength(length, chunk.nodes[node]);
    }
    // Leftover bytes after the last segment also count as malformed.
    return at == end;
}

// Re-encodes every line into a fresh chunk, so the node table keeps only nodes still in use, in
// order of first use. Lines that do not decode, including positions without a line, come out
// empty. The stack data is carried over unchanged; compactStacks handles it.
void KRScopedLineStore::compact(Chunk& chunk) {
    Chunk fresh;
    fresh.ends.reserve(chunk.lineCount());
    KRScopedLine line;
    std::vector<uint8_t> bytes;
    for (uint32_t index = 0; index < chunk.lineCount(); ++index) {
        bytes.clear();
        if (decode(chunk, index, line)) encode(fresh, line, bytes);
        fresh.bytes.insert(fresh.bytes.end(), bytes.begin(), bytes.end());
        fresh.ends.push_back(static_cast<uint32_t>(fresh.bytes.size()));
    }
    // This size is the baseline for the growth thresholds in replaceAtIndex and mergeIfSmall.
    fresh.nodesAfterCompaction = fresh.nodes.size();
    fresh.bytes.shrink_to_fit();
    fresh.nodes.shrink_to_fit();
    fresh.stackIndexes = std::move(chunk.stackIndexes);
    fresh.stacks = std::move(chunk.stacks);
    fresh.stacksAfterCompaction = chunk.stacksAfterCompaction;
    chunk = std::move(fresh);
}

// Moves the lines from line onward into a new chunk inserted right after, with their ends rebased
// by the byte offset of the split.
void KRScopedLineStore::splitAt(size_t chunk, uint32_t line) {
    Chunk& full = *chunks_[chunk];
    const uint32_t split = full.begin(line);
    auto rest = std::make_unique<Chunk>();
    rest->bytes.assign(full.bytes.begin() + split, full.bytes.end());
    rest->ends.reserve(full.lineCount() - line);
    for (uint32_t later = line; later < full.lineCount(); ++later)
        rest->ends.push_back(full.ends[later] - split);
    // The whole tables are copied so the moved indexes stay valid, then only the rest's copies are
    // compacted. Compacting the front part's tables is left to the caller.
    rest->nodes = full.nodes;
    rest->stackIndexes.assign(full.stackIndexes.begin() + line, full.stackIndexes.end());
    rest->stacks = full.stacks;
    compact(*rest);
    compactStacks(*rest);
    full.bytes.resize(split);
    full.ends.resize(line);
    full.stackIndexes.resize(line);
    insertChunk(chunk + 1, std::move(rest), starts_[chunk] + line);
}

void KRScopedLineStore::splitIfFull(size_t chunk) {
    Chunk& full = *chunks_[chunk];
    // Example with K for kChunkLines: a chunk of 2K+10 lines is split at K+10, which leaves K+10
    // lines in front and K lines in the new chunk.
    if (full.lineCount() < 2 * kChunkLines) return;
    // The last kChunkLines lines go to a chunk of their own until the rest fits.
    while (full.lineCount() >= 2 * kChunkLines)
        splitAt(chunk, full.lineCount() - kChunkLines);
    compact(full);
    compactStacks(full);
}

void KRScopedLineStore::mergeIfSmall(size_t chunk) {
    const Chunk& small = *chunks_[chunk];
    // Only filled chunks under a quarter of kChunkLines are merged, and only with a filled
    // neighbour when the sum stays below 2×kChunkLines.
    if (small.bare() || small.lineCount() >= kChunkLines / 4) return;
    // Into the filled neighbour before it when it has room, else take in the filled one after it.
    const auto fits = [&](size_t other) {
        return !chunks_[other]->bare() && small.lineCount() + chunks_[other]->lineCount() < 2 * kChunkLines;
    };
    size_t into = chunk;
    if (chunk > 0 && fits(chunk - 1))
        into = chunk - 1;
    else if (chunk + 1 == chunks_.size() || !fits(chunk + 1))
        return;
    // Either way, the later of the two chunks is folded into the earlier one.
    const size_t from = into + 1;
    Chunk& target = *chunks_[into];
    const Chunk& source = *chunks_[from];
    KRScopedLine line;
    std::vector<uint8_t> bytes;
    // Room for the source's stacks without a compaction in between: the target keeps its own first.
    compactStacks(target);
    for (uint32_t index = 0; index < source.lineCount(); ++index) {
        bytes.clear();
        // Source lines are re-encoded against the target's node table, and positions without a
        // line get empty ranges.
        if (decode(source, index, line)) encode(target, line, bytes);
        target.bytes.insert(target.bytes.end(), bytes.begin(), bytes.end());
        target.ends.push_back(static_cast<uint32_t>(target.bytes.size()));
        // Stacks are mapped through the target's table, which may compact it as it grows.
        target.stackIndexes.push_back(indexOfStack(target, source.stacks[source.stackIndexes[index]]));
    }
    // into is a filled chunk, so eraseChunk joins no bare chunks here.
    eraseChunk(from);
    if (target.nodes.size() > std::max<size_t>(128, 2 * target.nodesAfterCompaction)) compact(target);
}

KRScopedLineStore::LineRef KRScopedLineStore::lineAtIndex(uint32_t index) const {
    if (index >= count_) return nullptr;
    for (const Recent& recent : recent_)
        if (recent.index == index) return recent.line;
    // Only a position missing from the cache is decoded.
    auto line = std::make_shared<KRScopedLine>();
    // Positions without a line, and lines that fail to decode, are not cached.
    if (!copyLineAtIndex(index, *line)) return nullptr;
    // Cache entries are replaced in turn, round robin over kRecentLines.
    recent_[nextRecent_] = Recent{index, line};
    nextRecent_ = (nextRecent_ + 1) % kRecentLines;
    return line;
}

bool KRScopedLineStore::hasLineAtIndex(uint32_t index) const {
    if (index >= count_) return false;
    const size_t chunk = chunkOf(index);
    const Chunk& holder = *chunks_[chunk];
    // Checks only that bytes exist, without decoding them.
    return !holder.bare() && holder.begin(index) != holder.ends[index];
}

bool KRScopedLineStore::copyLineAtIndex(uint32_t index, KRScopedLine& line) const {
    if (index >= count_) return false;
    const Chunk& holder = *chunks_[chunkOf(index)];
    if (holder.bare()) {
        line = KRScopedLine();
        return false;
    }
    return decode(holder, index, line);
}

void KRScopedLineStore::dropRecent(uint32_t index) const {
    for (Recent& recent : recent_)
        if (recent.index == index) recent = Recent{};
}

// Entries marked empty with UINT32_MAX are skipped.
void KRScopedLineStore::shiftRecent(uint32_t from, int64_t delta) const {
    for (Recent& recent : recent_)
        if (recent.index != UINT32_MAX && recent.index >= from)
            recent.index = static_cast<uint32_t>(int64_t(recent.index) + delta);
}

// Returns an empty string when every structural rule holds. Otherwise it returns a short label for
// the first broken rule, with the chunk or store line it concerns. It decodes every stored line,
// so its cost grows with the store.
std::string KRScopedLineStore::checkInvariants() const {
    if (chunks_.size() != starts_.size()) return "chunk starts";
    uint32_t start = 0;
    KRScopedLine line;
    for (size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
        const Chunk& holder = *chunks_[chunk];
        if (starts_[chunk] != start) return "chunk start " + std::to_string(chunk);
        if (holder.lineCount() == 0) return "empty chunk " + std::to_string(chunk);
        if (holder.bare()) {
            if (!holder.bytes.empty() || !holder.nodes.empty() || !holder.stackIndexes.empty() ||
                !holder.stacks.empty())
                return "bare chunk " + std::to_string(chunk);
            if (chunk > 0 && chunks_[chunk - 1]->bare())
                return "bare chunks side by side " + std::to_string(chunk);
            start += holder.lineCount();
            continue;
        }
        if (holder.bareLines != 0) return "bare lines in a filled chunk " + std::to_string(chunk);
        if (holder.lineCount() >= 2 * kChunkLines) return "full chunk " + std::to_string(chunk);
        if (holder.ends.back() != holder.bytes.size()) return "chunk bytes " + std::to_string(chunk);
        if (holder.stackIndexes.size() != holder.lineCount()) return "chunk stacks " + std::to_string(chunk);
        if (holder.stacks.empty() || holder.stacks.front()) return "stack table " + std::to_string(chunk);
        for (const uint8_t index : holder.stackIndexes)
            if (index >= holder.stacks.size()) return "stack index " + std::to_string(chunk);
        for (uint32_t index = 0; index < holder.lineCount(); ++index) {
            if (holder.begin(index) > holder.ends[index]) return "line ends " + std::to_string(start + index);
            if (holder.begin(index) != holder.ends[index] && !decode(holder, index, line))
                return "line bytes " + std::to_string(start + index);
        }
        start += holder.lineCount();
    }
    if (start != count_) return "line count";
    for (const Recent& recent : recent_)
        if (recent.index != UINT32_MAX && (recent.index >= count_ || !recent.line)) return "recent line";
    return {};
}

// An estimate built from container capacities and chunk headers. It does not count the lines
// cached in recent_ or the objects that nodes and stacks point to.
size_t KRScopedLineStore::memoryUsage() const {
    size_t bytes = chunks_.capacity() * sizeof(chunks_[0]) + starts_.capacity() * sizeof(uint32_t);
    for (const auto& chunk : chunks_) {
        bytes += sizeof(Chunk) + chunk->bytes.capacity() + chunk->ends.capacity() * sizeof(uint32_t) +
                 chunk->nodes.capacity() * sizeof(KRScopeTreeNode*) + chunk->stackIndexes.capacity() +
                 chunk->stacks.capacity() * sizeof(StackRef);
    }
    return bytes;
}

} // namespace kr
