#pragma once

#include "syntax/KRScopedLine.h"
#include "syntax/KRSyntaxParserStackEntry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kr {

class KRScopeTreeNode;

// The highlighted lines of a document and the parser stack each line ends in, one entry per position, each
// a line or none and a stack or none, kept in little memory: a 270,000-line file would otherwise hold an
// object, a segment array and a tree node per line, many times the text's own size. Neighbouring lines
// share a chunk; a line is a few bytes there (segment lengths and nodes as variable-length numbers, a node
// as its index in a small table of the nodes its chunk uses), a stack one byte (its index in the chunk's
// table of stacks: the few states that neighbouring lines end in). Lines nothing has been stored into yet
// (a whole file just opened, a large paste) are a bare chunk of any length that keeps only their count,
// so a document costs next to nothing here until it is highlighted; storing into one turns the
// kChunkLines lines around that place into a chunk of their own. Lines come out as KRScopedLine objects
// again; the last few asked for are kept as objects, so that drawing the same lines again decodes nothing
// and answers the same object. Not thread-safe: its owner locks, also around the const readers, which fill
// that small cache.
class KRScopedLineStore {
public:
    using LineRef = std::shared_ptr<const KRScopedLine>;
    using StackRef = KRSyntaxParserStack::Ref;

    // Lines per chunk as they are filled; a chunk splits at twice as many and merges below a quarter. A bare
    // chunk has no limit.
    static constexpr uint32_t kChunkLines = 64;
    // How many decoded lines are kept for readers.
    static constexpr size_t kRecentLines = 256;

    KRScopedLineStore();

    uint32_t count() const { return count_; }
    // Inserts count positions without a line or stack at index (at most count()).
    void insertEmpty(uint32_t index, uint32_t count);
    void removeAtIndex(uint32_t index);
    void removeAll();
    // Stores line (none: no line) at index; an index past the end is ignored.
    void replaceAtIndex(uint32_t index, const LineRef& line);
    // Stores stack (none: no stack) at index; an index past the end is ignored.
    void replaceStackAtIndex(uint32_t index, const StackRef& stack);
    // The stack at index; none when there is none or index is past the end.
    StackRef stackAtIndex(uint32_t index) const;

    // The line at index; none when there is none or index is past the end.
    LineRef lineAtIndex(uint32_t index) const;
    // Whether index holds a line.
    bool hasLineAtIndex(uint32_t index) const;
    // Decodes the line at index into line, without keeping it as an object; false when there is none.
    bool copyLineAtIndex(uint32_t index, KRScopedLine& line) const;

    // Empty when the chunks agree with their counts and every line decodes over its bytes exactly.
    std::string checkInvariants() const;
    // Bytes held by the chunks, for the benchmarks.
    size_t memoryUsage() const;

private:
    // Filled: every vector but nodes has an entry per line or more. Bare: all are empty and bareLines
    // counts lines that have neither a line nor a stack.
    struct Chunk {
        uint32_t bareLines = 0;
        std::vector<uint8_t> bytes;          // the lines' encodings one after another
        std::vector<uint32_t> ends;          // per line, where its bytes end; none is no bytes
        std::vector<KRScopeTreeNode*> nodes; // the nodes the encodings refer to by index
        size_t nodesAfterCompaction = 0;
        std::vector<uint8_t> stackIndexes; // per line, its stack's index in stacks
        std::vector<StackRef> stacks;      // the stacks the lines refer to; the first is none
        size_t stacksAfterCompaction = 1;

        bool bare() const { return ends.empty(); }
        uint32_t lineCount() const { return bare() ? bareLines : static_cast<uint32_t>(ends.size()); }
        uint32_t begin(uint32_t line) const { return line == 0 ? 0 : ends[line - 1]; }
    };
    struct Recent {
        uint32_t index = UINT32_MAX;
        LineRef line;
    };

    // The chunk holding index, and index turned into the line's place in it.
    size_t chunkOf(uint32_t& index) const;
    void addToStarts(size_t fromChunk, int64_t delta);
    static void encode(Chunk& chunk, const KRScopedLine& line, std::vector<uint8_t>& out);
    static bool decode(const Chunk& chunk, uint32_t line, KRScopedLine& out);
    static void setBytes(Chunk& chunk, uint32_t line, const std::vector<uint8_t>& bytes);
    // Encodes the chunk's lines again with only the nodes they use.
    static void compact(Chunk& chunk);
    // The table of stacks again with only those the lines use; it then has fewer entries than the chunk
    // has lines, so an index always fits in a byte.
    static void compactStacks(Chunk& chunk);
    static uint8_t indexOfStack(Chunk& chunk, const StackRef& stack);
    static std::unique_ptr<Chunk> bareChunk(uint32_t lines);
    static std::unique_ptr<Chunk> filledChunk(uint32_t lines);
    void insertChunk(size_t at, std::unique_ptr<Chunk> chunk, uint32_t start);
    // Removes the chunk; bare neighbours it kept apart become one.
    void eraseChunk(size_t chunk);
    // Turns the lines of a bare chunk around line into a filled chunk; chunks after it move up by one or
    // two, and a small one may merge with a neighbour.
    void fill(size_t chunk, uint32_t line);
    // Moves the chunk's lines from line on into a filled chunk after it.
    void splitAt(size_t chunk, uint32_t line);
    void splitIfFull(size_t chunk);
    void mergeIfSmall(size_t chunk);

    void dropRecent(uint32_t index) const;
    void shiftRecent(uint32_t from, int64_t delta) const;

    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::vector<uint32_t> starts_; // the index of each chunk's first line
    uint32_t count_ = 0;

    mutable std::array<Recent, kRecentLines> recent_;
    mutable size_t nextRecent_ = 0;
};

} // namespace kr
