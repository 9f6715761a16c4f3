/*
 * Paints a checkable button as a pill-shaped switch. The track takes the highlight colour when on
 * and a muted colour when off, and it fades when disabled. The knob sits at the right end when
 * checked and at the left end when not, and a ring is drawn when the switch has focus.
 */
#include "screens/KRFormSwitch.h"

#include "screens/KRChromePalette.h"

#include <QPainter>

namespace kr {

KRFormSwitch::KRFormSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab focus only: a click does not take focus, so the focus ring comes from the keyboard.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void KRFormSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const bool dark = KRChromePalette::isDark(colours);
    // The half-pixel inset keeps the pill's edge on whole pixels.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height makes both ends fully round.
    const double radius = pill.height() / 2;
    QColor track = isChecked() ? colours.color(QPalette::Highlight) : colours.color(QPalette::Mid);
    if (!isEnabled()) track.setAlphaF(0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(pill, radius, radius);
    // The knob, with a faint edge so it stays visible on a light track.
    const double inset = 2;
    const double size = pill.height() - 2 * inset;
    // For example, a 31 px tall switch has a 30 px pill and a 26 px knob; unchecked, the knob's x
    // is 0.5 + 2 = 2.5.
    const double x = isChecked() ? pill.right() - inset - size : pill.left() + inset;
    const QRectF knob(x, pill.top() + inset, size, size);
    // The knob's edge is darker on a dark palette.
    painter.setPen(QPen(dark ? QColor(0, 0, 0, 90) : QColor(0, 0, 0, 40), 1));
    // The knob greys slightly while pressed.
    painter.setBrush(isDown() ? QColor(232, 232, 232) : QColor(Qt::white));
    painter.drawEllipse(knob);
    if (hasFocus()) {
        painter.setPen(QPen(colours.color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The ring sits 1 px outside the pill, with its radius grown by the same amount.
        painter.drawRoundedRect(pill.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

} // namespace kr
