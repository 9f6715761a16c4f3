/*
 * A floating disc over the editor that turns presses on its drawn buttons into caret and selection
 * changes in the editor's model. A press finds its button through buttonAt and buttonRect: an
 * arrow moves at once and then repeats from the timer, the handle drags the wheel, and the other
 * buttons act only on a release over the same button. startSelected_ and endSelected_ say which
 * selection end the arrows move, and refreshButtonState resets them whenever the editor's
 * selection changes. The wheel's place, and whether it should be shown, live in the settings
 * store; an event filter on the editor hides and restores the wheel with the editor's focus.
 */
#include "editorview/KRCodeEditorNavigationWheel.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorOverlayView.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRSettingsStore.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>

namespace kr {

namespace {

// A centre this close to an edge counts as lying on it, so a wheel pushed into a corner stays there when
// the editor changes size.
constexpr double kEdgeSnap = 10;
// Half the wheel's side: the offset from its top-left corner to its centre, and the nearest a
// centre may come to an edge when the wheel must fit.
constexpr double kHalf = KRCodeEditorNavigationWheel::kSize / 2.0;

// Only the four arrows have a direction; every other button gives none, which is how callers tell
// arrows from the rest.
std::optional<KRTextDirection> directionOf(KRCodeEditorNavigationWheel::Button button) {
    using Button = KRCodeEditorNavigationWheel::Button;
    switch (button) {
    case Button::up:
        return KRTextDirection::up;
    case Button::down:
        return KRTextDirection::down;
    case Button::left:
        return KRTextDirection::left;
    case Button::right:
        return KRTextDirection::right;
    default:
        return std::nullopt;
    }
}

// A square of side size around centre; for example centre (100, 30) and size 48 give the rectangle
// at (76, 6) that is 48 wide and 48 high.
QRectF centredRect(QPointF centre, double size) {
    return QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size);
}

} // namespace

KRCodeEditorNavigationWheel::KRCodeEditorNavigationWheel(KRCodeEditorContentView& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("navigationWheel");
    setFixedSize(kSize, kSize);
    // A press on the wheel leaves the keyboard focus in the editor.
    setFocusPolicy(Qt::NoFocus);
    hide();
    // The timer keeps firing until it is stopped; its first interval is set when an arrow is
    // pressed.
    connect(&repeat_, &QTimer::timeout, this, &KRCodeEditorNavigationWheel::repeatArrow);
    // Keeps the chosen-end buttons in step with selection changes made by the keyboard, the mouse
    // or code.
    connect(&editor_, &KRCodeEditorContentView::selectionDidChange, this,
            &KRCodeEditorNavigationWheel::refreshButtonState);
    // The filter sees the editor's focus changes before the editor handles them.
    editor_.installEventFilter(this);
}

void KRCodeEditorNavigationWheel::showWheel() {
    // Placed before showing, so the wheel never appears at a stale spot.
    place();
    raise();
    show();
    // The buttons are brought in step with the current selection; the settings then note the wheel
    // as wanted, which lets the focus filter bring it back.
    refreshButtonState();
    (void)KRSettingsStore::standard().setObject(KRValue(true), kHiddenByFocusLossKey);
}

void KRCodeEditorNavigationWheel::hideWheel() {
    // A held arrow stops and no button stays pressed, so nothing acts when the wheel is next
    // shown.
    stopRepeating();
    pressed_ = Button::none;
    // The false flag keeps a later focus-in from showing a wheel that was closed with its button.
    hide();
    (void)KRSettingsStore::standard().setObject(KRValue(false), kHiddenByFocusLossKey);
}

void KRCodeEditorNavigationWheel::place() {
    // Without a parent there is no area to place the wheel in.
    if (!parentWidget()) return;
    const QRect area = bounds();
    const KRSettingsStore& settings = KRSettingsStore::standard();
    // The newer key wins; a string under it that does not parse lets the older key be tried, and
    // with neither the wheel goes to the bottom-right corner (1, 1).
    std::optional<QPointF> fraction;
    for (const char* key : {kPositionKey, kLastPositionKey})
        if (!fraction)
            if (const std::optional<std::string> stored = settings.stringForKey(key))
                fraction = parsePoint(*stored);
    const QPointF at = fraction.value_or(QPointF(1, 1));
    // Wholly inside, so every button can be reached.
    const auto clampAxis = [](double fraction, int length) {
        const double centre = std::clamp(fraction, 0.0, 1.0) * length;
        // Example: a width of 800 and a fraction of 1 give a centre of 800, clamped to 700, so the
        // wheel's left edge is at 600; in an area no wider than the wheel it is simply centred and
        // overhangs both sides.
        return length <= kSize ? length / 2.0 : std::clamp(centre, kHalf, length - kHalf);
    };
    const QPointF centre(clampAxis(at.x(), area.width()), clampAxis(at.y(), area.height()));
    // The area's corner is added because bounds are in the parent's coordinates, not the area's.
    move(area.topLeft() + (centre - QPointF(kHalf, kHalf)).toPoint());
}

void KRCodeEditorNavigationWheel::moveCursorInDirection(KRTextDirection direction) {
    KRCodeEditorContentModel& model = editor_.model();
    const KRRange selection = model.selectedRange();
    // With a caret, or with the start chosen, the selection's start moves; otherwise its end does,
    // so a selection with neither end chosen moves its end.
    const bool movingStart = selection.length == 0 || startSelected_;
    const uint32_t moving = movingStart ? selection.location : selection.end();
    const std::optional<KRCodeEditorTextPosition> next =
        model.positionFromPosition(KRCodeEditorTextPosition{moving}, direction, 1);
    // When the model gives no position in that direction, nothing changes.
    if (!next) return;
    uint32_t to = next->index;
    KRRange range{to, 0};
    if (selection.length > 0 && movingStart) {
        // The start stays at least one unit before the end, the end one after the start.
        to = std::min(to, selection.end() - 1);
        // Example: selection {10, 5} with the start chosen and a step right to 15 gives to = 14
        // and the range {14, 1}, never an empty or reversed selection.
        range = {to, selection.end() - to};
    } else if (selection.length > 0) {
        // Likewise {10, 5} with the end stepping left to 10 keeps to at 11 and gives {10, 1}.
        to = std::max(to, selection.location + 1);
        range = {selection.location, to - selection.location};
    }
    // An unchanged range, as when the clamp held an end in place, leaves the model untouched.
    if (range == selection) return;
    model.unmarkText();
    model.setSelectedRange(range);
}

void KRCodeEditorNavigationWheel::pressSelectionStart() {
    KRCodeEditorContentModel& model = editor_.model();
    const KRRange selection = model.selectedRange();
    // A second tap on a chosen start drops it: the selection collapses to a caret at its old end.
    if (startSelected_) {
        model.setSelectedRange({selection.end(), 0});
        showHint("navigationWheel.removeSelectionStart");
    } else if (selection.length == 0) {
        // At the document's start there is nothing before the caret to select.
        if (selection.location == 0) return;
        // The word before the caret, or the one character before it.
        const uint32_t caret = selection.location;
        uint32_t start = model.composedCharacterRangeAtIndex(caret - 1).location;
        // The word counts only when it reaches up to the caret: in "foo bar" with the caret at 7,
        // the word at 6 is {4, 3}, so the selection becomes {4, 3}.
        if (const std::optional<KRRange> word = model.rangeForWordAtIndex(caret - 1);
            word && word->location < caret && word->end() >= caret)
            start = word->location;
        model.setSelectedRange({start, caret - start});
        showHint("navigationWheel.addSelectionStart");
    } else {
        showHint("navigationWheel.moveSelectionStart");
    }
    // Whatever the branch, the start is chosen exactly when a selection remains; after a collapse
    // neither end is.
    selectButtons(model.selectedRange().length > 0, false);
}

void KRCodeEditorNavigationWheel::pressSelectionEnd() {
    KRCodeEditorContentModel& model = editor_.model();
    const KRRange selection = model.selectedRange();
    // A second tap on a chosen end drops it, leaving a caret at the old start.
    if (endSelected_) {
        model.setSelectedRange({selection.location, 0});
        showHint("navigationWheel.removeSelectionEnd");
    } else if (selection.length == 0) {
        const uint32_t caret = selection.location;
        // The length counts the document's terminator, after the last caret position.
        if (caret + 1 >= model.textLength()) return;
        // The word after the caret, or the one character after it.
        uint32_t end = model.composedCharacterRangeAtIndex(caret).end();
        // In "foo bar" with the caret at 4, the word {4, 3} covers it, so the selection becomes
        // {4, 3}; otherwise the one character after the caret is taken.
        if (const std::optional<KRRange> word = model.rangeForWordAtIndex(caret);
            word && word->location <= caret && word->end() > caret)
            end = word->end();
        model.setSelectedRange({caret, end - caret});
        showHint("navigationWheel.addSelectionEnd");
    } else {
        showHint("navigationWheel.moveSelectionEnd");
    }
    // The end is chosen exactly when a selection remains.
    selectButtons(false, model.selectedRange().length > 0);
}

void KRCodeEditorNavigationWheel::refreshButtonState() {
    const KRCodeEditorContentModel& model = editor_.model();
    // With a selection, exactly one end is chosen: the start when startOfSelectionChanged() is
    // true, else the end.
    if (model.selectedRange().length == 0)
        selectButtons(false, false);
    else
        selectButtons(model.startOfSelectionChanged(), !model.startOfSelectionChanged());
}

void KRCodeEditorNavigationWheel::selectButtons(bool start, bool end) {
    // Repaints only when a choice actually changes.
    if (start == startSelected_ && end == endSelected_) return;
    startSelected_ = start;
    endSelected_ = end;
    update();
}

KRCodeEditorNavigationWheel::Button KRCodeEditorNavigationWheel::buttonAt(QPointF point) const {
    // The first rectangle holding the point wins; a point between buttons, such as on the bare
    // disc, gives none.
    for (Button button : {Button::selectionStart, Button::selectionEnd, Button::close, Button::move,
                          Button::up, Button::down, Button::left, Button::right})
        if (buttonRect(button).contains(point)) return button;
    return Button::none;
}

QRectF KRCodeEditorNavigationWheel::buttonRect(Button button) {
    // Every button at least 44 logical pixels square, as fingers need.
    switch (button) {
    case Button::up:
        // The arrows sit 30 from each edge, e.g. up at (76, 6, 48, 48); the selection buttons lie
        // 23 either side of the middle, and close and move fill the top-right and bottom-left
        // corners. None of these rectangles overlap.
        return centredRect({kHalf, 30}, 48);
    case Button::down:
        return centredRect({kHalf, kSize - 30}, 48);
    case Button::left:
        return centredRect({30, kHalf}, 48);
    case Button::right:
        return centredRect({kSize - 30, kHalf}, 48);
    case Button::selectionStart:
        return centredRect({kHalf - 23, kHalf}, 44);
    case Button::selectionEnd:
        return centredRect({kHalf + 23, kHalf}, 44);
    case Button::close:
        return centredRect({kSize - 22, 22}, 44);
    case Button::move:
        return centredRect({22, kSize - 22}, 44);
    case Button::none:
        break;
    }
    // Only none reaches here, and its empty rectangle contains no point.
    return {};
}

QRect KRCodeEditorNavigationWheel::bounds() const {
    const QWidget* parent = parentWidget();
    if (!parent) return {};
    // Over a scroll area the viewport's geometry is used, which leaves out the scroll bars and is
    // given in the parent's coordinates.
    if (const auto* scrollArea = qobject_cast<const QAbstractScrollArea*>(parent))
        return scrollArea->viewport()->geometry();
    return parent->rect();
}

QPointF KRCodeEditorNavigationWheel::positionFraction() const {
    const QRect area = bounds();
    // An area with no size reports the bottom-right corner, the same default place() uses.
    if (area.width() <= 0 || area.height() <= 0) return {1, 1};
    const QPointF centre = QPointF(pos() - area.topLeft()) + QPointF(kHalf, kHalf);
    const auto axis = [](double centre, int length) {
        // The far edge is tested first. Example: width 800 and the wheel at x 595 give a centre of
        // 695 and a right edge of 795, past 790, so 1.0, which place() turns back into a
        // right-aligned wheel at any width.
        if (centre + kHalf >= length - kEdgeSnap) return 1.0;
        if (centre - kHalf <= kEdgeSnap) return 0.0;
        // Between the snaps, the plain fraction of the length.
        return std::max(0.0, centre / length);
    };
    return {axis(centre.x(), area.width()), axis(centre.y(), area.height())};
}

std::optional<QPointF> KRCodeEditorNavigationWheel::parsePoint(const std::string& text) {
    double x = 0, y = 0;
    char end = 0;
    // Accepts "{x, y}" with spaces around the numbers; both numbers and the closing brace must be
    // found, and text after the brace is ignored.
    if (std::sscanf(text.c_str(), " {%lf ,%lf %c", &x, &y, &end) != 3 || end != '}') return std::nullopt;
    return QPointF(x, y);
}

void KRCodeEditorNavigationWheel::savePosition() {
    const QPointF fraction = positionFraction();
    char text[64];
    // The "{x, y}" form is what parsePoint reads back, e.g. "{1, 0.25}".
    std::snprintf(text, sizeof text, "{%g, %g}", fraction.x(), fraction.y());
    (void)KRSettingsStore::standard().setObject(KRValue(std::string(text)), kPositionKey);
}

void KRCodeEditorNavigationWheel::showHint(const char* key) {
    // A missing hints setting counts as off.
    if (!KRSettingsStore::standard().boolForKey(kShowHintsKey).value_or(false) || !parentWidget()) return;
    KRCodeEditorOverlayView::displayTemporaryOverlayInView(parentWidget(),
                                                           QString::fromStdString(KRLocalizedString(key)),
                                                           KRCodeEditorOverlayView::Alignment::top);
}

void KRCodeEditorNavigationWheel::repeatArrow() {
    const std::optional<KRTextDirection> direction = directionOf(pressed_);
    // A timeout after the arrow was let go, or for a press that was not an arrow, just stops the
    // timer.
    if (!direction) {
        stopRepeating();
        return;
    }
    // The press started the timer at 500 ms; the first repeat switches it to 88 ms for the rest of
    // the hold.
    if (repeat_.interval() != kRepeatMilliseconds) repeat_.setInterval(kRepeatMilliseconds);
    moveCursorInDirection(*direction);
}

void KRCodeEditorNavigationWheel::stopRepeating() {
    repeat_.stop();
}

void KRCodeEditorNavigationWheel::mousePressEvent(QMouseEvent* event) {
    pressed_ = buttonAt(event->position());
    // An arrow acts on the press itself, then repeats while held.
    if (const std::optional<KRTextDirection> direction = directionOf(pressed_)) {
        moveCursorInDirection(*direction);
        repeat_.start(kFirstRepeatMilliseconds);
    } else if (pressed_ == Button::move) {
        // The press point inside the wheel, so the drag keeps the same spot under the pointer.
        dragOffset_ = event->position();
    }
    // Repaints to show the pressed highlight.
    update();
}

void KRCodeEditorNavigationWheel::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ != Button::move || !parentWidget()) return;
    // The wanted top-left corner, in the parent's coordinates.
    const QPointF wanted = mapToParent(event->position()) - dragOffset_;
    const QRect area = bounds();
    // QRect's right and bottom are inclusive, hence the +1: an area from 0 with width 800 allows x
    // up to 600. In an area smaller than the wheel the max pins it to the left or top.
    move(QPoint(std::clamp(static_cast<int>(wanted.x()), area.left(),
                           std::max(area.left(), area.right() + 1 - kSize)),
                std::clamp(static_cast<int>(wanted.y()), area.top(),
                           std::max(area.top(), area.bottom() + 1 - kSize))));
}

void KRCodeEditorNavigationWheel::mouseReleaseEvent(QMouseEvent* event) {
    // Every release ends a repeat, whatever it lands on.
    stopRepeating();
    const Button pressed = pressed_;
    pressed_ = Button::none;
    update();
    if (pressed == Button::move) {
        // The handle's release stores the new place even if the pointer has left the handle.
        savePosition();
        return;
    }
    // As a finger does: only a release over the button it went down on counts.
    if (buttonAt(event->position()) != pressed) return;
    // Arrows already acted on the press, so only these three buttons act here.
    if (pressed == Button::selectionStart)
        pressSelectionStart();
    else if (pressed == Button::selectionEnd)
        pressSelectionEnd();
    else if (pressed == Button::close)
        hideWheel();
}

bool KRCodeEditorNavigationWheel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &editor_) {
        // Away while the editor has no keyboard, back when it has it again.
        if (event->type() == QEvent::FocusOut && isVisible()) {
            stopRepeating();
            // A plain hide keeps the stored flag true, unlike hideWheel, so the next FocusIn shows
            // the wheel again.
            hide();
        } else if (event->type() == QEvent::FocusIn && isHidden() && editor_.isVisible() &&
                   KRSettingsStore::standard().boolForKey(kHiddenByFocusLossKey).value_or(false)) {
            showWheel();
        }
    }
    // The filter never consumes the event, so the editor still gets its focus changes.
    return QWidget::eventFilter(watched, event);
}

void KRCodeEditorNavigationWheel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A dark glass disc reads over light and dark themes alike.
    const QColor glass(28, 28, 30, 218), rim(255, 255, 255, 48), ink(255, 255, 255, 235);
    const QColor pressedFill(255, 255, 255, 64), chosen(10, 122, 255);
    painter.setPen(QPen(rim, 1));
    painter.setBrush(glass);
    // The close and move discs below use the same pen and fill and stand partly outside this main
    // disc, in its corners.
    painter.drawEllipse(QRectF(6.5, 6.5, kSize - 13, kSize - 13));
    for (Button corner : {Button::close, Button::move})
        painter.drawEllipse(centredRect(buttonRect(corner).center(), 36));

    const auto highlight = [&](Button button, double size) {
        // Only the held button gets a highlight.
        if (pressed_ != button) return;
        painter.setPen(Qt::NoPen);
        painter.setBrush(pressedFill);
        painter.drawEllipse(centredRect(buttonRect(button).center(), size));
    };
    for (Button arrow : {Button::up, Button::down, Button::left, Button::right})
        highlight(arrow, 44);
    highlight(Button::close, 36);
    highlight(Button::move, 36);

    QPen line(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The arrows: chevrons pointing out from the middle.
    const auto chevron = [&](Button button, QPointF tip, QPointF side) {
        const QPointF c = buttonRect(button).center();
        QPainterPath path;
        // Example for up: the tip lies at (0, -7) from the button's centre and the arms end at
        // (±8, -1.4).
        path.moveTo(c + tip * 0.2 + side);
        path.lineTo(c + tip);
        path.lineTo(c + tip * 0.2 - side);
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    };
    chevron(Button::up, {0, -7}, {8, 0});
    chevron(Button::down, {0, 7}, {8, 0});
    chevron(Button::left, {-7, 0}, {0, 8});
    chevron(Button::right, {7, 0}, {0, 8});

    // The selection ends: a bracket with the run of text it opens or closes, filled when chosen.
    const auto selectionButton = [&](Button button, bool selected, bool start) {
        const QRectF r = buttonRect(button).adjusted(3, 5, -3, -5);
        painter.setPen(Qt::NoPen);
        // Chosen wins over pressed, which wins over the faint resting fill.
        painter.setBrush(selected ? chosen : (pressed_ == button ? pressedFill : QColor(255, 255, 255, 28)));
        painter.drawRoundedRect(r, 8, 8);
        const QPointF c = r.center();
        // The start's bracket stands on the left, opening right, with its dotted run to the right;
        // the end mirrors it.
        const double side = start ? -1 : 1;
        QPainterPath bracket;
        bracket.moveTo(c + QPointF(side * 5, -9));
        bracket.lineTo(c + QPointF(side * 9, -9));
        bracket.lineTo(c + QPointF(side * 9, 9));
        bracket.lineTo(c + QPointF(side * 5, 9));
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(bracket);
        painter.setPen(QPen(ink, 2.5, Qt::DotLine, Qt::RoundCap));
        painter.drawLine(c + QPointF(side * 2, 0), c + QPointF(-side * 8, 0));
    };
    selectionButton(Button::selectionStart, startSelected_, true);
    selectionButton(Button::selectionEnd, endSelected_, false);

    // Close: a cross. Move: arrows to the four sides.
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF close = buttonRect(Button::close).center();
    painter.drawLine(close + QPointF(-6, -6), close + QPointF(6, 6));
    painter.drawLine(close + QPointF(-6, 6), close + QPointF(6, -6));
    const QPointF grip = buttonRect(Button::move).center();
    painter.drawLine(grip + QPointF(-9, 0), grip + QPointF(9, 0));
    painter.drawLine(grip + QPointF(0, -9), grip + QPointF(0, 9));
    for (QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
        // across is d turned a quarter, so each tip gets two 3-pixel barbs.
        const QPointF tip = grip + d * 9, across(d.y() * 3, d.x() * 3);
        painter.drawLine(tip, tip - d * 3 + across);
        painter.drawLine(tip, tip - d * 3 - across);
    }
}

} // namespace kr
