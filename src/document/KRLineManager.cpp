#include "document/KRLineManager.h"

#include "document/KRDocumentLineTree.h"
#include "document/KRLineBreak.h"
#include "document/KRTextDocument.h"
#include "foundation/KRAssert.h"
#include "foundation/KRNotificationCenter.h"

namespace kr {

namespace {
KRNotificationCenter& center() {
    return KRNotificationCenter::defaultCenter();
}
} // namespace

KRLineManager::KRLineManager(KRTextDocument* document, KRDocumentLineTree* documentLineTree)
    : document_(document), documentLineTree_(documentLineTree) {
    rebuild();
}

void KRLineManager::rebuild() {
    // The old lines go first, so that the new ones reuse their memory instead of doubling the peak.
    documentLineTree_->removeAllLines();
    std::u16string_view text = document_->completeText().contiguous();
    // One scan makes the lines in text order, next to each other in memory; the balanced tree is built from
    // them once their count is known.
    KRDocumentLineChain lines;
    uint32_t start = 0;
    KRForEachLineBreak(text, [&](KRLineBreakStep step) {
        lines.append(KRDocumentLine::make(step.end - start, KRDelimiterLength(text, step)));
        start = step.end;
    });
    documentLineTree_->rebuildTreeWithLines(lines);
    center().post(KRTextDocumentDidRebuildDocumentNotification, document_);
}

void KRLineManager::removeLine(KRDocumentLine* line) {
    if (center().hasObservers(KRTextDocumentWillRemoveLineNotification, document_)) {
        center().post(KRTextDocumentWillRemoveLineNotification, document_,
                      {{std::string(KRTextDocumentLineUserInfoKey), KRDocumentLineRef(line)}});
    }
    uint32_t lineNumber = line->lineNumber();
    documentLineTree_->removeLine(line);
    if (center().hasObservers(KRTextDocumentDidRemoveLineNotification, document_)) {
        center().post(KRTextDocumentDidRemoveLineNotification, document_,
                      {{std::string(KRTextDocumentLineNumberUserInfoKey), lineNumber}});
    }
}

KRDocumentLineRef KRLineManager::lineInsertedAfter(KRDocumentLine* line, uint32_t length) {
    KRDocumentLineRef inserted = documentLineTree_->lineInsertedAfter(line, length);
    if (center().hasObservers(KRTextDocumentDidInsertLineNotification, document_)) {
        center().post(KRTextDocumentDidInsertLineNotification, document_,
                      {{std::string(KRTextDocumentLineUserInfoKey), inserted}});
    }
    return inserted;
}

KRDocumentLine* KRLineManager::documentLineSetLineLength(KRDocumentLine* line, uint32_t length) {
    if (center().hasObservers(KRTextDocumentWillChangeLineLengthNotification, document_)) {
        center().post(KRTextDocumentWillChangeLineLengthNotification, document_,
                      {{std::string(KRTextDocumentLineUserInfoKey), KRDocumentLineRef(line)},
                       {std::string(KRTextDocumentLineLengthUserInfoKey), length}});
    }
    documentLineTree_->setTotalLength(line, length);

    uint8_t delimiter = 0;
    if (length > 0) {
        const KRTextStorage& text = document_->completeText();
        const uint32_t location = line->location();
        KR_ASSERT(location + length <= text.length(), "lineLocation + length <= [document textLength]");
        const char16_t last = text.at(location + length - 1);
        if (last == u'\n') {
            if (length > 1 && text.at(location + length - 2) == u'\r') {
                delimiter = 2;
            } else if (length == 1 && location > 0 && text.at(location - 1) == u'\r') {
                // Only the LF half of a CR LF pair: it belongs to the line that ends with the CR.
                KRDocumentLineRef previous = line->previousLine();
                KR_ASSERT(previous != nullptr, "previousLine != nil");
                removeLine(line);
                return documentLineSetLineLength(previous.get(), previous->totalLength + 1);
            } else {
                delimiter = 1;
            }
        } else if (last == u'\r') {
            delimiter = 1;
        }
    }
    line->setDelimiterLength(delimiter);
    return line;
}

bool KRLineManager::endsWithLineBreak(const KRDocumentLine* line, uint32_t lineLocation) const {
    if (line->delimiterLength() > 0) return true;
    if (line->totalLength == 0) return false;
    return KRIsLineBreakCharacter(document_->completeText().at(lineLocation + line->totalLength - 1));
}

void KRLineManager::removeRange(KRRange range) {
    uint32_t location = range.location;
    uint32_t remaining = range.length;
    if (remaining == 0) return;

    KRDocumentLineRef lineRef = documentLineTree_->documentLineFromLocation(location);
    KR_ASSERT(lineRef != nullptr, "line != nil");
    KRDocumentLine* line = lineRef.get();
    const uint32_t lineLocation = line->location();
    const uint32_t lineEnd = lineLocation + line->totalLength;
    KR_ASSERT(location < lineEnd, "location < lineLocation + line.totalLength");

    if (location > lineLocation + line->length()) {
        // The range starts between the CR and the LF of this line's delimiter.
        KR_ASSERT(line->delimiterLength() == 2, "line.delimiterLength == 2");
        documentLineSetLineLength(line, line->totalLength - 1);
        if (remaining > 1) {
            removeRange({location, remaining - 1});
        } else if (location < document_->completeText().length() &&
                   document_->completeText().at(location) == u'\n') {
            // Only the LF went, and the next line is a lone LF: it now follows the CR and joins it.
            documentLineSetLineLength(line->nextLine().get(), 1);
        }
        return;
    }

    if (location + remaining < lineEnd) {
        documentLineSetLineLength(line, line->totalLength - remaining);
        return;
    }

    KRDocumentLineRef endLine = documentLineTree_->documentLineFromLocation(location + remaining);
    KRDocumentLine* result;
    if (endLine.get() == line) {
        result = documentLineSetLineLength(line, line->totalLength - remaining);
    } else {
        const uint32_t endLineEnd = endLine->location() + endLine->totalLength;
        while (true) {
            KRDocumentLineRef next = line->nextLine();
            const bool isEndLine = next == endLine;
            removeLine(next.get());
            if (isEndLine) break;
        }
        result = documentLineSetLineLength(line, endLineEnd - remaining - lineLocation);
    }
    // Everything from a line's start to the end of the text went: no empty line may stay behind.
    if (result->totalLength == 0) removeLine(result);
}

void KRLineManager::insertText(std::u16string_view text, uint32_t location) {
    const uint32_t length = static_cast<uint32_t>(text.size());
    if (length == 0) return;

    KRDocumentLineRef lineRef = documentLineTree_->documentLineFromLocation(location);
    KR_ASSERT(lineRef != nullptr, "line != nil");
    KRDocumentLine* line = lineRef.get();
    uint32_t lineLocation = line->location();
    KR_ASSERT(location <= lineLocation + line->totalLength, "location <= lineLocation + line.totalLength");

    const bool atEndOfText = location == documentLineTree_->root()->nodeTotalLength;
    if (atEndOfText && location == lineLocation + line->totalLength &&
        endsWithLineBreak(line, lineLocation)) {
        // After the final line break: the text starts a line of its own.
        lineRef = lineInsertedAfter(line, 0);
        line = lineRef.get();
    } else if (location > lineLocation + line->length()) {
        // Between the CR and the LF: the CR stays, the LF becomes a line that the text is put before.
        KR_ASSERT(line->delimiterLength() == 2, "line.delimiterLength == 2");
        documentLineSetLineLength(line, line->totalLength - 1);
        KRDocumentLineRef lineFeed = lineInsertedAfter(line, 1);
        line = documentLineSetLineLength(lineFeed.get(), 1);
    }

    for (uint32_t start = 0; start < length;) {
        KRLineBreakStep step = KRNextLineBreak(text, start);
        if (step.contentsEnd == step.end) {
            documentLineSetLineLength(line, line->totalLength + step.contentsEnd - start);
            return;
        }
        lineLocation = line->location();
        const uint32_t oldLineEnd = lineLocation + line->totalLength;
        line = documentLineSetLineLength(line, location + step.end - lineLocation);
        if (oldLineEnd != location + start) {
            // The rest of the old line moves to a line of its own after the break.
            const uint32_t rest = oldLineEnd - (location + start);
            KRDocumentLineRef restLine = lineInsertedAfter(line, rest);
            line = documentLineSetLineLength(restLine.get(), rest);
        } else if (step.end < length) {
            // Nothing followed the insertion point (the end of the text), but more text follows the break.
            lineRef = lineInsertedAfter(line, 0);
            line = lineRef.get();
        }
        start = step.end;
    }
}

} // namespace kr
