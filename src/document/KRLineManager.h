#pragma once

#include "document/KRDocumentLine.h"
#include "document/KRRange.h"

#include <string_view>

namespace kr {

class KRTextDocument;
class KRDocumentLineTree;

// Keeps the line tree in step with each change of the text and announces every line that is inserted,
// removed or changes length. It is called after the text has changed, while the tree still describes the
// old text; lines before the edit are untouched, so their positions are right in both.
class KRLineManager {
public:
    // Rebuilds the tree from the document's text at once.
    KRLineManager(KRTextDocument* document, KRDocumentLineTree* documentLineTree);

    KRTextDocument* document() const { return document_; }
    KRDocumentLineTree* documentLineTree() const { return documentLineTree_; }

    void rebuild();
    // The text no longer holds range; the tree still describes the old text.
    void removeRange(KRRange range);
    // The text already holds text at location; the tree still describes the text without it.
    void insertText(std::u16string_view text, uint32_t location);

    // The tree operations of the same names, wrapped in their notifications.
    void removeLine(KRDocumentLine* line);
    KRDocumentLineRef lineInsertedAfter(KRDocumentLine* line, uint32_t length);
    // Sets the total length and recomputes the delimiter from the text. A lone LF directly after a CR
    // that ends the previous line is joined to it; the line that now holds the position is returned.
    KRDocumentLine* documentLineSetLineLength(KRDocumentLine* line, uint32_t length);

private:
    bool endsWithLineBreak(const KRDocumentLine* line, uint32_t lineLocation) const;

    KRTextDocument* document_;
    KRDocumentLineTree* documentLineTree_;
};

} // namespace kr
