#pragma once

#include "aids/KRCodeCompletionResult.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace kr {

class KRCodeCompletionCollection;
class KRCodeEditorContentModel;
class KRCodeEditorSnippetManager;
class KRDelayedCall;
class KRDelayedCallScheduler;

// The completion list of one editor as data: when to ask, the candidates for the caret, which one is
// selected, and what accepting one does to the text. The view shows result() when the observer hears
// completionDidChange. Main thread only.
class KRCodeEditorCompletionState {
public:
    // The pause after typing before candidates are looked for.
    static constexpr int requestDelayMilliseconds = 150;

    // collection none: the shared collection, loaded on first use.
    KRCodeEditorCompletionState(KRCodeEditorContentModel& codeEditorContentView,
                                KRCodeEditorSnippetManager& snippets, KRDelayedCallScheduler& scheduler,
                                KRCodeCompletionCollection* collection = nullptr);
    ~KRCodeEditorCompletionState();

    // A request after the pause, replacing a pending one.
    void scheduleRequest();
    void cancelRequest();
    // Looks for candidates now: only with completion enabled, a caret (no selection) that is not at the
    // start of its line, and the character before it highlighted. No candidates hide the list.
    void runRequest();
    // Hides the list.
    void clear();

    bool hasResult() const { return result_.has_value(); }
    const std::optional<KRCodeCompletionResult>& result() const { return result_; }
    std::optional<size_t> selectedIndex() const { return selectedIndex_; }
    // The first row when none is selected, else the next; false when the last was selected already.
    bool selectNextCompletion();
    // The last row when none is selected, else the previous; false when the first was selected already.
    bool selectPreviousCompletion();
    // The selected row, or the first; nothing without a list.
    void acceptCompletion();
    // Removes the partial word, then inserts the entry: its text followed by its append as a snippet, its
    // replace as a snippet, or its text as typed.
    void acceptCompletionAtIndex(size_t index);
    // The caret moved: a list computed for another place goes.
    void selectionDidChange();

private:
    void notify();

    KRCodeEditorContentModel& codeEditorContentView_;
    KRCodeEditorSnippetManager& snippets_;
    KRCodeCompletionCollection* collection_;
    std::unique_ptr<KRDelayedCall> requestCall_;
    std::optional<KRCodeCompletionResult> result_;
    std::optional<size_t> selectedIndex_;
    uint32_t resultCaret_ = 0; // where the caret stood when the result was computed
    bool accepting_ = false;
};

} // namespace kr
