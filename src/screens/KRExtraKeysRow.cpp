/*
 * Builds and drives the extra-keys row: the undo/redo control, eight swipe keys whose five titles
 * each come from a row of kKeyTitles, and a hide-keyboard button. Every key reports the title it
 * produced to keyAction, which turns the five special titles into editing commands on the editor's
 * model and inserts any other title as text. The children are placed by hand in layoutButtons,
 * called at construction and on every resize, rather than by a layout.
 */
#include "screens/KRExtraKeysRow.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "foundation/KRLocalizedStrings.h"
#include "screens/KRIcons.h"
#include "screens/KRSwipeButton.h"
#include "screens/KRUndoRedoControl.h"

#include <QEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace kr {

namespace {

// The keys from left to right: the tap, then upper left, upper right, lower left, lower right.
const char16_t* const kKeyTitles[8][5] = {
    {u"⇥", u"⇤", u"⌦", u"⇠", u"⇢"},  {u"\"", u"(", u")", u"[", u"]"}, {u"'", u"{", u"}", u"<", u">"},
    {u"$", u"\\", u"/", u"´", u"`"}, {u"|", u"~", u"^", u"€", u"£"},  {u"=", u"-", u"+", u"%", u"*"},
    {u"#", u"!", u"?", u"@", u"&"},  {u";", u"_", u":", u",", u"."},
};

// Pixel sizes: each undo/redo segment, the hide button, the gap between keys, the gap between
// groups, and the range a key's width is kept in.
constexpr int kUndoSegmentWidth = 30;
constexpr int kHideWidth = 44;
constexpr int kGap = 2;
constexpr int kGroupGap = 6;
constexpr int kMinimumKeyWidth = 28;
constexpr int kMaximumKeyWidth = 56;

} // namespace

KRExtraKeysRow::KRExtraKeysRow(KRCodeEditorContentView& editor, bool tablet, QWidget* parent)
    : QWidget(parent), editor_(editor), tablet_(tablet) {
    setObjectName("extraKeysRow");
    setFixedHeight(kRowHeight);
    setFocusPolicy(Qt::NoFocus);
    undoRedo_ = new KRUndoRedoControl(kUndoSegmentWidth, this);
    for (const auto& titles : kKeyTitles) {
        auto* key = new KRSwipeButton(tablet, this);
        for (int position = 0; position < 5; ++position)
            key->setTitle(QString::fromUtf16(titles[position]), position);
        // The swipe position is dropped: the title alone decides the action, so a glyph means the
        // same wherever it sits on a key.
        key->setActionBlock([this](int, const QString& title) { keyAction(title); });
        keys_.push_back(key);
    }
    hideKeyboard_ = new QToolButton(this);
    hideKeyboard_->setObjectName("hideKeyboardButton");
    hideKeyboard_->setAutoRaise(true);
    hideKeyboard_->setFocusPolicy(Qt::NoFocus);
    hideKeyboard_->setIconSize(QSize(26, 26));
    const QString label = QString::fromStdString(KRLocalizedString("main.hideKeyboard"));
    hideKeyboard_->setAccessibleName(label);
    hideKeyboard_->setToolTip(label);
    connect(hideKeyboard_, &QToolButton::clicked, this, &KRExtraKeysRow::dismissAction);
    refreshIcons();
    layoutButtons();
}

void KRExtraKeysRow::keyAction(const QString& title) {
    // Without the keyboard a key does nothing, so a tap never changes text the editor is not
    // taking input for.
    if (!editor_.keyboardShowing()) return;
    KRCodeEditorContentModel& model = editor_.model();
    // The five arrow titles of the first key are commands; every other title, punctuation or
    // currency sign, is inserted as typed text.
    if (title == u"⇥")
        model.insertText(u"\t", true);
    else if (title == u"⇤")
        model.untab();
    else if (title == u"⌦")
        model.deleteForward(true);
    else if (title == u"⇠")
        model.gotoLineStart();
    else if (title == u"⇢")
        model.gotoLineEnd();
    else
        model.insertText(title.toStdU16String(), true);
}

void KRExtraKeysRow::dismissAction() {
    // Taking focus from the editor is how the keyboard is given up; with no focus there nothing
    // changes.
    if (editor_.hasFocus()) editor_.clearFocus();
}

void KRExtraKeysRow::layoutButtons() {
    // The keys share what the undo control and the hide button leave, within a comfortable width; a wide
    // row leaves the rest empty on the right.
    const int undoWidth = undoRedo_->sizeHint().width();
    // The fixed part: a 1-pixel margin at each end, the undo control, two group gaps, seven gaps
    // between the eight keys, and the hide button.
    const int fixed = 1 + undoWidth + kGroupGap + 7 * kGap + kGroupGap + kHideWidth + 1;
    // The rest is split eight ways and clamped to 28…56. With a 60-pixel undo control, fixed is
    // 1+60+6+14+6+44+1 = 132, so a 400-pixel row gives (400−132)/8 = 33; a row too narrow keeps 28
    // and runs past its right edge.
    const int keyWidth = std::clamp((width() - fixed) / 8, kMinimumKeyWidth, kMaximumKeyWidth);
    // Centres the 44-pixel keys in the 48-pixel row, 2 pixels above and below.
    const int y = (kRowHeight - kKeyHeight) / 2;
    int x = 1;
    undoRedo_->setGeometry(x, y, undoWidth, kKeyHeight);
    x += undoWidth + kGroupGap;
    for (KRSwipeButton* key : keys_) {
        key->setGeometry(x, y, keyWidth, kKeyHeight);
        x += keyWidth + kGap;
    }
    // The loop left a key gap after the last key; this widens it to a group gap before the hide
    // button.
    x += kGroupGap - kGap;
    hideKeyboard_->setGeometry(x, y, kHideWidth, kKeyHeight);
}

void KRExtraKeysRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

void KRExtraKeysRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) refreshIcons();
    QWidget::changeEvent(event);
}

void KRExtraKeysRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Factor 106 makes the row slightly darker than the window colour, with a hairline along its
    // top.
    painter.fillRect(rect(), palette().color(QPalette::Window).darker(106));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}

void KRExtraKeysRow::refreshIcons() {
    hideKeyboard_->setIcon(KRIcons::icon(KRIcon::hideKeyboard, palette().color(QPalette::ButtonText)));
}

} // namespace kr
