// Where the snippet manager and the completion list take part in typing. Neither is attached yet: no
// snippet is active and the list holds no result.
#include "editing/KRCodeEditorContentModel.h"

namespace kr {

bool KRCodeEditorContentModel::snippetIsActive() const {
    return false;
}
void KRCodeEditorContentModel::snippetGotoNextTab() {}
void KRCodeEditorContentModel::snippetGotoPreviousTab() {}
void KRCodeEditorContentModel::snippetDidReplace(KRRange, std::u16string_view) {}
void KRCodeEditorContentModel::cancelSnippet() {}
bool KRCodeEditorContentModel::completionHasResult() const {
    return false;
}
void KRCodeEditorContentModel::acceptCompletion() {}
void KRCodeEditorContentModel::cancelCodeCompletion() {}
void KRCodeEditorContentModel::selectionDidChangeForCompletion() {}

} // namespace kr
