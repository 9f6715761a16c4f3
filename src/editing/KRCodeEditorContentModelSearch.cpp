// Search and replace in the content model's text.
#include "editing/KRCodeEditorContentModel.h"

#include "document/KRTextDocument.h"
#include "editing/KRTextSearch.h"
#include "syntax/KRReplaceStringParser.h"

namespace kr {

bool KRCodeEditorContentModel::searchForString(std::u16string_view query, KRSearchOptions options,
                                               KRError& error) {
    bool ok;
    {
        std::lock_guard searchLock(searchLock_);
        std::lock_guard lock(document_->lock());
        std::u16string_view text = document_->text();
        if (!text.empty()) text.remove_suffix(1); // never the terminator
        ok = KRTextSearch::search(text, query, options, searchResults_, error);
    }
    if (observer_) observer_->setNeedsDisplay(KRRedrawRequest::everything());
    return ok;
}

void KRCodeEditorContentModel::clearSearch() {
    bool hadResults;
    {
        std::lock_guard lock(searchLock_);
        hadResults = !searchResults_.empty();
        searchResults_.clear();
    }
    if (hadResults && observer_) observer_->setNeedsDisplay(KRRedrawRequest::everything());
}

std::vector<KRCodeEditorSearchResult> KRCodeEditorContentModel::searchResults() const {
    std::lock_guard lock(searchLock_);
    return searchResults_;
}

bool KRCodeEditorContentModel::isWholeWordRange(KRRange range, std::u16string_view text) {
    return KRTextSearch::isWholeWordRange(range, text);
}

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

void KRCodeEditorContentModel::replaceAllWithText(std::u16string_view replacement) {
    std::lock_guard searchLock(searchLock_);
    const std::vector<KRCodeEditorSearchResult> results = searchResults_;
    if (results.empty()) return;
    replaceAllRunning_ = true;
    // Undoing the whole step repaints once, at its end (this inverse runs last).
    undoStack_->registerUndo([this] {
        if (observer_) observer_->setNeedsDisplay(KRRedrawRequest::everything());
    });

    if (results.size() <= kReplaceAllBulkThreshold) {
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
            rawReplaceRange(target, text, false);
            shift += static_cast<int64_t>(text.size()) - target.length;
        }
    } else {
        replaceAllRunning_ = false;
        // One document change: the new text is put together here and replaces the old at once.
        std::u16string replaced;
        {
            std::lock_guard lock(document_->lock());
            std::u16string_view text = document_->text();
            replaced.reserve(text.size());
            uint32_t position = 0;
            for (const KRCodeEditorSearchResult& result : results) {
                replaced.append(text.substr(position, result.foundRange.location - position));
                if (result.groups) {
                    replaced += KRReplaceStringParser::replacementStringForResult(
                        *result.groups, text, 0, replacement.data(),
                        static_cast<uint32_t>(replacement.size()));
                } else {
                    replaced.append(replacement);
                }
                position = result.foundRange.end();
            }
            replaced.append(text.substr(position));
        }
        replaceWholeText(replaced);
    }
    replaceAllRunning_ = false;
    if (observer_) observer_->setNeedsDisplay(KRRedrawRequest::everything());
}

void KRCodeEditorContentModel::replaceWholeText(std::u16string_view text) {
    cancelBackgroundHighlighting();
    clearSearch();
    if (observer_) observer_->textWillChange();
    modified_ = true;
    const uint32_t length = document_->textLength();
    std::u16string old = document_->substringWithRange({0, length});
    replaceDocumentRange({0, length}, text);
    registerUndoForReplacement({0, static_cast<uint32_t>(text.size())}, old, replaceAllRunning_);
    undoStack_->setActionName("undo.replaceText");
    KRRange selection = selectedRange_;
    if (selection.location == 0) selection = {static_cast<uint32_t>(text.size()), 0};
    setSelectedRange(selection, true, true);
    if (observer_) observer_->textDidChange();
}

} // namespace kr
