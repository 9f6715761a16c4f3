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

    // Links first, then the numbers, then the flags: no padding between them, since a large file has
    // millions of lines (48 bytes each).
    KRDocumentLineRef left;
    KRDocumentLineRef right;
    KRDocumentLine* parent = nullptr;
    uint32_t totalLength = 0; // including the delimiter
    uint32_t nodeTotalCount = 1;
    uint32_t nodeTotalLength = 0;

private:
    // Atomic: the background highlighter's thread holds lines too.
    mutable std::atomic<uint32_t> references_{0};

public:
    uint8_t delimiterLength = 0;
    bool deleted = false;
    bool color = false; // true: red

    uint32_t length() const { return totalLength - delimiterLength; }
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

    void retainReference() const noexcept { references_.fetch_add(1, std::memory_order_relaxed); }
    // The last release frees the line; acquire-release so that every write through another handle is
    // done before it goes.
    void releaseReference() const noexcept {
        if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(this);
    }

private:
    KRDocumentLine(uint32_t totalLength, uint8_t delimiterLength)
        : totalLength(totalLength), nodeTotalLength(totalLength), delimiterLength(delimiterLength) {}
    ~KRDocumentLine() = default;
    static void destroy(const KRDocumentLine* line) noexcept;
};

} // namespace kr
