#include "document/KRDocumentLine.h"

#include "document/KRDocumentLineTree.h"
#include "foundation/KRSlabAllocator.h"

#include <cstdio>

namespace kr {

namespace {
using Tree = KRRedBlackTree<KRDocumentLine, KRDocumentLineAugment>;

KRDocumentLineRef shared(KRDocumentLine* line) {
    return line ? line->shared_from_this() : nullptr;
}
} // namespace

KRDocumentLineRef KRDocumentLine::make(uint32_t totalLength, uint8_t delimiterLength) {
    return std::allocate_shared<KRDocumentLine>(KRSlabAllocator<KRDocumentLine>(), totalLength,
                                                delimiterLength);
}

uint32_t KRDocumentLine::location() const {
    return deleted ? KRNotFound : KRDocumentLineTree::locationOfDocumentLine(this);
}

uint32_t KRDocumentLine::lineNumber() const {
    return deleted ? 0 : KRDocumentLineTree::indexOfDocumentLine(this) + 1;
}

KRDocumentLineRef KRDocumentLine::nextLine() const {
    return deleted ? nullptr : shared(Tree::next(const_cast<KRDocumentLine*>(this)));
}

KRDocumentLineRef KRDocumentLine::previousLine() const {
    return deleted ? nullptr : shared(Tree::previous(const_cast<KRDocumentLine*>(this)));
}

KRDocumentLineRef KRDocumentLine::leftMost() {
    return shared(Tree::leftMost(this));
}

KRDocumentLineRef KRDocumentLine::rightMost() {
    return shared(Tree::rightMost(this));
}

std::string KRDocumentLine::description() const {
    if (deleted) return "<KRDocumentLine deleted>";
    char buffer[160];
    KRRange r = range();
    std::snprintf(buffer, sizeof buffer,
                  "<KRDocumentLine lineNumber:%lu, range:{%lu, %lu}, totalLength:%lu, delimiterLength:%lu>",
                  static_cast<unsigned long>(lineNumber()), static_cast<unsigned long>(r.location),
                  static_cast<unsigned long>(r.length), static_cast<unsigned long>(totalLength),
                  static_cast<unsigned long>(delimiterLength));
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
