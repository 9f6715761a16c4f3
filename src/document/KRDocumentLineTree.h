#pragma once

#include "document/KRDocumentLine.h"
#include "document/KRDocumentLineChain.h"
#include "document/KRRedBlackTree.h"

#include <string>
#include <vector>

namespace kr {

class KRTextDocument;

struct KRDocumentLineAugment {
    static bool update(KRDocumentLine* line);
    static bool consistent(const KRDocumentLine* line);
    static void detached(KRDocumentLine* line) { line->deleted = true; }
};

// The document's lines as a red-black tree augmented with subtree line counts and lengths, so that
// number → line, offset → line and back are logarithmic. It only keeps the structure; KRLineManager keeps
// it in step with the text.
class KRDocumentLineTree {
public:
    explicit KRDocumentLineTree(KRTextDocument* textDocument);
    ~KRDocumentLineTree();

    KRTextDocument* textDocument() const { return textDocument_; }
    KRDocumentLine* root() const { return tree_.rootNode(); }

    // Replaces the tree by a perfectly balanced one of the given fresh lines (in text order), built
    // without rotations. The old lines are marked deleted.
    void rebuildTreeWithDocumentLines(std::vector<KRDocumentLineRef> lines);
    // The same for every line of the chain, which is left empty.
    void rebuildTreeWithLines(KRDocumentLineChain& lines);

    // Empties the tree; every line is marked deleted.
    void removeAllLines() { tree_.clear(); }

    uint32_t lineCount() const;
    KRDocumentLineRef documentLineAtIndex(uint32_t index) const;
    // The line containing the offset; the total length itself gives the last line; none for no lines.
    KRDocumentLineRef documentLineFromLocation(uint32_t location) const;

    void removeLine(KRDocumentLine* line);
    KRDocumentLineRef lineInsertedAfter(KRDocumentLine* line, uint32_t length);
    void insertLine(KRDocumentLineRef newLine, KRDocumentLine* after);

    // Stores a new total length and updates the subtree values above it (delimiter untouched).
    void setTotalLength(KRDocumentLine* line, uint32_t totalLength);

    static uint32_t indexOfDocumentLine(const KRDocumentLine* line);
    static uint32_t locationOfDocumentLine(const KRDocumentLine* line);
    static void updateAfterChildrenChangeOfNode(KRDocumentLine* line);
    static uint32_t getTreeHeightForSize(uint32_t size);

    // The first broken invariant (links, colours, black heights, subtree values), or "".
    std::string checkInvariants() const { return tree_.checkInvariants(); }

private:
    using Tree = KRRedBlackTree<KRDocumentLine, KRDocumentLineAugment>;
    // The root of a balanced subtree of the chain's next count (at least one) lines, with the chain's
    // reference to it.
    static KRDocumentLine* build(KRDocumentLineChain& lines, uint32_t count, uint32_t height);

    KRTextDocument* textDocument_;
    Tree tree_;
};

} // namespace kr
