#pragma once

#include "document/KRRange.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kr {

class KRDocumentLine;
using KRDocumentLineRef = std::shared_ptr<KRDocumentLine>;

// One line of a text document, and at the same time its node in the document's line tree. A line object
// keeps its identity while its text is edited, so other components can key per-line data to it. After
// removal it is marked deleted and answers no positions. The derived values walk the tree: read them
// under the document's lock.
class KRDocumentLine : public std::enable_shared_from_this<KRDocumentLine> {
public:
    KRDocumentLine() = default;
    explicit KRDocumentLine(uint32_t totalLength, uint8_t delimiterLength = 0)
        : totalLength(totalLength), nodeTotalLength(totalLength), delimiterLength(delimiterLength) {}

    // A new line object; lines made together lie together in memory.
    static KRDocumentLineRef make(uint32_t totalLength = 0, uint8_t delimiterLength = 0);

    // Links first, then the numbers, then the flags: no padding between them, since a large file has
    // hundreds of thousands of lines.
    KRDocumentLineRef left;
    KRDocumentLineRef right;
    KRDocumentLine* parent = nullptr;
    uint32_t totalLength = 0; // including the delimiter
    uint32_t nodeTotalCount = 1;
    uint32_t nodeTotalLength = 0;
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
};

} // namespace kr
