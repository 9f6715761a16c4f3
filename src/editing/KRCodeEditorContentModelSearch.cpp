// Search and replace in the content model's text.
#include "editing/KRCodeEditorContentModel.h"

#include "document/KRTextDocument.h"
#include "editing/KRTextSearch.h"
#include "foundation/KRLog.h"
#include "syntax/KRReplaceStringParser.h"

#include <algorithm>
#include <cstdint>

namespace kr {

// Replaces the current results with those for query. Regular expressions and an empty query are
// searched in one go. A plain query finds the first kFirstSearchPiece matches now and only counts
// the rest, leaving a pending search that later calls fill in. It returns the search's success,
// and the repaint is requested after the lock is released.
bool KRCodeEditorContentModel::searchForString(std::u16string_view query, KRSearchOptions options,
                                               KRError& error) {
    bool ok = true;
    {
        std::lock_guard searchLock(searchLock_);
        pendingSearch_.reset();
        auto results = std::make_shared<std::vector<KRCodeEditorSearchResult>>();
        {
            std::lock_guard lock(document_->lock());
            std::u16string_view text = document_->text();
            if (!text.empty()) text.remove_suffix(1); // never the terminator
            if (options.regularExpression || query.empty()) {
                ok = KRTextSearch::search(text, query, options, *results, error);
            } else {
                // The first piece found now; only when it does not reach the end is the rest counted.
                results->reserve(kFirstSearchPiece);
                const uint32_t next =
                    KRTextSearch::searchPlainPiece(text, query, options, 0, kFirstSearchPiece, *results);
                // A pending search is kept only when the first piece is full, text remains and the
                // count finds more.
                if (results->size() == kFirstSearchPiece && next < text.size()) {
                    const size_t total =
                        results->size() + KRTextSearch::countPlain(text, query, options, next);
                    if (total > results->size())
                        pendingSearch_ = PendingSearch{std::u16string(query), options, next, total};
                }
            }
        }
        // No match leaves searchResults_ null rather than pointing to an empty list.
        if (results->empty())
            searchResults_.reset();
        else
            searchResults_ = std::move(results);
    }
    if (observer_) observer_->setNeedsDisplay(KRRedrawRequest::everything());
    return ok;
}

size_t KRCodeEditorContentModel::searchResultCount() const {
    std::lock_guard lock(searchLock_);
    // With a search pending, the count is the total counted up front, not the number found so far.
    if (pendingSearch_) return pendingSearch_->total;
    return searchResults_ ? searchResults_->size() : 0;
}

// Fills pending results until index is covered or nothing is pending; past the end it returns
// nullopt. Example: with 100 found, index 250 asks for 151 more.
std::optional<KRCodeEditorSearchResult> KRCodeEditorContentModel::searchResultAtIndex(size_t index) {
    std::lock_guard lock(searchLock_);
    while ((!searchResults_ || index >= searchResults_->size()) && pendingSearch_)
        (void)fillSearchResultsLocked(index + 1 - (searchResults_ ? searchResults_->size() : 0));
    if (!searchResults_ || index >= searchResults_->size()) return std::nullopt;
    return (*searchResults_)[index];
}

// Adds at least count more results, up to the total, to a pending search; returns whether results
// are still pending, and false when no search was pending.
bool KRCodeEditorContentModel::fillSearchResults(size_t count) {
    bool left;
    {
        std::lock_guard lock(searchLock_);
        if (!pendingSearch_) return false;
        left = fillSearchResultsLocked(count);
    }
    // Outside the lock: drawing threads take it.
    if (observer_) observer_->setNeedsDisplay(KRRedrawRequest::everything());
    return left;
}

// Finds every remaining pending result at once.
void KRCodeEditorContentModel::completeSearchResults() {
    {
        std::lock_guard lock(searchLock_);
        if (!pendingSearch_) return;
        (void)fillSearchResultsLocked(pendingSearch_->total);
    }
    if (observer_) observer_->setNeedsDisplay(KRRedrawRequest::everything());
}

// The caller holds searchLock_. Resumes the plain search at resumeAt for max(count,
// kFirstSearchPiece) results, capped by the total, into a new vector that starts as a copy of the
// current one. It returns whether results are still pending.
bool KRCodeEditorContentModel::fillSearchResultsLocked(size_t count) {
    if (!pendingSearch_) return false;
    PendingSearch& pending = *pendingSearch_;
    const size_t found = searchResults_ ? searchResults_->size() : 0;
    // A new list each time: readers keep theirs.
    const size_t piece = std::min(std::max(count, kFirstSearchPiece), pending.total);
    auto results = std::make_shared<std::vector<KRCodeEditorSearchResult>>();
    results->reserve(std::min(pending.total, found + piece));
    if (searchResults_) results->assign(searchResults_->begin(), searchResults_->end());
    {
        std::lock_guard lock(document_->lock());
        std::u16string_view text = document_->text();
        if (!text.empty()) text.remove_suffix(1);
        pending.resumeAt = KRTextSearch::searchPlainPiece(text, pending.query, pending.options,
                                                          pending.resumeAt, piece, *results);
        // The pending search ends once the counted total is in or the search has reached the text
        // end; searchResultAtIndex's loop stops only on this or once its index is covered.
        if (results->size() >= pending.total || pending.resumeAt >= text.size()) pendingSearch_.reset();
    }
    searchResults_ = results->empty() ? nullptr : std::move(results);
    return pendingSearch_.has_value();
}

// Drops the results and any pending search, and repaints only when there were results on screen.
void KRCodeEditorContentModel::clearSearch() {
    bool hadResults;
    {
        std::lock_guard lock(searchLock_);
        hadResults = searchResults_ != nullptr;
        searchResults_.reset();
        pendingSearch_.reset();
    }
    if (hadResults && observer_) observer_->setNeedsDisplay(KRRedrawRequest::everything());
}

// Completes any pending search, then returns a copy of all results.
std::vector<KRCodeEditorSearchResult> KRCodeEditorContentModel::searchResults() {
    std::lock_guard lock(searchLock_);
    (void)fillSearchResultsLocked(SIZE_MAX);
    return searchResults_ ? *searchResults_ : std::vector<KRCodeEditorSearchResult>();
}

// Returns the current list as it is, without completing a pending search.
std::shared_ptr<const std::vector<KRCodeEditorSearchResult>>
KRCodeEditorContentModel::sharedSearchResults() const {
    std::lock_guard lock(searchLock_);
    return searchResults_;
}

bool KRCodeEditorContentModel::isWholeWordRange(KRRange range, std::u16string_view text) {
    return KRTextSearch::isWholeWordRange(range, text);
}

// With capture groups the template is expanded against the current text at offset 0. The result
// goes through replaceRange like typed text, which also clears the search.
void KRCodeEditorContentModel::replaceSearchResult(const KRCodeEditorSearchResult& result,
                                                   std::u16string_view replacement) {
    std::u16string text(replacement);
    if (result.groups) {
        std::lock_guard lock(document_->lock());
        text = KRReplaceStringParser::replacementStringForResult(*result.groups, document_->text(), 0,
                                                                 replacement);
    }
    replaceRange(result.foundRange, text, true);
}

// Completes the search, then replaces every result while holding searchLock_. Up to
// kReplaceAllBulkThreshold results are replaced one rawReplaceRange each; more are replaced in one
// rebuilt text through applyReplacements.
void KRCodeEditorContentModel::replaceAllWithText(std::u16string_view replacement) {
    std::lock_guard searchLock(searchLock_);
    (void)fillSearchResultsLocked(SIZE_MAX);
    // The edits below drop the list; this holder keeps it.
    const std::shared_ptr<const std::vector<KRCodeEditorSearchResult>> held = searchResults_;
    if (!held) return;
    const std::vector<KRCodeEditorSearchResult>& results = *held;
    replaceAllRunning_ = true;
    // Undoing the whole step repaints once, at its end (this inverse runs last).
    undoStack_->registerUndo([this] {
        if (observer_) observer_->setNeedsDisplay(KRRedrawRequest::everything());
    });

    if (results.size() <= kReplaceAllBulkThreshold) {
        // shift is how far later results have moved because of earlier replacements. Example: a
        // 3-unit match replaced by 5 units moves the next result's location by +2; the same shift
        // is passed to the group expansion.
        int64_t shift = 0;
        for (const KRCodeEditorSearchResult& result : results) {
            std::u16string text(replacement);
            if (result.groups) {
                std::lock_guard lock(document_->lock());
                text = KRReplaceStringParser::replacementStringForResult(
                    *result.groups, document_->text(), static_cast<int32_t>(shift), replacement.data(),
                    static_cast<uint32_t>(replacement.size()));
            }
            KRRange target{static_cast<uint32_t>(result.foundRange.location + shift),
                           result.foundRange.length};
            // Each piece is applied without text-change notices and registers its own undo step.
            rawReplaceRange(target, text, false);
            shift += static_cast<int64_t>(text.size()) - target.length;
        }
    } else {
        replaceAllRunning_ = false;
        // applyReplacements registers one inverse for all pieces instead of one per result.
        std::vector<ReplacementPiece> pieces;
        pieces.reserve(results.size());
        {
            std::lock_guard lock(document_->lock());
            std::u16string_view text = document_->text();
            for (const KRCodeEditorSearchResult& result : results) {
                // Every replacement is built from the unchanged text before any edit, so groups
                // use offset 0.
                if (result.groups) {
                    pieces.push_back({result.foundRange, KRReplaceStringParser::replacementStringForResult(
                                                             *result.groups, text, 0, replacement.data(),
                                                             static_cast<uint32_t>(replacement.size()))});
                } else {
                    pieces.push_back({result.foundRange, std::u16string(replacement)});
                }
            }
        }
        (void)applyReplacements(std::move(pieces), false);
    }
    replaceAllRunning_ = false;
    if (observer_) observer_->setNeedsDisplay(KRRedrawRequest::everything());
}

// Applies pieces, in order and apart, to the whole text at once. It checks them all first, builds
// the new text, swaps it in as one document change and registers one inverse. It returns false and
// changes nothing when a piece is out of order, overlaps the previous one or reaches the last
// unit.
bool KRCodeEditorContentModel::applyReplacements(std::vector<ReplacementPiece> pieces, bool caretBehind) {
    cancelBackgroundHighlighting();
    clearSearch();
    std::u16string result;
    std::vector<ReplacementPiece> inverse;
    {
        std::lock_guard lock(document_->lock());
        std::u16string_view text = document_->text();
        // In order, apart, and never the terminator; a step that does not fit this text changes nothing.
        uint32_t position = 0;
        for (const ReplacementPiece& piece : pieces) {
            if (piece.range.location < position || piece.range.end() + 1 > text.size()) {
                KRLog("replacement of {%u, %u} does not fit a text of %zu units: ignored",
                      piece.range.location, piece.range.length, text.size());
                return false;
            }
            position = piece.range.end();
        }
        if (observer_) observer_->textWillChange();
        result.reserve(text.size() + text.size() / 8);
        inverse.reserve(pieces.size());
        position = 0;
        for (ReplacementPiece& piece : pieces) {
            result.append(text.substr(position, piece.range.location - position));
            const auto at = static_cast<uint32_t>(result.size());
            // Inverse ranges are in the new text's coordinates. Example: "aXbXc" with {1,1} and
            // {3,1} each becoming "YY" gives inverses {1,2}→"X" and {4,2}→"X".
            inverse.push_back({{at, static_cast<uint32_t>(piece.text.size())},
                               std::u16string(text.substr(piece.range.location, piece.range.length))});
            result.append(piece.text);
            position = piece.range.end();
        }
        result.append(text.substr(position));
    }
    modified_ = true;
    // One change of the document: the line tree, height tree and highlighter rebuild once.
    replaceDocumentRange({0, document_->textLength()}, result);
    result = std::u16string();
    // With no pieces the caret position is 0.
    const uint32_t caret = inverse.empty() ? 0 : inverse.back().range.end();
    // The inverse keeps only the replaced pieces, not the whole text.
    undoStack_->registerUndo(
        [this, inverse = std::move(inverse)]() mutable { undoReplacements(std::move(inverse)); });
    undoStack_->setActionName("undo.replaceText");
    // A replace-all leaves the selection where it was; undo and redo put the caret behind the last piece.
    setSelectedRange(caretBehind ? KRRange{caret, 0} : clampedSelection(selectedRange_), true, true);
    if (observer_) observer_->textDidChange();
    return true;
}

// Undo and redo of a bulk replacement; applyReplacements registers the opposite step itself, so
// steps alternate. A step that no longer fits leaves the text and the caret unchanged.
void KRCodeEditorContentModel::undoReplacements(std::vector<ReplacementPiece> pieces) {
    forgetTypedKeys();
    cancelSnippet();
    if (!applyReplacements(std::move(pieces), true)) return;
    if (observer_) {
        observer_->stopCaretBlinking();
        observer_->setNeedsLayout();
    }
}

} // namespace kr
