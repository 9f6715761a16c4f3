/*
 * Holds the code-completion list for the caret. scheduleRequest arms a delayed call to runRequest,
 * which finds the scope just before the caret and asks the completion collection for entries
 * matching the current line up to the caret. The result, the selected entry and the caret it was
 * made for are kept together. Moving the selection away from that caret clears them, and each
 * change is reported through completionStateDidChange. Accepting removes the partial word already
 * typed and inserts the entry either as a snippet or as plain text, with selection changes ignored
 * in the meantime.
 */
#include "editing/KRCodeEditorCompletionState.h"

#include "aids/KRCodeCompletionCollection.h"
#include "document/KRTextDocument.h"
#include "editing/KRCodeEditorContentModel.h"
#include "editing/KRCodeEditorSnippetManager.h"
#include "editing/KRDelayedCallScheduler.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRScopeTreeNode.h"

namespace kr {

KRCodeEditorCompletionState::KRCodeEditorCompletionState(KRCodeEditorContentModel& codeEditorContentView,
                                                         KRCodeEditorSnippetManager& snippets,
                                                         KRDelayedCallScheduler& scheduler,
                                                         KRCodeCompletionCollection* collection)
    : codeEditorContentView_(codeEditorContentView), snippets_(snippets), collection_(collection),
      requestCall_(scheduler.makeDelayedCall([this] { runRequest(); })) {}

KRCodeEditorCompletionState::~KRCodeEditorCompletionState() = default;

void KRCodeEditorCompletionState::scheduleRequest() {
    requestCall_->schedule(std::chrono::milliseconds(requestDelayMilliseconds));
}

void KRCodeEditorCompletionState::cancelRequest() {
    requestCall_->cancel();
}

void KRCodeEditorCompletionState::clear() {
    cancelRequest();
    // When no list is showing, only the pending request is dropped and no change is reported.
    if (!result_) return;
    result_.reset();
    selectedIndex_.reset();
    notify();
}

void KRCodeEditorCompletionState::runRequest() {
    const KRRange selection = codeEditorContentView_.selectedRange();
    KRDocumentHighlighter* highlighter = codeEditorContentView_.highlighter();
    std::optional<KRCodeCompletionResult> found;
    // Completion needs an empty selection after at least one character, completion turned on, and
    // a highlighter. Otherwise found stays empty, and any list being shown is cleared below.
    if (codeEditorContentView_.codeCompletionEnabled() && selection.length == 0 && selection.location > 0 &&
        highlighter) {
        KRTextDocument& document = codeEditorContentView_.document();
        std::lock_guard lock(document.lock());
        KRDocumentLineRef line = document.documentLineFromLocation(selection.location);
        // Without a line, start falls back to the caret, and the check below then skips the
        // look-up.
        const uint32_t start = line ? line->location() : selection.location;
        if (line && selection.location > start) {
            // The whole line, without its delimiter, is passed along with the caret's offset
            // within it. A caret at 14 on a line starting at 10 gives offset 4.
            const std::u16string text = document.substringWithRange({start, line->length()});
            // The scope is taken at the character before the caret, which is the one being typed.
            if (KRScopeTreeNode* node = highlighter->scopeTreeNodeAtLocation(selection.location - 1)) {
                KRCodeCompletionCollection& collection =
                    collection_ ? *collection_ : KRCodeCompletionCollection::sharedCodeCompletionCollection();
                const auto contexts = collection.completionContextsForScope(node->scope());
                found = collection.completionResultWithCompletionContexts(contexts, text,
                                                                          selection.location - start);
            }
        }
    }
    // No list before and none now means there is nothing to report. Otherwise even an empty result
    // replaces the old one, which hides the list.
    if (!found && !result_) return;
    result_ = std::move(found);
    selectedIndex_.reset();
    resultCaret_ = selection.location;
    notify();
}

bool KRCodeEditorCompletionState::selectNextCompletion() {
    if (!result_ || result_->codeCompletionEntries.empty()) return false;
    const size_t count = result_->codeCompletionEntries.size();
    // Selection stops at the last entry rather than wrapping. With nothing selected, the first
    // entry is chosen.
    if (selectedIndex_ && *selectedIndex_ + 1 >= count) return false;
    selectedIndex_ = selectedIndex_ ? *selectedIndex_ + 1 : 0;
    notify();
    return true;
}

bool KRCodeEditorCompletionState::selectPreviousCompletion() {
    if (!result_ || result_->codeCompletionEntries.empty()) return false;
    if (selectedIndex_ && *selectedIndex_ == 0) return false;
    // With nothing selected, moving up picks the last entry, e.g. index 4 of 5.
    selectedIndex_ = selectedIndex_ ? *selectedIndex_ - 1 : result_->codeCompletionEntries.size() - 1;
    notify();
    return true;
}

void KRCodeEditorCompletionState::acceptCompletion() {
    if (!result_ || result_->codeCompletionEntries.empty()) return;
    // If nothing is selected, the first entry is accepted.
    acceptCompletionAtIndex(selectedIndex_.value_or(0));
}

void KRCodeEditorCompletionState::acceptCompletionAtIndex(size_t index) {
    if (!result_ || index >= result_->codeCompletionEntries.size()) return;
    // The result goes before the text changes; the candidate's entry stays alive through the set.
    const KRCodeCompletionResult accepted = std::move(*result_);
    const KRCodeCompletionCandidate& candidate = accepted.codeCompletionEntries[index];
    result_.reset();
    selectedIndex_.reset();
    cancelRequest();
    notify();

    // While this is set, selectionDidChange ignores the caret moves that the edits below cause.
    accepting_ = true;
    const KRRange caret = codeEditorContentView_.selectedRange();
    const auto partial = static_cast<uint32_t>(candidate.partialString.size());
    // Deletes the partial word already typed before the caret, so the entry's full string takes
    // its place. With partial "pri" and the caret at 20, units 17..19 go. This only happens for an
    // empty selection with at least that many units before it.
    if (partial > 0 && caret.length == 0 && caret.location >= partial)
        codeEditorContentView_.replaceRange(KRRange{caret.location - partial, partial}, u"", true);
    const KRCodeCompletionEntry& entry = *candidate.entry;
    if (!entry.append.empty() || !entry.replace.empty()) {
        // The snippet can refer to the completed word as COMPLETION. With a non-empty append, the
        // word followed by append is inserted; with an empty append, replace alone is inserted.
        snippets_.variables()["COMPLETION"] = entry.string;
        snippets_.insertSnippet(entry.append.empty() ? entry.replace : entry.string + entry.append);
    } else {
        codeEditorContentView_.insertText(entry.string, true);
        // Accepting is not typing: no new list for the word just completed.
        cancelRequest();
    }
    accepting_ = false;
}

void KRCodeEditorCompletionState::selectionDidChange() {
    if (accepting_) return;
    const KRRange selection = codeEditorContentView_.selectedRange();
    // Any non-empty selection, or a caret anywhere other than where the list was made, retires the
    // list.
    if (result_ && (selection.length > 0 || selection.location != resultCaret_)) clear();
}

void KRCodeEditorCompletionState::notify() {
    // Every change to the result, the selection or the request outcome is reported through this
    // one call.
    codeEditorContentView_.completionStateDidChange();
}

} // namespace kr
