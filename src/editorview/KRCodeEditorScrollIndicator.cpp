/*
 * Draws and drives a scroll indicator tied to one QScrollBar. The bar's place and length come from
 * the scroll bar's range, page step and value. A widget mask lets presses reach only the bar,
 * widened to the grip. Dragging maps the pointer back to a scroll bar value. Scroll bar signals
 * flash the indicator and refresh the mask, and a single-shot timer hides it again unless it is
 * held.
 */
#include "editorview/KRCodeEditorScrollIndicator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kr {

KRCodeEditorScrollIndicator::KRCodeEditorScrollIndicator(Qt::Orientation orientation, QScrollBar& scrollBar,
                                                         std::function<QColor()> background, QWidget* parent)
    : QWidget(parent), orientation_(orientation), scrollBar_(scrollBar), background_(std::move(background)) {
    // Only the rounded bar is painted, so nothing behind the strip is filled.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    hide_.setSingleShot(true);
    hide_.setInterval(kShowMilliseconds);
    connect(&hide_, &QTimer::timeout, this, [this] {
        if (!held_) hide();
    });
    connect(&scrollBar_, &QScrollBar::valueChanged, this, &KRCodeEditorScrollIndicator::scrollBarChanged);
    // A new range can leave nothing to scroll (maximum equals minimum), so the indicator hides;
    // the bar's length and the mask are recomputed either way.
    connect(&scrollBar_, &QScrollBar::rangeChanged, this, [this] {
        if (!isNeeded()) hide();
        updateGrip();
        update();
    });
    hide();
}

void KRCodeEditorScrollIndicator::place(const QRect& area, bool leaveCorner) {
    // When both indicators are needed, each stops kGrip short so they don't overlap in the corner.
    // Example: an area whose right edge is 499 puts a vertical indicator at x 456. Lengths clamp
    // at zero for a tiny area.
    const int corner = leaveCorner ? kGrip : 0;
    if (orientation_ == Qt::Vertical)
        setGeometry(area.right() + 1 - kGrip, area.top(), kGrip, std::max(0, area.height() - corner));
    else
        setGeometry(area.left(), area.bottom() + 1 - kGrip, std::max(0, area.width() - corner), kGrip);
    updateGrip();
}

bool KRCodeEditorScrollIndicator::isNeeded() const {
    return scrollBar_.maximum() > scrollBar_.minimum();
}

void KRCodeEditorScrollIndicator::flash() {
    if (!isNeeded()) return;
    if (isHidden()) {
        show();
        raise();
    }
    update();
    hide_.start();
}

void KRCodeEditorScrollIndicator::scrollBarChanged() {
    updateGrip();
    if (!held_) flash();
    update();
}

double KRCodeEditorScrollIndicator::trackLength() const {
    const int length = orientation_ == Qt::Vertical ? height() : width();
    // Example: a 300-pixel vertical indicator has a 294-pixel track; a strip shorter than 6 pixels
    // has none.
    return std::max(0, length - 2 * kInset);
}

std::pair<double, double> KRCodeEditorScrollIndicator::barSpan() const {
    const double track = trackLength();
    const double range = scrollBar_.maximum() - scrollBar_.minimum();
    const double page = std::max(1, scrollBar_.pageStep());
    // The bar's length shows the share of the text on screen, never less than a finger can see.
    const double length = std::min(track, std::max<double>(kMinimumLength, track * page / (range + page)));
    const double fraction = range > 0 ? (scrollBar_.value() - scrollBar_.minimum()) / range : 0;
    return {kInset + fraction * (track - length), length};
}

QRectF KRCodeEditorScrollIndicator::barRect() const {
    const auto [start, length] = barSpan();
    const double thickness = held_ ? kHeldThickness : kThickness;
    if (orientation_ == Qt::Vertical) return {width() - kInset - thickness, start, thickness, length};
    return {start, height() - kInset - thickness, length, thickness};
}

double KRCodeEditorScrollIndicator::along(QPointF point) const {
    return orientation_ == Qt::Vertical ? point.y() : point.x();
}

void KRCodeEditorScrollIndicator::updateGrip() {
    // Only the bar, widened to a finger's breadth and length, takes presses; the rest of the strip belongs
    // to the text below it.
    const auto [start, length] = barSpan();
    // A bar shorter than the grip grows equally at both ends: a 36-pixel bar gains 4 each side to
    // reach 44. Longer bars keep their own length.
    const double grow = std::max(0.0, (kGrip - length) / 2);
    const int from = static_cast<int>(std::floor(start - grow));
    const int size = static_cast<int>(std::ceil(length + 2 * grow));
    setMask(orientation_ == Qt::Vertical ? QRegion(0, from, kGrip, size) : QRegion(from, 0, size, kGrip));
}

QColor KRCodeEditorScrollIndicator::barColor(const QColor& background) {
    return background.lightnessF() > 0.5 ? QColor(0, 0, 0, 120) : QColor(255, 255, 255, 140);
}

void KRCodeEditorScrollIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor background = background_ ? background_() : QColor(Qt::white);
    const QRectF bar = barRect();
    const double radius = std::min(bar.width(), bar.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(bar, radius, radius);
    // A faint rim of the other shade keeps the bar visible over text of its own colour.
    const QColor rim =
        barColor(background).lightnessF() > 0.5 ? QColor(0, 0, 0, 40) : QColor(255, 255, 255, 60);
    painter.setPen(QPen(rim, 1));
    painter.setBrush(barColor(background));
    painter.drawPath(path);
}

void KRCodeEditorScrollIndicator::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    held_ = true;
    hide_.stop();
    const auto [start, length] = barSpan();
    const double at = along(event->position());
    // Taken beside the bar (within the grip): the bar's middle comes under the finger.
    grabOffset_ = at >= start && at <= start + length ? at - start : length / 2;
    // Running the move handler at once jumps the view to the press when the bar was taken beside
    // it.
    mouseMoveEvent(event);
    event->accept();
}

void KRCodeEditorScrollIndicator::mouseMoveEvent(QMouseEvent* event) {
    if (!held_) return;
    const auto [start, length] = barSpan();
    const double free = trackLength() - length;
    // The pointer less the grab offset and the inset, over the room the bar can move in, gives the
    // fraction. Example: free 196, offset 49, pointer 150 gives (150−49−3)/196 = 0.5, so a range
    // of 1000 gives value 500. With no free room the value goes to the top.
    const double fraction =
        free > 0 ? std::clamp((along(event->position()) - grabOffset_ - kInset) / free, 0.0, 1.0) : 0;
    const int range = scrollBar_.maximum() - scrollBar_.minimum();
    scrollBar_.setValue(scrollBar_.minimum() + static_cast<int>(std::lround(fraction * range)));
    // setValue also reaches scrollBarChanged through valueChanged when the value differs; since
    // held_ is set, that neither flashes nor restarts the hide timer.
    updateGrip();
    update();
    event->accept();
}

void KRCodeEditorScrollIndicator::mouseReleaseEvent(QMouseEvent* event) {
    if (!held_) return QWidget::mouseReleaseEvent(event);
    held_ = false;
    // Back to the thin bar. The restarted timer hides it kShowMilliseconds after release.
    updateGrip();
    update();
    hide_.start();
    event->accept();
}

} // namespace kr
