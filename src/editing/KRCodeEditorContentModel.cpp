/*
 * Implements the editor model's setup, its text loading, its grammar and theme switching, its
 * background highlighting and its single path for document changes. Every edit made by the model
 * goes through changeDocument. That wraps the document call in the change tracker's begin and end,
 * with changingDocument_ set so the document's change notification ignores it, then hands the
 * result to finishChange. finishChange invalidates layout cache lines, runs a bounded synchronous
 * highlighting slice, picks a redraw request, schedules background highlighting and reports to the
 * observer. Edits that reach the document by any other route arrive through the notification and
 * documentChangedOutside. Background highlighting reports hop to the main loop and are dropped
 * once alive_ reads false.
 */
#include "editing/KRCodeEditorContentModel.h"

#include "document/KRHeightTree.h"
#include "document/KRTextDocument.h"
#include "editing/KRCodeEditorChangeTracker.h"
#include "editing/KRCodeEditorCompletionState.h"
#include "editing/KRCodeEditorSnippetManager.h"
#include "foundation/KRLog.h"
#include "syntax/KRBackgroundHighlighter.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRSyntaxTheme.h"

namespace kr {

using namespace std::chrono_literals;

namespace {
// The cell size used when there is no theme or the theme reports a non-positive width or height.
constexpr KRSize kDefaultCharacterSize{7, 14};
// The synchronous highlighting slice of every edit (and its time, highlightSliceSeconds_).
constexpr uint32_t kHighlightSliceLines = 100;
constexpr auto kBackgroundHighlightDelay = 200ms;

// A theme answering {0, 14} gets the whole default {7, 14}, not just a replaced width.
KRSize characterSizeOf(const std::shared_ptr<KRSyntaxTheme>& theme) {
    if (!theme) return kDefaultCharacterSize;
    KRSize size = theme->characterSize();
    return size.width > 0 && size.height > 0 ? size : kDefaultCharacterSize;
}
} // namespace

// The order of construction matters: the height tree needs the document, the geometry needs the
// height tree, the change tracker needs the geometry's layout cache, and the completion state
// needs the snippet manager.
KRCodeEditorContentModel::KRCodeEditorContentModel(KRCodeEditorServices services,
                                                   std::shared_ptr<KRSyntaxTheme> theme)
    : services_(services), theme_(std::move(theme)), document_(std::make_unique<KRTextDocument>()),
      alive_(std::make_shared<bool>(true)) {
    const KRSize cell = characterSizeOf(theme_);
    heightTree_ = std::make_unique<KRHeightTree>(document_.get(), cell.height);
    // Lines are drawn through attributedLine, which falls back to plain text while highlighter_ is
    // still null.
    geometry_ = std::make_unique<KRCodeEditorGeometry>(
        *document_, *heightTree_, services_.layout,
        [this](KRLineIndex line, float width, bool indent) { return attributedLine(line, width, indent); });
    geometry_->setCharacterSize(cell);
    // The scheduler is handed over with the limit 100.
    undoStack_ = std::make_unique<KRUndoStack>(services_.scheduler, 100);
    changes_ = std::make_unique<KRCodeEditorChangeTracker>(*document_, geometry_->layoutCache());
    // Each delayed call captures this and is owned by the model, so it is destroyed with it.
    highlightCall_ = services_.scheduler.makeDelayedCall([this] {
        if (backgroundHighlighter_) backgroundHighlighter_->documentDidChange();
    });
    zoomCall_ = services_.scheduler.makeDelayedCall([this] {
        if (observer_) observer_->scrollSelectionToVisible(zoomAnimated_);
    });
    shiftRightCall_ = services_.scheduler.makeDelayedCall([this] { shiftRight(); });
    nextTabCall_ = services_.scheduler.makeDelayedCall([this] { snippetGotoNextTab(); });
    acceptCompletionCall_ = services_.scheduler.makeDelayedCall([this] { acceptCompletion(); });
    snippetManager_ = std::make_unique<KRCodeEditorSnippetManager>(*this);
    codeCompletion_ = std::make_unique<KRCodeEditorCompletionState>(
        *this, *snippetManager_, services_.scheduler, services_.completions);
    // A snippet moving to its next field offers completion there.
    snippetManager_->setDidSelectField([this] { codeCompletion_->scheduleRequest(); });
    // The observer watches only this document; changingDocument_ tells the model's own edits from
    // the others.
    outsideChangeObserver_ = KRNotificationCenter::defaultCenter().addObserver(
        KRTextDocumentDidChangeNotification, document_.get(), [this](const KRNotification&) {
            if (!changingDocument_) documentChangedOutside();
        });
}

// The flag goes false first, so reports already posted to the main loop return before touching the
// model. The background highlighter goes before the highlighter, since it was built on
// *highlighter_.
KRCodeEditorContentModel::~KRCodeEditorContentModel() {
    *alive_ = false;
    backgroundHighlighter_.reset();
    highlighter_.reset();
}

// --- Text and grammar ---

// What typing, snippets, completion, highlighting and undo knew of the old text does not hold for a new one.
void KRCodeEditorContentModel::beginReplacingAllText() {
    forgetTypedKeys();
    cancelSnippet();
    cancelCodeCompletion();
    cancelBackgroundHighlighting();
    undoStack_->removeAllActions();
    // The replacement itself must not become an undo step; each caller re-enables registration
    // after its change.
    undoStack_->disableUndoRegistration();
}

// Example: setText(u"ab") stores "ab\n", so textLength() is 3 and the largest caret position is 2;
// the whole old text, old terminator included, is replaced.
void KRCodeEditorContentModel::setText(std::u16string_view text) {
    beginReplacingAllText();
    std::u16string stored(text);
    stored.push_back(u'\n');
    replaceDocumentRange({0, document_->textLength()}, stored);
    undoStack_->enableUndoRegistration();
    // The selection is kept, but never outside the new text.
    KRRange clamped = clampedSelection(selectedRange_);
    // Only a selection that reaches past the new text is moved, and the observer is told.
    if (clamped != selectedRange_) applySelection(clamped, true);
    // A marked range that now reaches the terminator is dropped.
    if (markedRange_ && markedRange_->end() >= document_->textLength()) markedRange_.reset();
}

std::u16string KRCodeEditorContentModel::text() const {
    // The lock is taken because drawing threads may read the document.
    std::lock_guard lock(document_->lock());
    std::u16string_view all = document_->text();
    // Exactly one terminator is stripped: "ab\n" gives "ab", and an empty document gives an empty
    // string.
    if (!all.empty() && all.back() == u'\n') all.remove_suffix(1);
    return std::u16string(all);
}

void KRCodeEditorContentModel::loadString(std::u16string_view text, KRSyntaxNode* syntaxNode) {
    std::u16string stored;
    // The reserve leaves room for the line feed that adoptString appends, so it needs no
    // reallocation.
    stored.reserve(KRTextStorage::capacityFor(text.size() + 1));
    stored.append(text);
    adoptString(std::move(stored), syntaxNode);
}

void KRCodeEditorContentModel::adoptString(std::u16string&& text, KRSyntaxNode* syntaxNode) {
    beginReplacingAllText();
    // Both highlighters go before the text changes, so finishChange takes its plain-text path for
    // the new text. This also makes syntaxNode() null, so setSyntaxNode rebuilds even for the node
    // already in use, while a null node leaves plain text.
    backgroundHighlighter_.reset();
    highlighter_.reset();
    markedRange_.reset();
    text.push_back(u'\n'); // within the spare capacity a reader leaves
    replaceAllDocumentText(std::move(text));
    setSyntaxNode(syntaxNode);
    forgetTypedKeys();
    showingEditMenu_ = false;
    // Opening a text always puts the caret at 0, whatever the old selection was.
    applySelection({0, 0}, true);
    undoStack_->enableUndoRegistration();
}

void KRCodeEditorContentModel::setSyntaxNode(KRSyntaxNode* syntaxNode) {
    // The same node changes nothing.
    if (syntaxNode == this->syntaxNode()) return;
    cancelBackgroundHighlighting();
    makeHighlighter(syntaxNode);
    // The cached line layouts carry the old grammar's colours, so every one is dropped.
    geometry_->layoutCache().clear();
    if (observer_) observer_->setNeedsDisplay(KRRedrawRequest::everything());
    // 0 ms starts background highlighting of the new grammar at once rather than after the usual
    // pause.
    if (backgroundHighlighter_) highlightCall_->schedule(0ms);
}

KRSyntaxNode* KRCodeEditorContentModel::syntaxNode() const {
    return highlighter_ ? highlighter_->syntaxNode() : nullptr;
}

void KRCodeEditorContentModel::makeHighlighter(KRSyntaxNode* syntaxNode) {
    backgroundHighlighter_.reset();
    highlighter_.reset();
    // Without a node or a theme the model stays plain text.
    if (!syntaxNode || !theme_) return;
    highlighter_ =
        std::make_unique<KRDocumentHighlighter>(*document_, syntaxNode, theme_, services_.collection);
    // A weak copy does not keep the flag alive. A report arriving after the model is gone finds it
    // expired, and one arriving during destruction finds it false.
    std::weak_ptr<bool> alive = alive_;
    backgroundHighlighter_ = std::make_unique<KRBackgroundHighlighter>(
        *highlighter_, 0ms, [this, alive](const KRHighlightReport& report) {
            // On the worker thread: hand the news to the main loop, where the model may be gone.
            services_.scheduler.postToMainLoop([this, alive, report] {
                auto flag = alive.lock();
                if (!flag || !*flag) return;
                didHighlightInBackground(report);
            });
        });
}

void KRCodeEditorContentModel::didHighlightInBackground(const KRHighlightReport& report) {
    // Only the lines highlighted anew look different; an edit since then has cleared what it touched.
    for (const KRLineSpan& span : report.lines()) {
        for (uint32_t line = span.first.value; line < span.end().value; ++line)
            geometry_->layoutCache().removeCacheEntryForLineAtIndex(line);
    }
    // The observer is told the same spans that were dropped.
    if (observer_) observer_->linesDidHighlight(report.lines());
}

void KRCodeEditorContentModel::setTheme(std::shared_ptr<KRSyntaxTheme> theme) {
    if (theme == theme_) return;
    cancelBackgroundHighlighting();
    // The old tab size is carried over to the new theme, so a width the user set survives a theme
    // change. 0 (no old theme) keeps the new theme's own size.
    const unsigned oldTab = theme_ ? theme_->tabSize() : 0;
    theme_ = std::move(theme);
    if (!theme_) return;
    if (oldTab != 0) theme_->setTabSize(oldTab);
    if (highlighter_) highlighter_->setTheme(theme_);
    // A new cell size changes the default line height and possibly the canvas size, so both are
    // updated before redrawing.
    const KRSize cell = characterSizeOf(theme_);
    geometry_->setCharacterSize(cell);
    heightTree_->setDefaultLineHeight(cell.height);
    geometry_->layoutCache().clear();
    if (geometry_->updateBounds() && observer_) observer_->canvasSizeDidChange(geometry_->canvasSize());
    if (observer_) observer_->setNeedsDisplay(KRRedrawRequest::everything());
}

uint32_t KRCodeEditorContentModel::textLength() const {
    return document_->textLength();
}

std::u16string KRCodeEditorContentModel::textInRange(KRRange range) const {
    std::lock_guard lock(document_->lock());
    // user is the length without the terminator. Example: "abc\n" has user 3; range {1, 10} gives
    // end min(1 + 3, 3) = 3, so "bc"; a range starting at 3 gives nothing.
    const uint32_t user = document_->textLength() > 0 ? document_->textLength() - 1 : 0;
    if (range.location >= user) return {};
    uint32_t end = std::min(range.location + std::min(range.length, user), user);
    return document_->substringWithRange({range.location, end - range.location});
}

unsigned KRCodeEditorContentModel::tabWidth() const {
    // Without a theme the width is 4, and setTabWidth ignores changes.
    return theme_ ? theme_->tabSize() : 4;
}

void KRCodeEditorContentModel::setTabWidth(unsigned width) {
    if (!theme_ || width == theme_->tabSize()) return;
    theme_->setTabSize(width);
    geometry_->layoutCache().clear();
    if (observer_) observer_->setNeedsDisplay(KRRedrawRequest::everything());
}

std::optional<KRAttributedLine> KRCodeEditorContentModel::attributedLine(KRLineIndex line, float width,
                                                                         bool indentWrapped) const {
    if (highlighter_)
        return highlighter_->attributedStringForLineNumber(line.value + 1, width, indentWrapped);
    // Plain text: the line as it stands, with the theme's paragraph style.
    auto string = document_->stringOfLineIncludingDelimiterAtIndex(line.value);
    if (!string) return std::nullopt;
    KRAttributedLine attributed;
    attributed.string = std::move(*string);
    // A line with text gets one run covering all of it with the theme's attributes; an empty line
    // has no style. A line index past the end gives no line at all.
    if (theme_ && !attributed.string.empty()) {
        attributed.paragraphStyle =
            theme_->createParagraphStyleForString(attributed.string, width, indentWrapped);
        auto attributes = theme_->attributedStringAttributes();
        attributed.runs.push_back({{0, static_cast<uint32_t>(attributed.string.size())}, attributes});
    }
    return attributed;
}

void KRCodeEditorContentModel::forgetTypedKeys() {
    if (services_.abbreviations) services_.abbreviations->forgetTypedKeys();
}

// --- Background work ---

void KRCodeEditorContentModel::scheduleBackgroundHighlighting() {
    if (backgroundHighlighter_) highlightCall_->schedule(kBackgroundHighlightDelay);
}

void KRCodeEditorContentModel::cancelBackgroundHighlighting() {
    // The delayed start is cancelled before the running worker, so no new pass can begin after
    // cancelAndWait returns.
    highlightCall_->cancel();
    if (backgroundHighlighter_) backgroundHighlighter_->cancelAndWait();
}

bool KRCodeEditorContentModel::backgroundHighlightingInProgress() const {
    // Busy while a start is pending as well as while the worker runs.
    return highlightCall_->isPending() || (backgroundHighlighter_ && backgroundHighlighter_->isBusy());
}

// --- The one path of every document change ---

template <typename Apply>
void KRCodeEditorContentModel::changeDocument(KRRange range, uint32_t insertedLength, Apply apply) {
    // The tracker brackets the document call to record which lines it touched. The caller's range
    // and inserted length then overwrite what it reported.
    changes_->begin();
    changingDocument_ = true;
    apply();
    changingDocument_ = false;
    KRCodeEditorChange change = changes_->end();
    change.replacedRange = range;
    change.insertedLength = insertedLength;
    finishChange(change);
    // Checked after every change, because an edit can shorten the text under a marked range.
    if (markedRange_ && markedRange_->end() >= document_->textLength()) markedRange_.reset();
}

void KRCodeEditorContentModel::replaceDocumentRange(KRRange range, std::u16string_view text) {
    // The lambda runs inside changeDocument, so capturing text by reference does not outlive it.
    changeDocument(range, static_cast<uint32_t>(text.size()),
                   [&] { document_->replaceCharactersInRange(range, text); });
}

void KRCodeEditorContentModel::replaceAllDocumentText(std::u16string&& text) {
    // The length is read before text is moved into the document.
    const auto length = static_cast<uint32_t>(text.size());
    changeDocument({0, document_->textLength()}, length, [&] { document_->adoptText(std::move(text)); });
}

void KRCodeEditorContentModel::documentChangedOutside() {
    // The undo steps and search results describe a text that is gone; the terminator may be too.
    undoStack_->removeAllActions();
    {
        std::lock_guard lock(searchLock_);
        searchResults_.reset();
        pendingSearch_.reset();
    }
    markedRange_.reset();
    geometry_->layoutCache().clear();
    const uint32_t length = document_->textLength();
    // The terminator is restored with changingDocument_ set, so this insertion does not re-enter
    // the handler. A reload leaving "abc" gets "abc\n"; an empty text gets "\n". The insertion
    // skips the tracker, which is why the cache was cleared above.
    if (length == 0 || document_->characterAtIndex(length - 1) != u'\n') {
        changingDocument_ = true;
        document_->replaceCharactersInRange({length, 0}, u"\n");
        changingDocument_ = false;
    }
    // The clamp runs after the terminator is back, so it uses the final length.
    selectedRange_ = clampedSelection(selectedRange_);
    geometry_->updateLineNumberDisplay();
    if (geometry_->updateBounds() && observer_) observer_->canvasSizeDidChange(geometry_->canvasSize());
    if (observer_) {
        observer_->setNeedsLayout();
        observer_->setNeedsDisplay(KRRedrawRequest::everything());
    }
}

void KRCodeEditorContentModel::finishChange(KRCodeEditorChange& change) {
    KRCodeEditorLayoutCache& cache = geometry_->layoutCache();
    // A rebuild invalidates every line: the cache is cleared, highlighting restarts from the top
    // for one slice, and everything is redrawn.
    if (change.didRebuild) {
        cache.clear();
        geometry_->updateLineNumberDisplay();
        if (geometry_->updateBounds() && observer_) observer_->canvasSizeDidChange(geometry_->canvasSize());
        if (highlighter_)
            change.highlightedLineCount =
                highlighter_->highlightUpToNumberOfLines(kHighlightSliceLines, highlightSliceSeconds_);
        change.redraw = KRRedrawRequest::everything();
    } else {
        // The gutter is recomputed only when the line count changed, and a wider gutter forces a
        // full redraw.
        if (change.didInsertLine || change.didDeleteLine)
            change.gutterChanged = geometry_->updateLineNumberDisplay();
        if (geometry_->updateBounds() && observer_) observer_->canvasSizeDidChange(geometry_->canvasSize());
        uint32_t n;
        if (highlighter_ && change.minChangedLine) {
            // Only what this edit made invalid: the lines the background has not reached yet stay its work,
            // or every key typed soon after opening a large file would pay for a slice of them.
            n = highlighter_->highlightEditedLines(change.minChangedLine->value + 1, kHighlightSliceLines,
                                                   highlightSliceSeconds_);
        } else if (highlighter_) {
            n = highlighter_->highlightUpToNumberOfLines(kHighlightSliceLines, highlightSliceSeconds_);
        } else {
            // Plain text: colours cannot spread, so exactly the touched lines count as re-done.
            n = change.didDeleteLine && !change.didInsertLine ? 1 : change.changeCount + 1;
        }
        change.highlightedLineCount = n;
        const bool inserted = change.didInsertLine, deleted = change.didDeleteLine;
        if (change.gutterChanged) {
            change.redraw = KRRedrawRequest::everything();
        } else if (n < 100 && n == change.changeCount + 1 && inserted && !deleted) {
            cache.linesInsertedAtIndex(change.minInsertedLine->value, change.changeCount);
            change.redraw = KRRedrawRequest::fromLine(*change.minChangedLine);
        } else if (n < 100 && n <= 1 && deleted && !inserted) {
            cache.linesRemovedAtIndex(change.minDeletedLine->value, change.changeCount);
            change.redraw = KRRedrawRequest::fromLine(*change.minChangedLine);
        } else if (!inserted && !deleted && n <= 1 && change.minChangedLine) {
            // n = 0: the edited line lies past the highlighted part and stays uncoloured for now.
            change.redraw = KRRedrawRequest::lines(*change.minChangedLine, *change.minChangedLine);
        } else if (!change.minChangedLine) {
            // Without a known first changed line, every cached line is dropped.
            cache.clear();
            change.redraw = KRRedrawRequest::everything();
        } else {
            if (n != 0 || inserted || deleted)
                cache.removeCacheEntriesGreaterThanOrEqualToLineIndex(change.minChangedLine->value);
            change.redraw = KRRedrawRequest::fromLine(*change.minChangedLine);
        }
    }
    // The rest of the document is left to the background, 0.2 s after the last change; without a
    // background highlighter nothing is scheduled.
    scheduleBackgroundHighlighting();
    if (observer_) observer_->contentDidChange(change);
}

std::string KRCodeEditorContentModel::checkInvariants() const {
    const uint32_t length = document_->textLength();
    // An empty string means every rule holds; otherwise the first broken rule is named. An empty
    // document is allowed only with an empty selection.
    if (length == 0) return selectedRange_ == KRRange{} ? std::string() : "selection in an empty document";
    if (document_->characterAtIndex(length - 1) != u'\n') return "the terminator is missing";
    if (selectedRange_.end() > length - 1) return "the selection covers the terminator";
    if (std::string tree = document_->lineTree().checkInvariants(); !tree.empty()) return tree;
    if (std::string cache = geometry_->layoutCache().checkInvariants(); !cache.empty()) return cache;
    auto splits = [&](uint32_t offset) {
        // Offset 0 and offsets at or past the end cannot split anything.
        if (offset == 0 || offset >= length) return false;
        char16_t before = document_->characterAtIndex(offset - 1), at = document_->characterAtIndex(offset);
        // A high surrogate (D800 to DBFF) followed by a low one (DC00 to DFFF), or CR followed by
        // LF, is split at offset. Example: CR LF at 4 and 5 with the selection starting at 5.
        return (before >= 0xD800 && before < 0xDC00 && at >= 0xDC00 && at < 0xE000) ||
               (before == u'\r' && at == u'\n');
    };
    if (splits(selectedRange_.location) || splits(selectedRange_.end())) return "the selection splits a pair";
    return {};
}

} // namespace kr
