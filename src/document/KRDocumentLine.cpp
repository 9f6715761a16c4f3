#include "document/KRDocumentLine.h"

#include "document/KRDocumentLineTree.h"
#include "document/KRTextStorage.h"
#include "foundation/KRSlabAllocator.h"

#include <cstdio>
#include <new>

namespace kr {

namespace {
using Tree = KRRedBlackTree<KRDocumentLine, KRDocumentLineAugment>;
} // namespace

static_assert(sizeof(void*) != 8 || sizeof(KRDocumentLine) == 40, "a line object grew");
static_assert(KRTextStorage::kMaximumLength < (uint32_t{1} << 31), "lengths are stored in 31 bits");

KRDocumentLineRef KRDocumentLine::make(uint32_t totalLength, uint8_t delimiterLength) {
    void* block = KRSlabAllocator<KRDocumentLine>().allocate(1);
    // The line counts its first reference itself: a file's lines are made by the hundred thousand, and
    // counting it here would be an atomic addition each.
    return KRDocumentLineRef::adopt(new (block) KRDocumentLine(totalLength, delimiterLength));
}

void KRDocumentLine::destroy(const KRDocumentLine* line) noexcept {
    // The children go with it; a line in a tree is never freed, and a detached one has none, so this
    // recurses at most a tree's height (a subtree dropped before it was linked in).
    auto* mutableLine = const_cast<KRDocumentLine*>(line);
    mutableLine->~KRDocumentLine();
    KRSlabAllocator<KRDocumentLine>().deallocate(mutableLine, 1);
}

uint32_t KRDocumentLine::location() const {
    return deleted ? KRNotFound : KRDocumentLineTree::locationOfDocumentLine(this);
}

uint32_t KRDocumentLine::lineNumber() const {
    return deleted ? 0 : KRDocumentLineTree::indexOfDocumentLine(this) + 1;
}

KRDocumentLineRef KRDocumentLine::nextLine() const {
    return deleted ? nullptr : KRDocumentLineRef(Tree::next(const_cast<KRDocumentLine*>(this)));
}

KRDocumentLineRef KRDocumentLine::previousLine() const {
    return deleted ? nullptr : KRDocumentLineRef(Tree::previous(const_cast<KRDocumentLine*>(this)));
}

KRDocumentLineRef KRDocumentLine::leftMost() {
    return KRDocumentLineRef(Tree::leftMost(this));
}

KRDocumentLineRef KRDocumentLine::rightMost() {
    return KRDocumentLineRef(Tree::rightMost(this));
}

std::string KRDocumentLine::description() const {
    if (deleted) return "<KRDocumentLine deleted>";
    char buffer[160];
    KRRange r = range();
    std::snprintf(buffer, sizeof buffer,
                  "<KRDocumentLine lineNumber:%lu, range:{%lu, %lu}, totalLength:%lu, delimiterLength:%lu>",
                  static_cast<unsigned long>(lineNumber()), static_cast<unsigned long>(r.location),
                  static_cast<unsigned long>(r.length), static_cast<unsigned long>(totalLength),
                  static_cast<unsigned long>(delimiterLength()));
    return buffer;
}

void KRDocumentLine::prepareAsSingleNode() {
    left.reset();
    right.reset();
    parent = nullptr;
    color = false;
    nodeTotalCount = 1;
    nodeTotalLength = totalLength;
}

} // namespace kr
