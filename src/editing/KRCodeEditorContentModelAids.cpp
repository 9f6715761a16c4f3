// Where the snippet manager and the completion list take part in typing.
#include "editing/KRCodeEditorCompletionState.h"
#include "editing/KRCodeEditorContentModel.h"
#include "editing/KRCodeEditorSnippetManager.h"

namespace kr {

// Forwards the content model's snippet and completion calls to the two helpers it holds: tab
// moves, replacement notices and cancel go to snippetManager_, while the result check, accept,
// clear, scheduled request and selection notice go to codeCompletion_. No method keeps state of
// its own. completionStateDidChange works the other way and passes a completion change on to the
// observer.
bool KRCodeEditorContentModel::snippetIsActive() const {
    return snippetManager_->isActive();
}
void KRCodeEditorContentModel::snippetGotoNextTab() {
    snippetManager_->gotoNextTab();
}
void KRCodeEditorContentModel::snippetGotoPreviousTab() {
    snippetManager_->gotoPreviousTab();
}
void KRCodeEditorContentModel::snippetDidReplace(KRRange range, std::u16string_view text) {
    snippetManager_->replaceRangeWithText(range, text);
}
void KRCodeEditorContentModel::cancelSnippet() {
    snippetManager_->cancelSnippet();
}
bool KRCodeEditorContentModel::completionHasResult() const {
    return codeCompletion_->hasResult();
}
void KRCodeEditorContentModel::acceptCompletion() {
    codeCompletion_->acceptCompletion();
}
void KRCodeEditorContentModel::cancelCodeCompletion() {
    codeCompletion_->clear();
}
void KRCodeEditorContentModel::scheduleCodeCompletion() {
    codeCompletion_->scheduleRequest();
}
void KRCodeEditorContentModel::selectionDidChangeForCompletion() {
    codeCompletion_->selectionDidChange();
}
void KRCodeEditorContentModel::completionStateDidChange() {
    // Without an observer the change goes nowhere; nothing is queued for later.
    if (observer_) observer_->completionDidChange();
}

} // namespace kr
