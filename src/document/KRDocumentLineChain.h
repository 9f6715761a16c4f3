#pragma once

#include "document/KRDocumentLine.h"
#include "foundation/KRAssert.h"

#include <cstdint>

namespace kr {

// Lines made one by one in text order for a rebuild of the line tree, before their number, and so the
// balanced tree's shape, is known. They are chained through their parent links, which the tree sets when
// it is built from them: a file of millions of lines needs no list beside the lines themselves. Lines
// still in the chain when it goes are released with it.
class KRDocumentLineChain {
public:
    KRDocumentLineChain() = default;
    KRDocumentLineChain(const KRDocumentLineChain&) = delete;
    KRDocumentLineChain& operator=(const KRDocumentLineChain&) = delete;
    ~KRDocumentLineChain() {
        while (first_)
            takeFirst();
    }

    // The line must be in no tree and no other chain.
    void append(KRDocumentLineRef line) {
        KRDocumentLine* added = line.release();
        added->parent = nullptr;
        if (last_) {
            last_->parent = added;
        } else {
            first_ = added;
        }
        last_ = added;
        ++count_;
    }

    uint32_t count() const { return count_; }

    // Removes the first line, handing over the chain's reference to it; its parent link is null again.
    KRDocumentLineRef takeFirst() {
        KR_PRECONDITION(first_ != nullptr);
        KRDocumentLine* line = first_;
        first_ = line->parent;
        if (!first_) last_ = nullptr;
        line->parent = nullptr;
        --count_;
        return KRDocumentLineRef::adopt(line);
    }

private:
    KRDocumentLine* first_ = nullptr;
    KRDocumentLine* last_ = nullptr;
    uint32_t count_ = 0;
};

} // namespace kr
