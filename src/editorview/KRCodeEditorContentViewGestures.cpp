// KRCodeEditorContentView: touch gestures, the magnifier, the edit menu and the scope display.

#include "editorview/KRCodeEditorContentView.h"

#include "editing/KRCodeEditorContentModel.h"

#include "document/KRHeightTree.h"
#include "document/KRTextDocument.h"
#include "editorview/KRCodeEditorLoupe.h"
#include "editorview/KRCodeEditorView.h"
#include "editorview/KRTouchGestureTracker.h"
#include "foundation/KRLocalizedStrings.h"
#include "syntax/KRDocumentHighlighter.h"
#include "syntax/KRScopeTreeNode.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QTouchEvent>

namespace kr {

namespace {

// Looks up a key through KRLocalizedString.
QString localized(std::string_view key) {
    return QString::fromStdString(KRLocalizedString(key));
}

// Tests a single UTF-16 unit.
bool isLetterOrDigit(char16_t c) {
    return QChar(c).isLetterOrNumber();
}

} // namespace

// Touch events go to touchEvent, whose answer is returned without the base class seeing them. A
// touchpad pinch zooms by 1 + value about its position, and the end of a native gesture ends the
// zoom. Every other event goes to the base class.
bool KRCodeEditorContentView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return touchEvent(static_cast<QTouchEvent*>(event));
    case QEvent::NativeGesture: {
        // A touchpad's pinch.
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomBy(static_cast<float>(1 + gesture->value()), gesture->position());
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture && container_) {
            container_->endZooming();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return KRCodeEditorScalingView::event(event);
}

void KRCodeEditorContentView::zoomBy(float factor, QPointF widgetCentre) {
    // Without a scroll container nothing zooms.
    if (!container_) return;
    container_->zoomBy(factor, widgetCentre);
}

bool KRCodeEditorContentView::touchEvent(QTouchEvent* event) {
    // Positions of the fingers still down; on TouchEnd or TouchCancel the list stays empty.
    std::vector<QPointF> points;
    if (event->type() != QEvent::TouchEnd && event->type() != QEvent::TouchCancel) {
        for (const QEventPoint& point : event->points())
            if (point.state() != QEventPoint::Released) points.push_back(point.position());
    }
    // A cancel only resets the tracker; touchInput_ is set for every other touch, so handles and
    // the edit menu may show.
    if (event->type() == QEvent::TouchCancel) {
        touches_->cancel();
        return true;
    }
    const int64_t now = static_cast<int64_t>(event->timestamp());
    touchInput_ = true;

    // A drag that starts on a selection handle moves that end of the selection.
    if (event->type() == QEvent::TouchBegin && points.size() == 1 && handlesVisible()) {
        // There is no break, so when a point lies in both handle rects the end handle, tested
        // last, wins.
        for (int end = 0; end < 2; ++end)
            if (handleRectInWidget(end == 1).contains(points.front())) draggedHandle_ = end;
        if (draggedHandle_) {
            model_->unmarkText();
            return true;
        }
    }
    // During a handle drag the gesture tracker is not fed. An empty point list means the finger is
    // lifted: the loupe hides and the edit menu is asked for.
    if (draggedHandle_) {
        if (points.empty()) {
            draggedHandle_.reset();
            if (loupe_) loupe_->setMode(KRCodeEditorLoupe::Mode::hidden);
            model_->setShowingEditMenu(true);
            showEditMenuIfWanted();
            return true;
        }
        // The finger holds the knob; the caret line lies above (end) or below (start) it.
        const bool end = *draggedHandle_ == 1;
        // The target lies 11 pixels plus half a widget-space caret height above the finger for the
        // end handle, below it for the start handle.
        const double caretHeight = model_->geometry().characterSize().height * scale();
        const QPointF target =
            points.front() + QPointF(0, end ? -(11 + caretHeight / 2) : 11 + caretHeight / 2);
        uint32_t k = contentOffsetForWidgetPoint(target);
        const KRRange selection = model_->selectedRange();
        // The selection keeps at least one character. Example: with selection {10,5}, dragging the
        // end to offset 8 gives k = 11 and {10,1}; dragging the start to 20 gives k = 14 and
        // {14,1}. The model is only told when the end actually moves.
        if (end) {
            k = std::max(k, selection.location + 1);
            if (k != selection.end())
                model_->setSelectedRange({selection.location, k - selection.location}, false, false);
        } else {
            k = std::min(k, selection.end() - 1);
            if (k != selection.location) model_->setSelectedRange({k, selection.end() - k}, false, false);
        }
        // The loupe is made on first use as a child of the view.
        if (!loupe_) loupe_ = new KRCodeEditorLoupe(this);
        loupe_->showAt(KRCodeEditorLoupe::Mode::selection, target);
        return true;
    }

    std::vector<KRTouchGestureTracker::Gesture> gestures = touches_->update(points, now);
    if (event->type() == QEvent::TouchBegin) {
        // On each TouchBegin a one-shot timer fires after kLongPressMs and asks the tracker, with
        // the touch's timestamp plus that delay, for long presses. The view is the timer's
        // context, so the call is dropped if the view is gone.
        QTimer::singleShot(KRTouchGestureTracker::kLongPressMs, this, [this, now] {
            for (const auto& gesture : touches_->timerFired(now + KRTouchGestureTracker::kLongPressMs))
                longPressAt(contentPointForWidgetPoint(gesture.point), false);
        });
    }
    for (const KRTouchGestureTracker::Gesture& gesture : gestures) {
        // The tracker answers in widget coordinates; the handlers take content points.
        const QPointF content = contentPointForWidgetPoint(gesture.point);
        using Kind = KRTouchGestureTracker::Kind;
        switch (gesture.kind) {
        case Kind::tap:
            handleSingleTapWithLocation(content);
            break;
        case Kind::doubleTap:
            handleDoubleTapWithLocation(content);
            break;
        case Kind::longPressBegan:
        case Kind::longPressMoved:
            longPressAt(content, false);
            break;
        case Kind::longPressEnded:
            longPressAt(content, true);
            break;
        case Kind::tapAndDragBegan:
            tapAndDragBegan(content);
            break;
        case Kind::tapAndDragMoved:
            tapAndDragMoved(content);
            break;
        case Kind::tapAndDragEnded:
            tapAndDragEnded();
            break;
        case Kind::swipe:
            // Swipes need the focus, and the two-finger tap only toggles the navigation wheel on
            // tablets.
            if (hasFocus()) swipe(gesture.touches, gesture.right);
            break;
        case Kind::twoFingerTap:
            if (container_ && tablet_) container_->toggleNavigationWheel();
            break;
        case Kind::threeFingerTap:
            showScope();
            break;
        case Kind::pan:
            // Dragging content with the finger scrolls the opposite way, hence the negated delta.
            if (container_) container_->scrollBy(-gesture.delta);
            break;
        case Kind::pinch:
            if (container_) container_->pinchTo(static_cast<float>(gesture.scaleFactor), gesture.point);
            break;
        case Kind::pinchEnded:
            if (container_) container_->endZooming();
            break;
        }
    }
    return true;
}

// A focused view without a keyboard (text not editable) gives up the focus and collapses the
// selection to its start. An unfocused view takes the focus and keeps a non-empty selection. A tap
// in the gutter selects the line; any other tap places the caret.
void KRCodeEditorContentView::handleSingleTapWithLocation(QPointF p) {
    model_->unmarkText();
    touchInput_ = true;
    if (hasFocus() && !keyboardShowing()) {
        // Read-only: the tap gives the focus up.
        clearFocus();
        const KRRange selection = model_->selectedRange();
        model_->setSelectedRange({selection.location, 0});
        return;
    }
    if (!hasFocus()) {
        setFocus(Qt::OtherFocusReason);
        if (model_->selectedRange().length > 0) return;
    }
    const KRCodeEditorGeometry& geometry = model_->geometry();
    // The gutter here is the left inset plus lineCountWidth cells, the same width as the number
    // rects drawn.
    if (p.x() <= geometry.edgeInsets().left +
                     geometry.characterSize().width * static_cast<float>(geometry.lineCountWidth())) {
        selectLineAt(p);
        model_->setShowingEditMenu(true);
        showEditMenuIfWanted();
        return;
    }
    uint32_t k =
        model_->geometry().closestIndexToPoint(KRPoint{static_cast<float>(p.x()), static_cast<float>(p.y())});
    {
        // A tap inside a word puts the caret at the word's start.
        KRTextDocument& document = model_->document();
        std::lock_guard lock(document.lock());
        const std::u16string_view text = document.text();
        // Walks back over letters and digits. Example: in "ab cd", a tap at offset 4 stops at the
        // space and moves the caret to 3. A tap on a line feed or past the text is left where it
        // is.
        if (k < text.size() && text[k] != u'\n') {
            uint32_t i = k;
            while (i > 0 && isLetterOrDigit(text[i - 1]))
                --i;
            if (i > 0) k = i;
        }
    }
    model_->setSelectedRange({k, 0});
}

void KRCodeEditorContentView::selectLineAt(QPointF p) {
    // The whole line without its line feed.
    const KRCodeEditorGeometry& geometry = model_->geometry();
    // Only the height picks the line; the index is clamped to the last line, and the length is 0
    // when the line has no string.
    float y = static_cast<float>(p.y()) - geometry.edgeInsets().top;
    const uint32_t index = model_->heightTree().lineIndexAtYOffset(y);
    KRTextDocument& document = model_->document();
    std::lock_guard lock(document.lock());
    if (KRDocumentLineRef line = document.documentLineAtIndex(std::min(index, document.lineCount() - 1))) {
        const std::optional<std::u16string> text = document.stringOfLine(line.get());
        model_->setSelectedRange({line->location(), text ? static_cast<uint32_t>(text->size()) : 0});
    }
}

// Selects the word at the nearest offset and asks for the edit menu; without a word at that offset
// nothing changes.
void KRCodeEditorContentView::handleDoubleTapWithLocation(QPointF p) {
    touchInput_ = true;
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    const uint32_t k =
        model_->geometry().closestIndexToPoint(KRPoint{static_cast<float>(p.x()), static_cast<float>(p.y())});
    if (const std::optional<KRRange> word = model_->rangeForWordAtIndex(k)) {
        model_->setSelectedRange(*word);
        model_->setShowingEditMenu(true);
        showEditMenuIfWanted();
    }
}

// The end of a long press hides the loupe and asks for the edit menu. While pressing, an editable
// text gets a caret at the finger and a read-only one gets the word there (a caret when there is
// none). The loupe follows the finger.
void KRCodeEditorContentView::longPressAt(QPointF p, bool ended) {
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    if (!loupe_) loupe_ = new KRCodeEditorLoupe(this);
    if (ended) {
        loupe_->setMode(KRCodeEditorLoupe::Mode::hidden);
        model_->setShowingEditMenu(true);
        showEditMenuIfWanted();
        return;
    }
    model_->unmarkText();
    const uint32_t k =
        model_->geometry().closestIndexToPoint(KRPoint{static_cast<float>(p.x()), static_cast<float>(p.y())});
    if (keyboardShowing() || model_->isEditable()) {
        model_->setSelectedRange({k, 0}, false);
    } else {
        const std::optional<KRRange> word = model_->rangeForWordAtIndex(k);
        model_->setSelectedRange(word ? *word : KRRange{k, 0}, false);
    }
    loupe_->showAt(KRCodeEditorLoupe::Mode::loupe, widgetPointForContentPoint(p));
}

// The word at the start (or a caret where there is none) is kept as a fixed core that every move
// keeps selected; the loupe is made here but only shown by a move.
void KRCodeEditorContentView::tapAndDragBegan(QPointF p) {
    touchInput_ = true;
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    model_->unmarkText();
    const uint32_t k =
        model_->geometry().closestIndexToPoint(KRPoint{static_cast<float>(p.x()), static_cast<float>(p.y())});
    const std::optional<KRRange> word = model_->rangeForWordAtIndex(k);
    tapAndDragStartRange_ = word ? *word : KRRange{k, 0};
    model_->setSelectedRange(*tapAndDragStartRange_, false);
    if (!loupe_) loupe_ = new KRCodeEditorLoupe(this);
}

void KRCodeEditorContentView::tapAndDragMoved(QPointF p) {
    // Moves without a begun drag are ignored.
    if (!tapAndDragStartRange_) return;
    const KRRange start = *tapAndDragStartRange_;
    const uint32_t finger =
        model_->geometry().closestIndexToPoint(KRPoint{static_cast<float>(p.x()), static_cast<float>(p.y())});
    // Example with core {10,4}: finger at 20 gives {10,10}, at 12 gives {10,4}, at 5 gives {5,9}.
    if (finger >= start.location)
        model_->setSelectedRange({start.location, std::max(finger, start.end()) - start.location}, false);
    else
        model_->setSelectedRange({finger, start.end() - finger}, false);
    // The loupe is centred on the caret rect at the finger's offset, not on the finger.
    const KRRect caret = model_->geometry().caretRectForCursorIndex(finger);
    loupe_->showAt(KRCodeEditorLoupe::Mode::selection,
                   widgetPointForContentPoint(QPointF(caret.x, caret.y + caret.height / 2)));
}

void KRCodeEditorContentView::tapAndDragEnded() {
    // Ends the drag, so later moves are ignored until a new one begins.
    tapAndDragStartRange_.reset();
    if (loupe_) loupe_->setMode(KRCodeEditorLoupe::Mode::hidden);
    model_->setShowingEditMenu(true);
    showEditMenuIfWanted();
}

// Two fingers move by word, three jump to the line's start or end, and any other count moves by
// character.
void KRCodeEditorContentView::swipe(int touches, bool right) {
    const KRTextDirection direction = right ? KRTextDirection::forward : KRTextDirection::backward;
    if (touches == 2) {
        model_->moveCursor(direction, KRTextGranularity::word);
    } else if (touches == 3) {
        if (right)
            model_->gotoLineEnd();
        else
            model_->gotoLineStart();
    } else {
        model_->moveCursor(direction, KRTextGranularity::character);
    }
}

// Shows the scope names at the selection's start, one per line. Copy puts that same text, line
// breaks included, on the clipboard. Without a highlighter or a scope node nothing is shown.
void KRCodeEditorContentView::showScope() {
    KRDocumentHighlighter* highlighter = model_->highlighter();
    if (!highlighter) return;
    KRScopeTreeNode* node = highlighter->scopeTreeNodeAtLocation(model_->selectedRange().location);
    if (!node) return;
    QString scope = QString::fromStdString(node->scopeString());
    scope.replace(u' ', u'\n');
    QMessageBox box(QMessageBox::NoIcon, localized("editor.scope"), scope, QMessageBox::NoButton, this);
    box.addButton(localized("OK"), QMessageBox::RejectRole);
    QPushButton* copy = box.addButton(localized("editor.copy"), QMessageBox::AcceptRole);
    box.exec();
    if (box.clickedButton() == copy) QGuiApplication::clipboard()->setText(scope);
}

void KRCodeEditorContentView::showEditMenuIfWanted() {
    // The menu needs the model's request, the focus and touch input.
    if (!model_->showingEditMenu() || !hasFocus() || !touchInput_) return;
    const KRRange selection = model_->selectedRange();
    const KRRect first = model_->geometry().firstRectForRange(selection);
    const QPointF at = widgetPointForContentPoint(QPointF(first.x, first.y));
    // The previous menu is deleted later; editMenu_ is a QPointer, so it is null once a menu
    // closed with WA_DeleteOnClose is gone.
    if (editMenu_) editMenu_->deleteLater();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (model_->canPerformAction(KREditAction::cut, keyboardShowing()))
        menu->addAction(localized("editor.cut"), [this] { model_->cut(); });
    if (model_->canPerformAction(KREditAction::copy, keyboardShowing()))
        menu->addAction(localized("editor.copy"), [this] { model_->copy(); });
    if (model_->canPerformAction(KREditAction::paste, keyboardShowing()))
        menu->addAction(localized("editor.paste"), [this] { model_->paste(); });
    if (model_->canPerformAction(KREditAction::select, keyboardShowing()))
        menu->addAction(localized("editor.select"), [this] { model_->doSelect(); });
    if (model_->canPerformAction(KREditAction::selectAll, keyboardShowing()))
        menu->addAction(localized("editor.selectAll"), [this] { model_->doSelectAll(); });
    // The request is cleared before the check for actions, so an empty menu still uses it up.
    model_->setShowingEditMenu(false);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    editMenu_ = menu;
    // The menu pops up 52 pixels above the first rect of the selection.
    menu->popup(mapToGlobal((at - QPointF(0, 52)).toPoint()));
}

} // namespace kr
