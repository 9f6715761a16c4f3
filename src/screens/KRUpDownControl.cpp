/*
 * Draws and drives a two-half stepper. A press on the upper or lower half starts tracking, a
 * release inside steps once, and a timer steps repeatedly while the press is held. Touch events
 * and left mouse button events both go through beginTracking, continueTracking and endTracking,
 * and cancelTracking serves cancelled touches and hiding. canStep gates both the start of a press
 * and each step, so no step passes a limit. Painting reads the pressed state, the value and the
 * range to draw the gradients, the arrows (grey when a step is impossible) and the centred number
 * with its unit.
 */
#include "screens/KRUpDownControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>

#include <cmath>

namespace kr {

KRUpDownControl::KRUpDownControl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&arrowTimer_, &QTimer::timeout, this, &KRUpDownControl::timerFired);
}

KRUpDownControl::~KRUpDownControl() = default;

void KRUpDownControl::setValue(int value) {
    value_ = value;
    update();
}

void KRUpDownControl::setMinimumAllowedValue(int value) {
    minimumAllowedValue_ = value;
    update();
}

void KRUpDownControl::setMaximumAllowedValue(int value) {
    maximumAllowedValue_ = value;
    update();
}

void KRUpDownControl::setUnit(const QString& unit) {
    unit_ = unit;
    update();
}

bool KRUpDownControl::canStep(bool up) const {
    return up ? value_ < maximumAllowedValue_ : value_ > minimumAllowedValue_;
}

// --- Tracking ---

bool KRUpDownControl::beginTracking(QPointF point) {
    // The split is at half the height: with height 71, a y below 35.5 is the upper half. An
    // impossible half is refused before any state changes.
    const bool top = point.y() < height() / 2.0;
    if (!canStep(top)) return false;
    topHalfSelected_ = top;
    tracking_ = true;
    selected_ = true;
    // This flag makes the paint after a quick release still draw the half pressed once; paintEvent
    // clears it.
    touchNeedsDisplay_ = true;
    update();
    // The first repeat comes kFirstRepeatDelay (300 ms) after the press unless the release comes
    // sooner.
    createArrowKeyTimer();
    return true;
}

void KRUpDownControl::continueTracking(QPointF point) {
    if (!tracking_) return;
    // The repeat goes on while the finger is outside; only the pressed look follows it.
    const bool inside = rect().contains(point.toPoint());
    if (inside != selected_) {
        selected_ = inside;
        update();
    }
}

void KRUpDownControl::endTracking(QPointF point) {
    if (!tracking_) return;
    // The timer stops before the release step, so a timeout cannot add a step after the release.
    stopTimer();
    tracking_ = false;
    // A release after the repeat started adds no step of its own.
    if (rect().contains(point.toPoint()) && !timerFired_) processTouchUp();
    selected_ = false;
    update();
    // If no paint happened since the press, the pending paint still shows the pressed half, and a
    // repaint 100 ms later draws it released.
    if (touchNeedsDisplay_) QTimer::singleShot(100, this, qOverload<>(&QWidget::update));
}

// Unlike endTracking, this never steps.
void KRUpDownControl::cancelTracking() {
    if (!tracking_) return;
    tracking_ = false;
    selected_ = false;
    update();
    stopTimer();
}

void KRUpDownControl::processTouchUp() {
    // This is checked on every step because the timer keeps calling it while the press is held.
    // With a maximum of 10 and a value of 9, the first repeat steps to 10 and later ones do
    // nothing.
    if (!canStep(topHalfSelected_)) return;
    value_ += topHalfSelected_ ? 1 : -1;
    update();
    emit valueChanged(value_);
}

void KRUpDownControl::createArrowKeyTimer() {
    // Cleared here so that endTracking can tell whether any repeat step happened.
    timerFired_ = false;
    arrowTimer_.start(kFirstRepeatDelay);
}

void KRUpDownControl::timerFired() {
    timerFired_ = true;
    // The interval is switched to kRepeatInterval only on the first timeout, so later timeouts
    // come every 90 ms.
    if (arrowTimer_.interval() != kRepeatInterval) arrowTimer_.setInterval(kRepeatInterval);
    processTouchUp();
}

void KRUpDownControl::stopTimer() {
    arrowTimer_.stop();
}

bool KRUpDownControl::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // A touch with no points is still consumed.
        if (touch->points().isEmpty()) return true;
        // Only the first touch point is followed.
        const QPointF point = touch->points().first().position();
        if (event->type() == QEvent::TouchBegin) {
            // A refused touch is not taken, so nothing else happens until the next one.
            event->setAccepted(beginTracking(point));
            return true;
        }
        if (event->type() == QEvent::TouchUpdate)
            continueTracking(point);
        else
            endTracking(point);
        return true;
    }
    case QEvent::TouchCancel:
        cancelTracking();
        return true;
    default:
        return QWidget::event(event);
    }
}

void KRUpDownControl::mousePressEvent(QMouseEvent* event) {
    // An ignored press, whether refused or not from the left button, goes on to the parent widget.
    if (event->button() != Qt::LeftButton || !beginTracking(event->position())) event->ignore();
}

void KRUpDownControl::mouseMoveEvent(QMouseEvent* event) {
    continueTracking(event->position());
}

void KRUpDownControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) endTracking(event->position());
}

void KRUpDownControl::hideEvent(QHideEvent* event) {
    cancelTracking();
    QWidget::hideEvent(event);
}

// --- Drawing ---

QColor KRUpDownControl::grey(int level) const {
    const QColor dark = palette().color(QPalette::Text);
    const QColor light = palette().color(QPalette::Base);
    // Level 0 gives the palette's Text colour and 255 gives its Base colour, mixed linearly in
    // between; level 128 is about halfway.
    const double t = level / 255.0;
    return QColor::fromRgbF(dark.redF() + (light.redF() - dark.redF()) * t,
                            dark.greenF() + (light.greenF() - dark.greenF()) * t,
                            dark.blueF() + (light.blueF() - dark.blueF()) * t);
}

void KRUpDownControl::paintEvent(QPaintEvent*) {
    bool topPressed = false;
    bool bottomPressed = false;
    // The flag keeps the last pressed half drawn once even after selected_ has been cleared.
    if (touchNeedsDisplay_ || selected_) {
        (topHalfSelected_ ? topPressed : bottomPressed) = true;
        touchNeedsDisplay_ = false;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rectangle is inset by half a pixel so the 1-pixel outline lands on whole pixels.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double x = bounds.x();
    const double y = bounds.y();
    const double w = bounds.width();
    const double h = bounds.height();
    const double middle = y + h / 2;
    QPainterPath outline;
    outline.addRoundedRect(bounds, kCornerRadius, kCornerRadius);

    // Fills and highlight lines are clipped to the rounded outline. The outline itself is drawn
    // after restore, without the clip.
    painter.save();
    painter.setClipPath(outline);
    auto gradient = [&](double from, double to, int fromLevel, int toLevel) {
        QLinearGradient fill(0, from, 0, to);
        fill.setColorAt(0, grey(fromLevel));
        fill.setColorAt(1, grey(toLevel));
        painter.fillRect(QRectF(x, from, w, to - from), fill);
    };
    // The whole face gets the base gradient first, and a pressed half is then painted over with
    // its own gradient.
    gradient(y, y + h, 214, 250);
    if (bottomPressed) gradient(middle, y + h, 217, 246);
    if (topPressed) gradient(y, middle, 200, 231);
    painter.setPen(QPen(grey(topPressed ? 188 : 234), 1));
    painter.drawLine(QPointF(x + 3, y + 1.5), QPointF(x + w - 3, y + 1));
    painter.setPen(QPen(grey(244), 1));
    painter.drawLine(QPointF(x + 1, middle + 1), QPointF(x + w - 1, middle + 1));
    painter.restore();

    painter.setPen(QPen(grey(184), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.drawLine(QPointF(x, middle), QPointF(x + w, middle));

    // Each arrow is a triangle 10 pixels wide and 10 tall, centred 17 pixels from the right edge.
    // A lighter copy is drawn one pixel lower beneath it.
    auto arrow = [&](double centreY, bool up, bool possible) {
        const double tip = up ? -5 : 5;
        QPolygonF triangle{QPointF(x + w - 17, centreY + tip), QPointF(x + w - 22, centreY - tip),
                           QPointF(x + w - 12, centreY - tip)};
        painter.setPen(Qt::NoPen);
        painter.setBrush(grey(255));
        painter.drawPolygon(triangle.translated(0, 1));
        painter.setBrush(possible ? grey(107) : grey(197));
        painter.drawPolygon(triangle);
    };
    // The arrows sit at a quarter and at three quarters of the height, the centres of the two
    // halves.
    arrow(y + h / 4, true, canStep(true));
    arrow(y + 3 * h / 4, false, canStep(false));

    QFont valueFont = font();
    valueFont.setBold(true);
    valueFont.setPixelSize(36);
    QFont unitFont = valueFont;
    unitFont.setPixelSize(14);
    const QString number = QString::number(value_);
    const QFontMetricsF valueMetrics(valueFont);
    const QFontMetricsF unitMetrics(unitFont);
    const double vw = valueMetrics.horizontalAdvance(number);
    const double vh = valueMetrics.height();
    const double pw = unitMetrics.horizontalAdvance(unit_);
    // The number and unit, 3 pixels apart, are centred in the width less 46 and shifted right by
    // 12. For example, with w = 114, a 40-wide number and a 16-wide unit start at round((114 − 46
    // − 59) / 2 + 12) = 17.
    const double valueX = std::round((w - 46 - (vw + pw + 3)) / 2 + 12);
    const double valueY = std::round((h - vh) / 2);
    painter.setPen(grey(66));
    painter.setFont(valueFont);
    // The number is centred by its font's full height, and the unit shares its baseline, so the
    // smaller text sits on the same line.
    const double baseline = valueY + valueMetrics.ascent();
    painter.drawText(QPointF(x + valueX, y + baseline), number);
    painter.setFont(unitFont);
    painter.drawText(QPointF(x + valueX + vw + 3, y + baseline), unit_);
}

} // namespace kr
