#pragma once

#include "document/KRRange.h"
#include "foundation/KRIntrusiveRef.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace kr {

class KRDocumentLine;
// A line is held by the tree and by whoever keeps it past an edit (the notifications, the editing layer,
// the background highlighter's thread).
using KRDocumentLineRef = KRIntrusiveRef<KRDocumentLine>;

// One line of a text document, and at the same time its node in the document's line tree. A line object
// keeps its identity while its text is edited, so other components can key per-line data to it. After
// removal it is marked deleted and answers no positions. The derived values walk the tree: read them
// under the document's lock. Lines count their own references, so a handle can be made from a line's
// pointer wherever one is at hand.
class KRDocumentLine {
public:
    // A new line object, the only way to make one; lines made together lie together in memory.
    static KRDocumentLineRef make(uint32_t totalLength = 0, uint8_t delimiterLength = 0);

    KRDocumentLine(const KRDocumentLine&) = delete;
    KRDocumentLine& operator=(const KRDocumentLine&) = delete;

    // Links first, then four 32-bit words with the flags in spare top bits, since a large file has millions
    // of lines (40 bytes each): lengths fit in 31 bits, as a text holds fewer than 2^31 units.
    KRDocumentLineRef left;
    KRDocumentLineRef right;
    KRDocumentLine* parent = nullptr;
    uint32_t totalLength : 31 = 0; // including the delimiter
    bool color : 1 = false;        // true: red
    uint32_t nodeTotalCount = 1;
    uint32_t nodeTotalLength : 31 = 0;
    bool deleted : 1 = false;

    uint8_t delimiterLength() const {
        return static_cast<uint8_t>(referencesAndDelimiter_.load(std::memory_order_relaxed) >>
                                    kDelimiterShift);
    }
    // Other threads may count references meanwhile; the count's bits are left as they are.
    void setDelimiterLength(uint8_t length) {
        uint32_t word = referencesAndDelimiter_.load(std::memory_order_relaxed);
        while (!referencesAndDelimiter_.compare_exchange_weak(
            word, (word & kReferenceMask) | (uint32_t{length} << kDelimiterShift),
            std::memory_order_relaxed)) {
        }
    }

    uint32_t length() const { return totalLength - delimiterLength(); }
    // Offset of the line's first character; KRNotFound for a deleted line.
    uint32_t location() const;
    KRRange range() const { return {location(), length()}; }
    // 1-based; 0 for a deleted line.
    uint32_t lineNumber() const;

    KRDocumentLineRef nextLine() const;
    KRDocumentLineRef previousLine() const;
    KRDocumentLineRef leftMost();
    KRDocumentLineRef rightMost();

    std::string description() const;

    // Resets the node to a lone line of its current length, ready to be linked into a tree.
    void prepareAsSingleNode();

    void retainReference() const noexcept { referencesAndDelimiter_.fetch_add(1, std::memory_order_relaxed); }
    // The last release frees the line; acquire-release so that every write through another handle is
    // done before it goes.
    void releaseReference() const noexcept {
        if ((referencesAndDelimiter_.fetch_sub(1, std::memory_order_acq_rel) & kReferenceMask) == 1)
            destroy(this);
    }

private:
    // The reference count below, the delimiter's length in the top two bits: a line is never held a
    // billion times (its handles alone would fill 8 GB).
    static constexpr uint32_t kDelimiterShift = 30;
    static constexpr uint32_t kReferenceMask = (uint32_t{1} << kDelimiterShift) - 1;

    // Born with the one reference make() hands out.
    KRDocumentLine(uint32_t totalLength, uint8_t delimiterLength)
        : totalLength(totalLength), nodeTotalLength(totalLength),
          referencesAndDelimiter_((uint32_t{delimiterLength} << kDelimiterShift) | 1) {}
    ~KRDocumentLine() = default;
    static void destroy(const KRDocumentLine* line) noexcept;

    // Atomic: the background highlighter's thread holds lines too.
    mutable std::atomic<uint32_t> referencesAndDelimiter_;
};

} // namespace kr
