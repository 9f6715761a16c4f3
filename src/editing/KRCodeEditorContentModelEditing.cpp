// The editing operations of the content model: the main edit with its typing rules, deletion, block
// shifts, the clipboard and undo.
#include "editing/KRCodeEditorContentModel.h"

#include "document/KRTextDocument.h"
#include "foundation/KRLog.h"
#include "foundation/KRUTF8.h"

#include <algorithm>

namespace kr {

using namespace std::chrono_literals;

namespace {

// U+0008, the backspace control; replaceRange drops it when it trails a text of two or more units.
constexpr char16_t kBackspaceControl = 8;

bool isBlankOrTab(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Picks the undo label from the edit's shape. A one-unit range with no text is a backspace and an
// empty range is an insert; anything else, including deleting a longer selection, is a
// replacement.
std::string actionNameFor(KRRange range, std::u16string_view text) {
    if (range.length == 1 && text.empty()) return "undo.deleteBackward";
    if (range.length == 0) return "undo.insertText";
    return "undo.replaceText";
}

} // namespace

// One indent step is tabWidth() spaces with soft tabs, else a single tab; shiftBlock inserts it
// once per line.
std::u16string KRCodeEditorContentModel::indentString() const {
    return softTabs_ ? std::u16string(tabWidth(), u' ') : std::u16string(u"\t");
}

// Collects the blanks and tabs at the start of the line holding offset, stopping at the first
// other character, at offset or at the line end. It returns nullopt when there is no such line or
// no leading whitespace. The document lock is held across the lookup and every read.
std::optional<std::u16string> KRCodeEditorContentModel::lineIndentFromLocation(uint32_t offset) const {
    std::lock_guard lock(document_->lock());
    KRDocumentLineRef line = document_->documentLineFromLocation(offset);
    if (!line) return std::nullopt;
    const uint32_t start = line->location();
    std::u16string indent;
    for (uint32_t i = start; i < offset && i < start + line->length(); ++i) {
        char16_t c = document_->characterAtIndex(i);
        if (!isBlankOrTab(c)) break;
        indent.push_back(c);
    }
    if (indent.empty()) return std::nullopt;
    return indent;
}

// Counts display cells from column: a tab reaches the next multiple of the width and anything else
// takes one cell. Example, width 4 from column 0: "a\tb" gives 1 + 3 + 1 = 5. A width of 0 is
// raised to 1, so the modulo never divides by zero.
uint32_t KRCodeEditorContentModel::lengthWithExpandedTabs(std::u16string_view text, uint32_t column) const {
    const uint32_t width = std::max(1u, tabWidth());
    uint32_t length = 0;
    for (char16_t c : text) {
        uint32_t cells = c == u'\t' ? width - (column % width) : 1;
        length += cells;
        column += cells;
    }
    return length;
}

// CR LF and a lone CR each become one LF, so "a\r\nb\rc" becomes "a\nb\nc".
std::u16string KRCodeEditorContentModel::convertStringToUnixLineEndings(std::u16string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            result.push_back(u'\n');
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

// The typing path. Special keys are turned into delayed commands first; then the range is clamped,
// the abbreviation service may refuse, and newline and soft-tab input are expanded. Only after
// that is the document changed, the selection moved, undo registered, the snippet told and
// completion rescheduled. A null range does nothing.
void KRCodeEditorContentModel::replaceRange(std::optional<KRRange> optionalRange,
                                            std::u16string_view textView, bool notify) {
    if (!optionalRange) return;
    KRRange range = *optionalRange;
    std::u16string text(textView);
    const bool hasSelection = selectedRange_.length > 0;

    // A tab typed in a snippet moves to its next field, and over a selection it shifts the block
    // right; both run later through the delayed calls instead of editing here.
    if (text == u"\t") {
        if (snippetIsActive()) {
            nextTabCall_->schedule(0ms);
            return;
        }
        if (hasSelection) {
            shiftRightCall_->schedule(0ms);
            return;
        }
    }
    // Return while completion has a result accepts that result instead of inserting a newline.
    if (text == u"\n" && codeCompletionEnabled_ && completionHasResult()) {
        acceptCompletionCall_->schedule(0ms);
        return;
    }
    // A trailing backspace control on a longer text is removed; a single backspace unit is left as
    // it is.
    if (text.size() >= 2 && text.back() == kBackspaceControl) text.pop_back();

    // Never past the terminator, never splitting a pair.
    range = clampedEditRange(range);

    cancelBackgroundHighlighting();
    clearSearch();

    // With the service present and enabled, a refusal drops the edit, and a failure is logged and
    // treated as allowed.
    if (services_.abbreviations && textExpanderEnabled_) {
        KRError error;
        switch (services_.abbreviations->shouldReplace(range, text, error)) {
        case KRAbbreviationAnswer::allow:
            break;
        case KRAbbreviationAnswer::refuse:
            return;
        case KRAbbreviationAnswer::failed:
            KRLog("exception while trying to call TextExpander: %s", error.description.c_str());
            break;
        }
    }

    // A newline carries the leading whitespace of its line up to the insertion point, so Enter
    // after "  foo" inserts "\n  ".
    if (text == u"\n") {
        if (auto indent = lineIndentFromLocation(range.location)) text += *indent;
    }
    // With soft tabs, a tab becomes the spaces that reach the next tab stop, measured from the
    // line start with tabs expanded. Example, width 4, after "ab": w = 2, so n = 2 spaces; at the
    // line start n stays 4.
    if (softTabs_ && text == u"\t") {
        std::lock_guard lock(document_->lock());
        if (KRDocumentLineRef line = document_->documentLineFromLocation(range.location)) {
            const uint32_t width = std::max(1u, tabWidth());
            uint32_t n = width;
            const uint32_t start = line->location();
            if (start < range.location) {
                uint32_t w =
                    lengthWithExpandedTabs(document_->substringWithRange({start, range.location - start}), 0);
                n = width - (w % width);
            }
            text.assign(n, u' ');
        }
    }

    if (notify && observer_) observer_->textWillChange();
    modified_ = true;
    // The replaced text is read before the document changes, for the undo step.
    std::u16string old = document_->substringWithRange(range);
    replaceDocumentRange(range, text);

    // The selection follows the edit. One starting at the range becomes a caret behind the new
    // text, and one at or after the range end moves by the length change. Example: {10,3} replaced
    // by 5 units moves a caret at 20 to 20 - 3 + 5 = 22. One starting inside the range stays put.
    KRRange selection = selectedRange_;
    const uint32_t inserted = static_cast<uint32_t>(text.size());
    if (selection.location == range.location) {
        selection = {range.location + inserted, 0};
    } else if (selection.location >= range.end()) {
        selection.location = selection.location - range.length + inserted;
    }
    if (observer_) observer_->stopCaretBlinking();
    setSelectedRange(selection, true, notify);

    // The undo step covers the range that now holds the new text and puts the old text back.
    registerUndoForReplacement({range.location, inserted}, std::move(old), replaceAllRunning_);
    undoStack_->setActionName(actionNameFor(range, text));
    if (notify && observer_) observer_->textDidChange();
    if (snippetIsActive()) snippetDidReplace(range, text);
    scheduleCodeCompletion();
}

// Input-method text replaces the marked range, if there is one, and ends the marking; otherwise it
// replaces the selection.
void KRCodeEditorContentModel::insertText(std::u16string_view text, bool notify) {
    if (markedRange_) {
        KRRange marked = *markedRange_;
        replaceRange(marked, text, notify);
        unmarkText();
        return;
    }
    replaceRange(selectedRange_, text, notify);
}

// Replaces text without replaceRange's typing rules: no snippet or completion shortcuts,
// abbreviations, indent copying or tab expansion. Completion is cancelled rather than rescheduled.
// shiftBlock and the small replace-all path use it.
void KRCodeEditorContentModel::rawReplaceRange(KRRange range, std::u16string_view text, bool notify) {
    range = clampedEditRange(range);
    cancelBackgroundHighlighting();
    clearSearch();
    if (notify && observer_) observer_->textWillChange();
    modified_ = true;
    std::u16string old = document_->substringWithRange(range);
    replaceDocumentRange(range, text);
    // The selection stays, but an edit elsewhere may have shortened the text under it or put a CR before
    // an LF at one of its ends.
    if (const KRRange clamped = clampedSelection(selectedRange_); clamped != selectedRange_)
        setSelectedRange(clamped, false, notify);
    cancelCodeCompletion();
    registerUndoForReplacement({range.location, static_cast<uint32_t>(text.size())}, std::move(old),
                               replaceAllRunning_);
    undoStack_->setActionName(actionNameFor(range, text));
    if (notify && observer_) observer_->textDidChange();
}

// The flag travels with the step, so undoing it repaints the way the original edit did.
void KRCodeEditorContentModel::registerUndoForReplacement(KRRange range, std::u16string old,
                                                          bool replaceAllRunning) {
    undoStack_->registerUndo(
        // A step runs once, so its text moves on instead of being copied (a replace-all holds the whole
        // text).
        [this, range, old = std::move(old), replaceAllRunning]() mutable {
            undoReplaceRange(range, std::move(old), replaceAllRunning);
        });
}

// Runs one undo or redo step: checks that it still fits, swaps the texts and registers the
// opposite step, so undo and redo alternate through this method. The caret ends behind the
// restored text.
void KRCodeEditorContentModel::undoReplaceRange(KRRange range, std::u16string text, bool replaceAllRunning) {
    forgetTypedKeys();
    cancelBackgroundHighlighting();
    cancelSnippet();
    clearSearch();
    const uint32_t length = document_->textLength();
    // A step recorded against another text must not touch this one, and never the terminator; only a
    // replace-all's step replaces the whole text, terminator included, by a text that keeps one.
    const bool whole = range.location == 0 && range.length == length && !text.empty() && text.back() == u'\n';
    // Otherwise the range must lie before the last unit. Example: a length of 10 accepts {5,4} but
    // not {5,5}, and an empty text accepts nothing.
    if (!whole &&
        (length == 0 || range.location > length - 1 || range.length > length - 1 - range.location)) {
        KRLog("undo step for {%u, %u} does not fit a text of %u units: ignored", range.location, range.length,
              length);
        return;
    }
    modified_ = true;
    std::u16string old = document_->substringWithRange(range);
    replaceDocumentRange(range, text);
    const uint32_t inserted = static_cast<uint32_t>(text.size());
    registerUndoForReplacement({range.location, inserted}, std::move(old), replaceAllRunning);
    setSelectedRange({range.location + inserted, 0});
    if (observer_) {
        observer_->stopCaretBlinking();
        observer_->setNeedsLayout();
        // During a replace-all the per-step full repaint is skipped; the separate step registered
        // by replaceAllWithText repaints once.
        if (!replaceAllRunning) observer_->setNeedsDisplay(KRRedrawRequest::everything());
    }
}

void KRCodeEditorContentModel::undo() {
    undoStack_->undo();
}
void KRCodeEditorContentModel::redo() {
    undoStack_->redo();
}
bool KRCodeEditorContentModel::canUndo() const {
    return undoStack_->canUndo();
}
bool KRCodeEditorContentModel::canRedo() const {
    return undoStack_->canRedo();
}

// A selection is deleted whole. Otherwise the composed character before the caret goes, and with
// soft tabs a run of spaces back to the previous tab stop goes at once. At the start of the text
// nothing happens.
void KRCodeEditorContentModel::deleteBackward() {
    unmarkText();
    if (selectedRange_.length > 0) {
        replaceRange(selectedRange_, u"");
        forgetTypedKeys();
        return;
    }
    const uint32_t caret = selectedRange_.location;
    if (caret == 0) return;
    KRRange d = composedCharacterRangeAtIndex(caret - 1);
    // The range widens only when the deleted unit is a space past the line start, the width is at
    // least 2, the columns through it end on a tab stop and the unit before it is also a space. It
    // then grows back over spaces to at most width units. Example, width 4, eight spaces with the
    // caret at 8: w = 8, and {7,1} grows to {4,4}.
    if (softTabs_) {
        std::lock_guard lock(document_->lock());
        const uint32_t width = tabWidth();
        KRDocumentLineRef line = document_->documentLineFromLocation(d.location);
        if (document_->characterAtIndex(d.location) == u' ' && line && line->location() < d.location) {
            const uint32_t start = line->location();
            uint32_t w = lengthWithExpandedTabs(document_->substringWithRange({start, d.end() - start}), 0);
            if (width >= 2 && w >= width && w % width == 0 &&
                document_->characterAtIndex(d.location - 1) == u' ') {
                --d.location;
                ++d.length;
                while (d.length < width && d.location > start &&
                       document_->characterAtIndex(d.location - 1) == u' ') {
                    --d.location;
                    ++d.length;
                }
            }
        }
    }
    replaceRange(d, u"");
}

void KRCodeEditorContentModel::deleteForward(bool notify) {
    unmarkText();
    if (selectedRange_.length > 0) {
        replaceRange(selectedRange_, u"", notify);
        forgetTypedKeys();
        return;
    }
    const uint32_t caret = selectedRange_.location;
    // caret + 1 >= textLength keeps the final unit from ever being deleted.
    if (caret + 1 >= document_->textLength()) return;
    replaceRange(composedCharacterRangeAtIndex(caret), u"", notify);
}

// Reverse tab: in a snippet it goes to the previous field, and over a selection it shifts left.
// Otherwise it deletes backward only when the unit before the caret is a tab or, with soft tabs, a
// space.
void KRCodeEditorContentModel::untab() {
    if (snippetIsActive()) {
        snippetGotoPreviousTab();
        return;
    }
    if (selectedRange_.length > 0) {
        shiftLeft();
        return;
    }
    const uint32_t caret = selectedRange_.location;
    if (caret == 0) return;
    char16_t before = document_->characterAtIndex(caret - 1);
    if (before == u'\t' || (softTabs_ && before == u' ')) deleteBackward();
}

// Indents or outdents each line touched by the selection. It copies the block from the first
// line's start to the selection end, edits the copy line by line while moving a working selection
// along, then writes the block back and restores that selection.
void KRCodeEditorContentModel::shiftBlock(bool right) {
    KRDocumentLineRef line = document_->documentLineFromLocation(selectedRange_.location);
    if (!line) return;
    const uint32_t a = document_->locationOfDocumentLine(line.get());
    const uint32_t e = selectedRange_.end();
    // When the selection ends at the line start, one unit is taken so the block is not empty; the
    // length is then capped at what remains of the text.
    uint32_t blockLength = e - a + (e == a ? 1 : 0);
    blockLength = std::min(blockLength, document_->textLength() - a);
    KRRange working = selectedRange_;
    cancelSnippet();

    std::u16string block = document_->substringWithRange({a, blockLength});
    const std::u16string indent = indentString();
    const uint32_t width = std::max(1u, tabWidth());
    const uint32_t indentLength = static_cast<uint32_t>(indent.size());
    // Walk the lines of the working copy; each change is made at the reported line start, so the walk
    // continues behind it.
    uint32_t b = 0;
    while (b < block.size()) {
        if (right) {
            block.insert(b, indent);
            // An indent before the selection start moves the selection, and one at or after its
            // start but before its end lengthens it; one at or after the end changes neither.
            if (a + b < working.location) {
                working.location += indentLength;
            } else if (a + b < working.end()) {
                working.length += indentLength;
            }
        } else {
            // Outdenting removes leading blanks and tabs worth up to one tab width: a space costs
            // 1 and a tab the whole width. Example, width 4: "  \tx" loses all three units (budget
            // 4, 3, 2, then -2), and six spaces lose four.
            uint32_t i = 0;
            int budget = static_cast<int>(width);
            while (budget > 0 && b + i < block.size()) {
                char16_t c = block[b + i];
                if (c == u'\t')
                    budget -= static_cast<int>(width);
                else if (c == u' ')
                    budget -= 1;
                else
                    break;
                ++i;
            }
            if (i > 0) {
                block.erase(b, i);
                // p is the end of the removed run. A selection starting at or after p moves back,
                // and one starting before p but ending after it shortens.
                const uint32_t p = a + b + i;
                if (working.location >= p) {
                    working.location -= i;
                } else if (p < working.end()) {
                    working.length -= i;
                }
            }
        }
        // To the next line start.
        while (b < block.size() && block[b] != u'\n' && block[b] != u'\r')
            ++b;
        // A CR LF pair is one break, so the next line begins after the LF.
        if (b < block.size() && block[b] == u'\r' && b + 1 < block.size() && block[b + 1] == u'\n') ++b;
        if (b < block.size()) ++b;
    }
    // One replacement for the whole block makes the shift a single undo step.
    rawReplaceRange({a, blockLength}, block, true);
    setSelectedRange(working, true, true);
}

void KRCodeEditorContentModel::shiftRight() {
    shiftBlock(true);
}
void KRCodeEditorContentModel::shiftLeft() {
    shiftBlock(false);
}

void KRCodeEditorContentModel::copy() {
    // With no selection the clipboard is left as it is.
    if (selectedRange_.length == 0) return;
    services_.clipboard.setString(textInRange(selectedRange_));
}

void KRCodeEditorContentModel::cut() {
    if (selectedRange_.length == 0) return;
    copy();
    // The deletion goes through replaceRange, so it is undoable like typing.
    replaceRange(selectedRange_, u"", true);
    showingEditMenu_ = true;
}

void KRCodeEditorContentModel::paste() {
    // Pasted text gets LF line endings before it replaces the selection; the edit-menu flag is set
    // even when the clipboard holds no string.
    if (auto string = services_.clipboard.string()) {
        replaceRange(selectedRange_, convertStringToUnixLineEndings(*string), true);
    }
    showingEditMenu_ = true;
}

// Copy and select depend only on the selection, and the editing actions also need editable text
// with the keyboard showing. Select all is offered unless the selection already covers everything
// before the final unit.
bool KRCodeEditorContentModel::canPerformAction(KREditAction action, bool keyboardShowing) const {
    const bool selection = selectedRange_.length > 0;
    switch (action) {
    case KREditAction::copy:
        return selection;
    case KREditAction::cut:
    case KREditAction::shiftLeft:
    case KREditAction::shiftRight:
        return selection && editable_ && keyboardShowing;
    case KREditAction::paste:
        return services_.clipboard.hasString() && editable_ && keyboardShowing;
    case KREditAction::selectAll:
        return !selection || selectedRange_.length < textLength() - 1;
    case KREditAction::select:
        return !selection;
    }
    return false;
}

} // namespace kr
