#pragma once

#include "document/KRLineIndex.h"
#include "document/KRRange.h"
#include "editing/KRAbbreviationService.h"
#include "editing/KRClipboard.h"
#include "editing/KRCodeEditorChange.h"
#include "editing/KRCodeEditorContentModelObserver.h"
#include "editing/KRCodeEditorGeometry.h"
#include "editing/KRCodeEditorSearchResult.h"
#include "editing/KRCodeEditorTextRange.h"
#include "editing/KRDelayedCallScheduler.h"
#include "editing/KRLineLayoutService.h"
#include "editing/KRSearchOptions.h"
#include "editing/KRUndoStack.h"
#include "foundation/KRError.h"
#include "foundation/KRNotificationCenter.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

class KRBackgroundHighlighter;
class KRCodeCompletionCollection;
class KRCodeEditorChangeTracker;
class KRCodeEditorCompletionState;
class KRCodeEditorSnippetManager;
class KRDocumentHighlighter;
class KRHeightTree;
class KRHighlightReport;
class KRSyntaxDefinitionCollection;
class KRSyntaxNode;
class KRSyntaxTheme;
class KRTextDocument;

// The services the platform gives the editor core. All must outlive the model; abbreviations may be
// none (no service: every edit is allowed).
struct KRCodeEditorServices {
    const KRLineLayoutService& layout;
    KRDelayedCallScheduler& scheduler;
    KRClipboard& clipboard;
    KRAbbreviationService* abbreviations = nullptr;
    KRSyntaxDefinitionCollection* collection = nullptr; // none: the shared collection
    KRCodeCompletionCollection* completions = nullptr;  // none: the shared completion definitions
};

// The actions of the edit menu whose availability the model decides.
enum class KREditAction : uint8_t { copy, cut, paste, selectAll, select, shiftLeft, shiftRight };

// The caret's place for the status display: 1-based line, column with tabs expanded, offset in the line.
struct KRCaretPosition {
    KRLineNumber line;
    uint32_t column = 0;
    uint32_t offset = 0;

    bool operator==(const KRCaretPosition&) const = default;
};

struct KRTextCounts {
    uint32_t lines = 0;
    uint32_t words = 0;
    uint32_t characters = 0;

    bool operator==(const KRTextCounts&) const = default;
};

// The toolkit-free half of the editor view: everything the view does to its text without drawing. It owns
// the document (always the user's text plus one terminating line feed), its height tree and highlighter,
// the undo stack, the selection and marked text, the change bookkeeping, the search results and the
// geometry. The Qt editor view translates events into these calls and draws what the observer is told.
//
// Offsets are UTF-16 units of the document (KRRange's unit); textLength() counts the terminator, so the
// largest caret position is textLength() - 1. The selection never leaves [0, textLength() - 1], never
// covers the terminator, and never splits a surrogate pair or a CR LF. Main thread only, except the
// geometry's look-ups and searchResults(), which drawing threads may call.
class KRCodeEditorContentModel {
public:
    KRCodeEditorContentModel(KRCodeEditorServices services, std::shared_ptr<KRSyntaxTheme> theme);
    ~KRCodeEditorContentModel();
    KRCodeEditorContentModel(const KRCodeEditorContentModel&) = delete;
    KRCodeEditorContentModel& operator=(const KRCodeEditorContentModel&) = delete;

    void setObserver(KRCodeEditorContentModelObserver* observer) { observer_ = observer; }

    // --- Text and grammar ---
    // Stores a new text without undo (all steps are dropped); the selection is clamped, not reset.
    void setText(std::u16string_view text);
    // The user's text, without the terminator.
    std::u16string text() const;
    // Opens a text: drops undo, search and marked text, sets the grammar (none: plain text) and puts the
    // caret at 0.
    void loadString(std::u16string_view text, KRSyntaxNode* syntaxNode);
    // As loadString, keeping text's own buffer as the document's storage: a file's text is not copied on
    // its way in. Spare capacity (KRTextStorage::capacityFor) saves a copy at the first edit.
    void adoptString(std::u16string&& text, KRSyntaxNode* syntaxNode);
    void setSyntaxNode(KRSyntaxNode* syntaxNode);
    KRSyntaxNode* syntaxNode() const;
    void setTheme(std::shared_ptr<KRSyntaxTheme> theme);
    const std::shared_ptr<KRSyntaxTheme>& theme() const { return theme_; }
    // The length of the stored text, terminator included.
    uint32_t textLength() const;
    // The text of the range intersected with the user's text.
    std::u16string textInRange(KRRange range) const;

    KRTextDocument& document() { return *document_; }
    KRHeightTree& heightTree() { return *heightTree_; }
    KRDocumentHighlighter* highlighter() { return highlighter_.get(); }
    KRCodeEditorGeometry& geometry() { return *geometry_; }
    KRUndoStack& undoStack() { return *undoStack_; }

    // --- Editing ---
    // The main edit, with the typing rules (a lone Tab, Return's indentation, soft tabs, a trailing
    // backspace control character). notify tells the text-input observer.
    void replaceRange(std::optional<KRRange> range, std::u16string_view text, bool notify = false);
    // Replaces the marked text (then unmarks) or the selection.
    void insertText(std::u16string_view text, bool notify = false);
    // A plain replacement with undo, without typing rules; the selection stays.
    void rawReplaceRange(KRRange range, std::u16string_view text, bool notify);
    void deleteBackward();
    void deleteForward(bool notify = false);
    void untab();
    void shiftRight();
    void shiftLeft();
    std::u16string indentString() const;
    // The tabs and blanks that begin the line holding offset, up to offset; none when empty.
    std::optional<std::u16string> lineIndentFromLocation(uint32_t offset) const;
    // Display width in cells of text starting at column, tabs expanded.
    uint32_t lengthWithExpandedTabs(std::u16string_view text, uint32_t column) const;
    static std::u16string convertStringToUnixLineEndings(std::u16string_view text);

    void copy();
    void cut();
    void paste();
    bool canPerformAction(KREditAction action, bool keyboardShowing) const;

    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;

    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    unsigned tabWidth() const;
    void setTabWidth(unsigned width);
    bool softTabs() const { return softTabs_; }
    void setSoftTabs(bool softTabs) { softTabs_ = softTabs; }
    bool codeCompletionEnabled() const { return codeCompletionEnabled_; }
    void setCodeCompletionEnabled(bool enabled) { codeCompletionEnabled_ = enabled; }
    void setTextExpanderEnabled(bool enabled) { textExpanderEnabled_ = enabled; }

    // --- Selection and navigation ---
    KRRange selectedRange() const { return selectedRange_; }
    // Clamped into the user's text and widened off split surrogate pairs and CR LF pairs.
    void setSelectedRange(KRRange range, bool animated = true, bool notify = true);
    bool startOfSelectionChanged() const { return startOfSelectionChanged_; }
    bool showingEditMenu() const { return showingEditMenu_; }
    void setShowingEditMenu(bool showing) { showingEditMenu_ = showing; }
    // The end of the selection that last moved.
    uint32_t activeEnd() const;
    void gotoLineStart();
    void gotoLineEnd();
    void moveCursor(KRTextDirection direction, KRTextGranularity granularity);
    std::optional<KRRange> rangeForWordAtIndex(uint32_t offset) const;
    void doSelect();
    void doSelectAll();
    KRCaretPosition currentPosition() const;
    KRTextCounts counts() const;

    // --- Text input (positions and ranges as data; the view maps Qt's input method onto them) ---
    bool hasText() const;
    KRCodeEditorTextRange selectedTextRange() const { return {selectedRange_}; }
    // The keyboard set it itself: the observer is not told.
    void setSelectedTextRange(KRCodeEditorTextRange range);
    std::optional<KRCodeEditorTextRange> markedTextRange() const;
    std::optional<KRRange> markedRange() const { return markedRange_; }
    // selectedRange lies inside text; none puts the caret at the marked text's start.
    void setMarkedText(std::u16string_view text, std::optional<KRRange> selectedRange);
    void unmarkText();
    KRCodeEditorTextPosition beginningOfDocument() const { return {0}; }
    KRCodeEditorTextPosition endOfDocument() const;
    KRCodeEditorTextRange textRangeFromPosition(KRCodeEditorTextPosition from,
                                                KRCodeEditorTextPosition to) const;
    std::optional<KRCodeEditorTextPosition> positionFromPosition(KRCodeEditorTextPosition position,
                                                                 int32_t offset) const;
    std::optional<KRCodeEditorTextPosition> positionFromPosition(KRCodeEditorTextPosition position,
                                                                 KRTextDirection direction, int32_t offset);
    int32_t offsetFromPosition(KRCodeEditorTextPosition from, KRCodeEditorTextPosition to) const;
    // The composed character (a base with its marks, a surrogate pair, CR LF) that holds offset.
    KRRange composedCharacterRangeAtIndex(uint32_t offset) const;
    // Tokenizer: the enclosing range at a granularity, boundaries, and the position at the next boundary.
    std::optional<KRCodeEditorTextRange> rangeEnclosingPosition(KRCodeEditorTextPosition position,
                                                                KRTextGranularity granularity,
                                                                KRTextDirection direction);
    std::optional<KRCodeEditorTextPosition> positionFromPositionToBoundary(KRCodeEditorTextPosition position,
                                                                           KRTextGranularity granularity,
                                                                           KRTextDirection direction);

    // --- Search and replace ---
    // Replaces the results. A regular expression that does not compile leaves no results, answers false
    // and fills error; nothing else changes.
    [[nodiscard]] bool searchForString(std::u16string_view query, KRSearchOptions options, KRError& error);
    void clearSearch();
    // A search without a regular expression counts its results at once but finds only the first
    // kFirstSearchPiece of them; the rest are found when asked for (by index, or in pieces while the
    // search screen idles), so a keystroke that finds hundreds of thousands costs little more than one
    // that finds a few. A regular expression finds all at once.
    static constexpr size_t kFirstSearchPiece = 512;
    size_t searchResultCount() const;
    // Result index, finding it first when it is not yet found; none past the count.
    std::optional<KRCodeEditorSearchResult> searchResultAtIndex(size_t index);
    // Finds at least count more results, if any are left; answers whether some are still left.
    bool fillSearchResults(size_t count);
    void completeSearchResults();
    // All results (found first), as a copy.
    std::vector<KRCodeEditorSearchResult> searchResults();
    // The results found so far, in order, without copying them: a search replaces the list, never changes
    // it in place, so the list answered stays as it was while the holder reads it (drawing threads).
    std::shared_ptr<const std::vector<KRCodeEditorSearchResult>> sharedSearchResults() const;
    static bool isWholeWordRange(KRRange range, std::u16string_view text);
    // The template's groups ($1, \U…) refer to a regular-expression result's groups.
    void replaceSearchResult(const KRCodeEditorSearchResult& result, std::u16string_view replacement);
    // All results, as one undo step and (from 16 results on) one document change.
    void replaceAllWithText(std::u16string_view replacement);
    // 0-based line of an offset; 0 at or past the end of the text.
    KRLineIndex physicalLineNumberForLocation(uint32_t offset) const;

    // --- Background work ---
    // Highlighting of the rest of the document 0.2 s after the last change.
    void scheduleBackgroundHighlighting();
    void cancelBackgroundHighlighting();
    bool backgroundHighlightingInProgress() const;
    // The time the synchronous slice of every edit may take at most (default 30 ms; 0: no limit, the
    // slice ends after its number of lines only, which tests on a loaded machine rely on).
    void setHighlightSliceTimeLimit(double seconds) { highlightSliceSeconds_ = seconds; }

    // --- Editing aids ---
    // Snippet mode (a snippet inserted with insertSnippet) and the completion list of this editor.
    KRCodeEditorSnippetManager& snippetManager() { return *snippetManager_; }
    KRCodeEditorCompletionState& codeCompletion() { return *codeCompletion_; }
    // Tells the observer that the completion list changed.
    void completionStateDidChange();

    std::string checkInvariants() const;

private:
    // From 16 results on, replace-all puts the new text together and changes the document once.
    static constexpr size_t kReplaceAllBulkThreshold = 15;

    void undoReplaceRange(KRRange range, std::u16string text, bool replaceAllRunning);
    // The one path of every document change: the bookkeeping, the highlighting slice, the report.
    void replaceDocumentRange(KRRange range, std::u16string_view text);
    // The same for a whole new text, which the document keeps as its storage instead of copying it.
    void replaceAllDocumentText(std::u16string&& text);
    template <typename Apply>
    void changeDocument(KRRange range, uint32_t insertedLength, Apply apply);
    void finishChange(KRCodeEditorChange& change);
    void registerUndoForReplacement(KRRange range, std::u16string old, bool replaceAllRunning);
    // One replacement of a replace-all: the range in the text it applies to and what takes its place.
    struct ReplacementPiece {
        KRRange range;
        std::u16string text;
    };
    // Applies pieces (in order, apart) as one document change and registers their inverse; false (nothing
    // changed) when they do not fit the text.
    [[nodiscard]] bool applyReplacements(std::vector<ReplacementPiece> pieces, bool caretBehind);
    void undoReplacements(std::vector<ReplacementPiece> pieces);
    void shiftBlock(bool right);
    void applySelection(KRRange range, bool notify);
    KRRange clampedSelection(KRRange range) const;
    // A range to edit: inside the user's text, widened off split pairs.
    KRRange clampedEditRange(KRRange range) const;
    bool splitsPair(uint32_t offset) const;
    void makeHighlighter(KRSyntaxNode* syntaxNode);
    void didHighlightInBackground(const KRHighlightReport& report);
    void forgetTypedKeys();
    // Ends every state tied to the old text and pauses undo registration; the caller resumes it.
    void beginReplacingAllText();
    std::optional<KRAttributedLine> attributedLine(KRLineIndex line, float width, bool indentWrapped) const;

    // The snippet manager's and the completion list's part in typing.
    bool snippetIsActive() const;
    void snippetGotoNextTab();
    void snippetGotoPreviousTab();
    void snippetDidReplace(KRRange range, std::u16string_view text);
    void cancelSnippet();
    bool completionHasResult() const;
    void acceptCompletion();
    void cancelCodeCompletion();
    void scheduleCodeCompletion();
    void selectionDidChangeForCompletion();

    KRCodeEditorServices services_;
    KRCodeEditorContentModelObserver* observer_ = nullptr;
    std::shared_ptr<KRSyntaxTheme> theme_;
    std::unique_ptr<KRTextDocument> document_;
    std::unique_ptr<KRHeightTree> heightTree_;
    std::unique_ptr<KRDocumentHighlighter> highlighter_;
    std::unique_ptr<KRBackgroundHighlighter> backgroundHighlighter_;
    std::unique_ptr<KRCodeEditorGeometry> geometry_;
    std::unique_ptr<KRUndoStack> undoStack_;
    std::unique_ptr<KRCodeEditorChangeTracker> changes_;
    std::unique_ptr<KRDelayedCall> highlightCall_;
    std::unique_ptr<KRDelayedCall> zoomCall_;
    std::unique_ptr<KRDelayedCall> shiftRightCall_;
    std::unique_ptr<KRDelayedCall> nextTabCall_;
    std::unique_ptr<KRDelayedCall> acceptCompletionCall_;
    std::unique_ptr<KRCodeEditorSnippetManager> snippetManager_;
    std::unique_ptr<KRCodeEditorCompletionState> codeCompletion_;
    bool zoomAnimated_ = true;

    KRRange selectedRange_;
    bool startOfSelectionChanged_ = false;
    bool showingEditMenu_ = false;
    std::optional<KRRange> markedRange_;

    bool editable_ = true;
    bool modified_ = false;
    bool softTabs_ = false;
    bool codeCompletionEnabled_ = true;
    bool textExpanderEnabled_ = false;
    bool replaceAllRunning_ = false;
    double highlightSliceSeconds_ = 0.03;

    mutable std::recursive_mutex searchLock_;
    std::shared_ptr<const std::vector<KRCodeEditorSearchResult>> searchResults_;
    // A search whose results are not all found yet: where the next piece starts and how many there are.
    struct PendingSearch {
        std::u16string query;
        KRSearchOptions options;
        uint32_t resumeAt;
        size_t total;
    };
    std::optional<PendingSearch> pendingSearch_;
    // Under searchLock_; never tells the observer.
    bool fillSearchResultsLocked(size_t count);

    // A change of the document that did not come through the model (a reload behind its back).
    void documentChangedOutside();
    bool changingDocument_ = false;
    KRObserverToken outsideChangeObserver_;

    // Reports of the background highlighter reach the main loop after a hop; they check this first.
    std::shared_ptr<bool> alive_;
};

} // namespace kr
