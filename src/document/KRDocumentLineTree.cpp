/*
 * Keeps the document's lines in a red-black tree whose nodes also carry the line count and
 * character length of their whole subtree. Lookups by line index or character offset walk down
 * from the root, subtracting left-subtree totals. The reverse maps walk up the parent links,
 * adding the totals of everything to the left. A rebuild drains a chain of lines into a balanced
 * tree in one pass, setting links, colours and totals directly. Single edits go through insert,
 * remove and setTotalLength, which carry the totals back up to the root.
 */
#include "document/KRDocumentLineTree.h"

#include "foundation/KRAssert.h"

namespace kr {

// Recomputes both subtree totals from the line and its direct children, which must already be
// correct, and returns true only when either total changed.
bool KRDocumentLineAugment::update(KRDocumentLine* line) {
    uint32_t count = 1;
    uint32_t length = line->totalLength;
    if (line->left) {
        count += line->left->nodeTotalCount;
        length += line->left->nodeTotalLength;
    }
    if (line->right) {
        count += line->right->nodeTotalCount;
        length += line->right->nodeTotalLength;
    }
    if (count == line->nodeTotalCount && length == line->nodeTotalLength) return false;
    line->nodeTotalCount = count;
    line->nodeTotalLength = length;
    return true;
}

// Sums in 64 bits so that children whose totals overflow 32 bits cannot wrap around to a match. A
// line in the tree must not be marked deleted, and its delimiter (at most CR LF) must fit within
// its length.
bool KRDocumentLineAugment::consistent(const KRDocumentLine* line) {
    uint64_t count = 1, length = line->totalLength;
    for (const KRDocumentLine* child : {line->left.get(), line->right.get()}) {
        if (!child) continue;
        count += child->nodeTotalCount;
        length += child->nodeTotalLength;
    }
    return !line->deleted && count == line->nodeTotalCount && length == line->nodeTotalLength &&
           line->delimiterLength() <= 2 && line->delimiterLength() <= line->totalLength;
}

// A fresh tree holds one line made with no length, so a new document starts with a single line.
KRDocumentLineTree::KRDocumentLineTree(KRTextDocument* textDocument) : textDocument_(textDocument) {
    tree_.setRoot(KRDocumentLine::make());
}

KRDocumentLineTree::~KRDocumentLineTree() = default;

// The bit length of size: 5 halves to 2, 1, 0, giving 3. Sizes 0 and 1 give 0 and 1.
uint32_t KRDocumentLineTree::getTreeHeightForSize(uint32_t size) {
    uint32_t height = 0;
    while (size > 0) {
        size /= 2;
        ++height;
    }
    return height;
}

KRDocumentLine* KRDocumentLineTree::build(KRDocumentLineChain& lines, uint32_t count, uint32_t height) {
    // In text order: the left half, this line, the right half. The chain's reference to each line becomes
    // its parent's link (raw in between: nothing here can throw), and the subtree values are known.
    const uint32_t leftCount = count / 2, rightCount = count - leftCount - 1;
    // The left half is built first so that the chain, taken from the front, hands out lines in
    // text order. For count 6 at height 3, the halves are 3 and 2 at height 2, and their leaves at
    // height 1 are red; every path holds two black lines.
    KRDocumentLine* left = leftCount > 0 ? build(lines, leftCount, height - 1) : nullptr;
    KRDocumentLine* node = lines.takeFirst().release();
    KRDocumentLine* right = rightCount > 0 ? build(lines, rightCount, height - 1) : nullptr;
    uint32_t length = node->totalLength;
    if (left) {
        left->parent = node;
        length += left->nodeTotalLength;
    }
    if (right) {
        right->parent = node;
        length += right->nodeTotalLength;
    }
    // Each raw pointer taken from the chain is adopted exactly once, here, as its parent's owning
    // link.
    node->left = KRDocumentLineRef::adopt(left);
    node->right = KRDocumentLineRef::adopt(right);
    // The lines may have been in a tree before, so the deleted flag is cleared.
    node->deleted = false;
    // Only the deepest level is red: a valid red-black tree of minimal height.
    node->color = height == 1 ? KRRedBlackRed : KRRedBlackBlack;
    node->nodeTotalCount = count;
    node->nodeTotalLength = length;
    return node;
}

// Each element of the vector is moved into the chain and left null.
void KRDocumentLineTree::rebuildTreeWithDocumentLines(std::vector<KRDocumentLineRef> lines) {
    KRDocumentLineChain chain;
    for (KRDocumentLineRef& line : lines)
        chain.append(std::move(line));
    rebuildTreeWithLines(chain);
}

void KRDocumentLineTree::rebuildTreeWithLines(KRDocumentLineChain& lines) {
    // Every link, colour and subtree value of each line is set by the build itself.
    const uint32_t count = lines.count();
    // With no lines the root becomes null, so lineCount answers 0 rather than the single line a
    // fresh tree has.
    tree_.adoptRoot(
        KRDocumentLineRef::adopt(count > 0 ? build(lines, count, getTreeHeightForSize(count)) : nullptr));
}

uint32_t KRDocumentLineTree::lineCount() const {
    // An empty tree counts as no lines.
    return root() ? root()->nodeTotalCount : 0;
}

KRDocumentLineRef KRDocumentLineTree::documentLineAtIndex(uint32_t index) const {
    KRDocumentLine* node = root();
    // Indexes from the line count upward give null.
    if (!node || index >= node->nodeTotalCount) return nullptr;
    while (true) {
        if (node->left && index < node->left->nodeTotalCount) {
            node = node->left.get();
            continue;
        }
        // Skips the lines of the left subtree; an index of 0 then means this line, and otherwise
        // one more is taken off for it before going right.
        if (node->left) index -= node->left->nodeTotalCount;
        if (index == 0) return KRDocumentLineRef(node);
        index -= 1;
        node = node->right.get();
    }
}

KRDocumentLineRef KRDocumentLineTree::documentLineFromLocation(uint32_t location) const {
    KRDocumentLine* node = root();
    if (!node) return nullptr;
    KR_ASSERT(location <= node->nodeTotalLength, "location <= _root.nodeTotalLength");
    // The total length itself would walk past the last line onto a null right child, so it is
    // answered here.
    if (location == node->nodeTotalLength) return KRDocumentLineRef(Tree::rightMost(node));
    // Signed and wider, so that subtracting a line's length can go below zero. For lines of 5 and
    // 3 units, location 5 gives 0 after the first line and −3 after the second, so it belongs to
    // the second line, the one that starts there.
    int64_t offset = location;
    while (true) {
        if (node->left && offset < node->left->nodeTotalLength) {
            node = node->left.get();
            continue;
        }
        if (node->left) offset -= node->left->nodeTotalLength;
        offset -= node->totalLength;
        if (offset < 0) return KRDocumentLineRef(node);
        node = node->right.get();
    }
}

// Starts from the line's left-subtree count, then adds the left count plus one for each ancestor
// that is reached from its right child. A null line answers 0, the same as the first line.
uint32_t KRDocumentLineTree::indexOfDocumentLine(const KRDocumentLine* line) {
    if (!line) return 0;
    uint32_t index = line->left ? line->left->nodeTotalCount : 0;
    for (const KRDocumentLine* node = line; node->parent; node = node->parent) {
        const KRDocumentLine* parent = node->parent;
        if (parent->right.get() == node) index += (parent->left ? parent->left->nodeTotalCount : 0) + 1;
    }
    return index;
}

uint32_t KRDocumentLineTree::locationOfDocumentLine(const KRDocumentLine* line) {
    // Unlike indexOfDocumentLine, a deleted line answers 0.
    if (!line || line->deleted) return 0;
    uint32_t location = line->left ? line->left->nodeTotalLength : 0;
    for (const KRDocumentLine* node = line; node->parent; node = node->parent) {
        const KRDocumentLine* parent = node->parent;
        if (parent->right.get() == node)
            location += (parent->left ? parent->left->nodeTotalLength : 0) + parent->totalLength;
    }
    return location;
}

void KRDocumentLineTree::updateAfterChildrenChangeOfNode(KRDocumentLine* line) {
    Tree::updateUpwards(line);
}

void KRDocumentLineTree::removeLine(KRDocumentLine* line) {
    KR_ASSERT(line && !line->deleted, "line != nil && !line.deleted");
    // Keep the object alive through the removal even if the tree held the only reference.
    KRDocumentLineRef removed = tree_.remove(line);
    removed->deleted = true;
}

KRDocumentLineRef KRDocumentLineTree::lineInsertedAfter(KRDocumentLine* line, uint32_t length) {
    auto newLine = KRDocumentLine::make(length);
    insertLine(newLine, line);
    return newLine;
}

void KRDocumentLineTree::insertLine(KRDocumentLineRef newLine, KRDocumentLine* after) {
    // The deleted flag is cleared so that a removed line can be inserted again.
    KR_ASSERT(after && !after->deleted, "line != nil && !line.deleted");
    newLine->deleted = false;
    newLine->prepareAsSingleNode();
    tree_.insertAfter(after, std::move(newLine));
}

void KRDocumentLineTree::setTotalLength(KRDocumentLine* line, uint32_t totalLength) {
    // An unchanged length needs no walk up the tree.
    if (line->totalLength == totalLength) return;
    line->totalLength = totalLength;
    Tree::updateUpwards(line);
}

} // namespace kr
