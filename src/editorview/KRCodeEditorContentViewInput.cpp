// KRCodeEditorContentView: hardware keys, the input method and the mouse.

#include "editorview/KRCodeEditorContentView.h"

#include "editing/KRCodeEditorContentModel.h"

#include "document/KRTextDocument.h"
#include "editorview/KRCodeEditorView.h"
#include "editorview/KRQtFontSystem.h"
#include "syntax/KRSyntaxTheme.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextCharFormat>

namespace kr {

namespace {

// Converts Qt text into the UTF-16 string type the model's editing calls take.
std::u16string toU16(const QString& text) {
    return text.toStdU16String();
}

} // namespace

// --- Hardware keys before any widget ---

bool KRCodeEditorContentView::handleKeyDown(const KRCodeEditorKeyboardEvent& event) {
    // Without focus or in read-only text, no key is consumed, so it goes on to the widgets.
    if (!hasFocus() || !model_->isEditable()) return false;
    // Only Shift with no other modifier counts; Shift+Tab outdents and is consumed, so it never
    // reaches keyPressEvent's Backtab case.
    if (event.modifierFlags == KRCodeEditorKeyboardEvent::kShift && event.character == u'\t') {
        model_->untab();
        return true;
    }
    // Command must be the only modifier: ] indents and [ outdents the selected lines.
    if (event.modifierFlags == KRCodeEditorKeyboardEvent::kCommand) {
        if (event.character == u']') model_->shiftRight();
        if (event.character == u'[') model_->shiftLeft();
        // The key still goes on, as on every platform.
    }
    return false;
}

// No key-up is ever consumed.
bool KRCodeEditorContentView::handleKeyUp(const KRCodeEditorKeyboardEvent&) {
    return false;
}

// --- Keys that reach the view ---

uint32_t KRCodeEditorContentView::contentOffsetForWidgetPoint(QPointF point) const {
    // Maps a widget point into content coordinates, then asks the geometry for the nearest text
    // index.
    const QPointF content = contentPointForWidgetPoint(point);
    return model_->geometry().closestIndexToPoint(
        KRPoint{static_cast<float>(content.x()), static_cast<float>(content.y())});
}

// Without extend, the selection collapses to a caret at offset and any marked text is dropped.
// With extend, the fixed end is mouseAnchor_ if set, else the end that did not move last. It is
// stored back, so later extends keep the same fixed end. Example: fixed 10, offset 4 gives {4, 6}.
void KRCodeEditorContentView::moveSelectionEnd(uint32_t offset, bool extend) {
    const KRRange selection = model_->selectedRange();
    if (!extend) {
        model_->unmarkText();
        model_->setSelectedRange({offset, 0});
        return;
    }
    // The end that stays is the one that did not move last.
    const uint32_t anchor =
        model_->startOfSelectionChanged() && selection.length > 0 ? selection.end() : selection.location;
    const uint32_t fixed = mouseAnchor_ ? *mouseAnchor_ : anchor;
    mouseAnchor_ = fixed;
    const uint32_t a = std::min(fixed, offset), b = std::max(fixed, offset);
    model_->setSelectedRange({a, b - a});
}

void KRCodeEditorContentView::keyPressEvent(QKeyEvent* event) {
    // A key press means the user is on a hardware keyboard, not touch.
    touchInput_ = false;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const KRRange selection = model_->selectedRange();
    // The end that moves: the caret, or the active end of a selection being extended.
    const bool extending = shift && mouseAnchor_.has_value() && selection.length > 0;
    const uint32_t active = extending
                                ? (selection.location == *mouseAnchor_ ? selection.end() : selection.location)
                                : (model_->startOfSelectionChanged() ? selection.location : selection.end());
    // Releasing Shift forgets the anchor, so the next Shift move starts from the current
    // selection.
    if (!shift) mouseAnchor_.reset();
    // On the first Shift move the anchor becomes the end opposite the active one, or the caret
    // when nothing is selected.
    if (shift && !mouseAnchor_)
        mouseAnchor_ = selection.length > 0
                           ? (active == selection.location ? selection.end() : selection.location)
                           : selection.location;
    // A target the model cannot give (nullopt) leaves the selection as it is.
    const auto moveTo = [&](std::optional<KRCodeEditorTextPosition> target) {
        if (target) moveSelectionEnd(target->index, shift);
    };
    const auto step = [&](KRTextDirection direction, int32_t count) {
        return model_->positionFromPosition(KRCodeEditorTextPosition{active}, direction, count);
    };

    // The standard shortcuts are matched first, each handled by the model, and end the event.
    if (event->matches(QKeySequence::Undo)) {
        model_->undo();
        return;
    }
    // Ctrl+Y is taken as redo as well as the platform's own redo sequence.
    if (event->matches(QKeySequence::Redo) || (control && event->key() == Qt::Key_Y)) {
        model_->redo();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        model_->copy();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        model_->cut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        model_->paste();
        return;
    }
    // Select All drops the anchor so a later Shift move derives a fresh one.
    if (event->matches(QKeySequence::SelectAll)) {
        mouseAnchor_.reset();
        model_->doSelectAll();
        return;
    }

    // The last caret index for Ctrl+End, e.g. 99 for 100 units; 0 for empty text, which avoids
    // unsigned underflow.
    const uint32_t lastCaret = model_->textLength() > 0 ? model_->textLength() - 1 : 0;
    // Lines per page: widget height over the scaled line height, minus one, never below one.
    // Example: height 600, line height 15, scale 2 gives 20, so 19 lines.
    const int pageLines =
        std::max(1, static_cast<int>(height() / (model_->geometry().characterSize().height * scale())) - 1);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool right = event->key() == Qt::Key_Right;
        // A plain arrow with a selection collapses it to the side it points to, without moving
        // further.
        if (!shift && selection.length > 0 && !control) {
            moveSelectionEnd(right ? selection.end() : selection.location, false);
        } else if (control && !shift) {
            model_->moveCursor(right ? KRTextDirection::forward : KRTextDirection::backward,
                               KRTextGranularity::word);
        } else if (control) {
            moveTo(model_->positionFromPositionToBoundary(
                KRCodeEditorTextPosition{active}, KRTextGranularity::word,
                right ? KRTextDirection::forward : KRTextDirection::backward));
        } else {
            // Otherwise one character visually left or right, extending when Shift is held.
            moveTo(step(right ? KRTextDirection::right : KRTextDirection::left, 1));
        }
        return;
    }
    case Qt::Key_Up:
        moveTo(step(KRTextDirection::up, 1));
        return;
    case Qt::Key_Down:
        moveTo(step(KRTextDirection::down, 1));
        return;
    case Qt::Key_PageUp:
        moveTo(step(KRTextDirection::up, pageLines));
        return;
    case Qt::Key_PageDown:
        moveTo(step(KRTextDirection::down, pageLines));
        return;
    // Ctrl+Home goes to offset 0; Shift+Home extends to the line's start; a plain Home leaves it
    // to the model.
    case Qt::Key_Home:
        if (control)
            moveSelectionEnd(0, shift);
        else if (shift)
            moveTo(model_->positionFromPositionToBoundary(
                KRCodeEditorTextPosition{active}, KRTextGranularity::line, KRTextDirection::backward));
        else
            model_->gotoLineStart();
        return;
    case Qt::Key_End:
        if (control)
            moveSelectionEnd(lastCaret, shift);
        else if (shift)
            moveTo(model_->positionFromPositionToBoundary(KRCodeEditorTextPosition{active},
                                                          KRTextGranularity::line, KRTextDirection::forward));
        else
            model_->gotoLineEnd();
        return;
    default:
        break;
    }
    // Navigation above works in read-only text; editing keys do not, and go to the base view
    // instead.
    if (!model_->isEditable()) {
        KRCodeEditorScalingView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        model_->deleteBackward();
        return;
    case Qt::Key_Delete:
        model_->deleteForward(true);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Enter both insert a newline.
        model_->insertText(u"\n", true);
        return;
    case Qt::Key_Tab:
        model_->insertText(u"\t", true);
        return;
    case Qt::Key_Backtab:
        model_->untab();
        return;
    default:
        break;
    }
    // Only printable text without Control is typed, judged by its first character; the rest goes
    // to the base view.
    const QString text = event->text();
    if (!text.isEmpty() && !control && text.at(0).isPrint()) {
        model_->insertText(toU16(text), true);
        return;
    }
    KRCodeEditorScalingView::keyPressEvent(event);
}

// --- Input method: preedit as marked text, commit with its replacement range ---

void KRCodeEditorContentView::inputMethodEvent(QInputMethodEvent* event) {
    // Input method text also means the user is not on touch.
    touchInput_ = false;
    if (!model_->isEditable()) {
        event->ignore();
        return;
    }
    const std::optional<KRRange> marked = model_->markedRange();
    const QString commit = event->commitString();
    // Either replacement field set means the input method wants existing text replaced around the
    // caret.
    const bool replacing = event->replacementLength() != 0 || event->replacementStart() != 0;
    if (!commit.isEmpty() || replacing) {
        // The preedit is removed first so the commit lands where the composition was.
        if (marked) {
            // The commit takes the marked text's place.
            model_->setMarkedText(u"", std::nullopt);
            model_->unmarkText();
        }
        if (replacing) {
            // Relative to the caret, in UTF-16 units.
            const int64_t caret = model_->selectedRange().location;
            // Both ends are clamped to the text. Example: caret 10, start -3, length 3 gives {7,
            // 3}.
            const int64_t start =
                std::clamp<int64_t>(caret + event->replacementStart(), 0, model_->textLength() - 1);
            const int64_t end =
                std::clamp<int64_t>(start + event->replacementLength(), start, model_->textLength() - 1);
            model_->setSelectedRange({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)},
                                     false, false);
        }
        // An empty commit with a replacement still runs, removing the replaced range.
        if (!commit.isEmpty() || replacing) model_->insertText(toU16(commit), true);
    }
    const QString preedit = event->preeditString();
    if (!preedit.isEmpty()) {
        std::optional<KRRange> selected;
        // If several cursor attributes come, the last one gives the caret inside the preedit,
        // clamped to its length.
        for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
            if (attribute.type == QInputMethodEvent::Cursor && attribute.length >= 0)
                selected =
                    KRRange{static_cast<uint32_t>(std::clamp<int>(attribute.start, 0, preedit.size())), 0};
        }
        model_->setMarkedText(toU16(preedit), selected);
    } else if (model_->markedRange() && commit.isEmpty() && !replacing) {
        // The composition was cancelled: the marked text goes, the text is as it was.
        model_->setMarkedText(u"", std::nullopt);
        model_->unmarkText();
    }
    // Marked text changes glyph runs anywhere, so everything is redrawn and overlays are placed
    // again.
    setNeedsDisplay(KRRedrawRequest::everything());
    layoutOverlays();
    event->accept();
}

QVariant KRCodeEditorContentView::inputMethodQuery(Qt::InputMethodQuery query) const {
    KRCodeEditorContentModel& model = *model_;
    const KRRange selection = model.selectedRange();
    switch (query) {
    // The input method is on only while the text is editable.
    case Qt::ImEnabled:
        return model.isEditable();
    case Qt::ImHints: {
        // Text is multi-line, and the view's own switches turn off auto-capitals and prediction.
        Qt::InputMethodHints hints = Qt::ImhMultiLine;
        if (!autoCapitalization_) hints |= Qt::ImhNoAutoUppercase;
        if (!autoCorrection_) hints |= Qt::ImhNoPredictiveText;
        return int(hints);
    }
    case Qt::ImCursorRectangle:
        return caretRectInWidget();
    // The theme's normal font grown by the view scale, or no value when the theme has none.
    case Qt::ImFont: {
        const std::shared_ptr<KRSyntaxTheme>& theme = model.theme();
        if (theme && theme->normalFont()) {
            KRFontDescriptor font = *theme->normalFont();
            font.pointSize *= scale();
            return fonts_.font(font);
        }
        return QVariant();
    }
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    // Read under the document lock and relative to the start of the line holding the selection
    // start. Example: line at 40, selection {45, 3} gives cursor 8, anchor 5, absolute 48.
    case Qt::ImAbsolutePosition: {
        KRTextDocument& document = model.document();
        std::lock_guard lock(document.lock());
        KRDocumentLineRef line = document.documentLineFromLocation(selection.location);
        const uint32_t start = line ? line->location() : 0;
        if (query == Qt::ImAbsolutePosition) return static_cast<int>(selection.end());
        if (query == Qt::ImCursorPosition) return static_cast<int>(selection.end() - start);
        if (query == Qt::ImAnchorPosition) return static_cast<int>(selection.location - start);
        const std::optional<std::u16string> text = line ? document.stringOfLine(line.get()) : std::nullopt;
        return text ? QString::fromStdU16String(*text) : QString();
    }
    case Qt::ImCurrentSelection:
        return QString::fromStdU16String(model.textInRange(selection));
    case Qt::ImMaximumTextLength:
        return QVariant();
    default:
        return KRCodeEditorScalingView::inputMethodQuery(query);
    }
}

// --- Mouse and touchpad: as on every desktop ---

void KRCodeEditorContentView::mousePressEvent(QMouseEvent* event) {
    // Only real mouse presses are handled.
    if (event->source() != Qt::MouseEventNotSynthesized) return; // touches have their own gestures
    if (event->button() != Qt::LeftButton) {
        KRCodeEditorScalingView::mousePressEvent(event);
        return;
    }
    // A click takes focus and ends any composition.
    setFocus(Qt::MouseFocusReason);
    touchInput_ = false;
    model_->unmarkText();
    const QPointF content = contentPointForWidgetPoint(event->position());
    const KRCodeEditorGeometry& geometry = model_->geometry();
    // A click in the line-number gutter selects that line, e.g. inset 4, width 8, three digits
    // gives x up to 28. The anchor is the line start, so dragging extends by line.
    if (geometry.showLineNumbers() &&
        content.x() <= geometry.edgeInsets().left +
                           geometry.characterSize().width * static_cast<float>(geometry.lineCountWidth())) {
        selectLineAt(content);
        mouseAnchor_ = model_->selectedRange().location;
        return;
    }
    const uint32_t offset = contentOffsetForWidgetPoint(event->position());
    // No word anchor, so a drag from here selects by character.
    wordAnchor_.reset();
    // Shift-click extends from the existing anchor, or else from the selection start.
    if (event->modifiers() & Qt::ShiftModifier) {
        if (!mouseAnchor_) mouseAnchor_ = model_->selectedRange().location;
        moveSelectionEnd(offset, true);
        return;
    }
    // A plain click sets the caret and makes it the anchor for a drag.
    mouseAnchor_ = offset;
    model_->setSelectedRange({offset, 0});
}

void KRCodeEditorContentView::mouseMoveEvent(QMouseEvent* event) {
    // Only left-button drags begun by a press that set an anchor.
    if (event->source() != Qt::MouseEventNotSynthesized || !(event->buttons() & Qt::LeftButton) ||
        !mouseAnchor_)
        return;
    const uint32_t offset = contentOffsetForWidgetPoint(event->position());
    if (wordAnchor_) {
        // Dragging after a double click selects whole words.
        const std::optional<KRRange> word = model_->rangeForWordAtIndex(offset);
        const KRRange to = word ? *word : KRRange{offset, 0};
        // The union of the anchor word and the word under the pointer. Example: anchor {10, 5},
        // word {30, 4} gives {10, 24}.
        const uint32_t a = std::min(wordAnchor_->location, to.location);
        const uint32_t b = std::max(wordAnchor_->end(), to.end());
        model_->setSelectedRange({a, b - a}, false);
    } else {
        moveSelectionEnd(offset, true);
    }
    // The container scrolls when the pointer nears or leaves the edge.
    if (container_) container_->autoscrollForWidgetPoint(event->position());
}

void KRCodeEditorContentView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->source() != Qt::MouseEventNotSynthesized) return;
    // After a click without a selection, the caret becomes the anchor for a later Shift move.
    if (model_->selectedRange().length == 0) mouseAnchor_ = model_->selectedRange().location;
}

void KRCodeEditorContentView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->source() != Qt::MouseEventNotSynthesized || event->button() != Qt::LeftButton) return;
    const uint32_t offset = contentOffsetForWidgetPoint(event->position());
    // Over a word, it is selected and kept as the word anchor, so a drag that follows grows by
    // words; elsewhere nothing changes.
    if (const std::optional<KRRange> word = model_->rangeForWordAtIndex(offset)) {
        model_->setSelectedRange(*word, false);
        wordAnchor_ = *word;
        mouseAnchor_ = word->location;
    }
}

void KRCodeEditorContentView::contextMenuEvent(QContextMenuEvent* event) {
    // Each action is enabled by asking the model; Select All is not checked. exec blocks until the
    // menu closes, so the menu can live on the stack.
    QMenu menu(this);
    menu.addAction(tr("Cut"), [this] { model_->cut(); })
        ->setEnabled(model_->canPerformAction(KREditAction::cut, true));
    menu.addAction(tr("Copy"), [this] { model_->copy(); })
        ->setEnabled(model_->canPerformAction(KREditAction::copy, true));
    menu.addAction(tr("Paste"), [this] { model_->paste(); })
        ->setEnabled(model_->canPerformAction(KREditAction::paste, true));
    menu.addSeparator();
    menu.addAction(tr("Select"), [this] { model_->doSelect(); })
        ->setEnabled(model_->canPerformAction(KREditAction::select, true));
    menu.addAction(tr("Select All"), [this] { model_->doSelectAll(); });
    menu.exec(event->globalPos());
}

} // namespace kr
