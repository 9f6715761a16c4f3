/*
 * Turns touches and left-button mouse input into a choice among five titles. touchBegan records
 * the start point, touchMoved maps the offset from it to an active position through
 * positionForMovement, and touchEnded calls the action block with that position and its title. On
 * a phone, a press also shows a pop-up widget in the window that paints this same key in a larger
 * form through drawKey. The key and its pop-up read the same pressed_ and activePosition_, so
 * every change repaints both. Drawing splits the rectangle into a centre area and four corner
 * quarters; drawPosition paints each title, and the forward-delete sign is drawn as a path.
 */
#include "screens/KRSwipeButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

const QString kForwardDelete = QStringLiteral("⌦");
const QString kTab = QStringLiteral("⇥");

QFont systemFont(const QFont& base, int pixelSize, bool bold = false) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A palette counts as light when the button face is lighter than the button text; this choice sets
// the shadow, the pressed face and the emboss.
bool isLight(const QPalette& palette) {
    return palette.color(QPalette::Button).lightness() > palette.color(QPalette::ButtonText).lightness();
}

// The pressed key of a phone, drawn above the row over the editor; the touches stay with the key.
class SwipeButtonPopup : public QWidget {
public:
    SwipeButtonPopup(const KRSwipeButton& key, QWidget* window) : QWidget(window), key_(key) {
        setObjectName("swipeButtonPopup");
        // Being transparent to mouse events, the pop-up never takes presses or moves away from the
        // key underneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setPalette(key.palette());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // true selects the pop-up form: the taller phone layout and bold titles.
        key_.drawKey(painter, rect(), true);
    }

private:
    const KRSwipeButton& key_;
};

} // namespace

KRSwipeButton::KRSwipeButton(bool tablet, QWidget* parent) : QWidget(parent), tablet_(tablet) {
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::NoFocus);
}

KRSwipeButton::~KRSwipeButton() {
    delete popup_;
}

void KRSwipeButton::setTitle(const QString& title, int position) {
    // titles_ has five entries, so any other position is dropped without repainting.
    if (position < 0 || position >= static_cast<int>(titles_.size())) return;
    titles_[static_cast<size_t>(position)] = title;
    update();
}

QString KRSwipeButton::title(int position) const {
    if (position < 0 || position >= static_cast<int>(titles_.size())) return {};
    return titles_[static_cast<size_t>(position)];
}

void KRSwipeButton::setActivePosition(int position) {
    // Returning early on an unchanged position avoids repainting on every small finger move.
    if (position == activePosition_) return;
    activePosition_ = position;
    update();
    if (popup_) popup_->update();
}

std::optional<QRect> KRSwipeButton::popupGeometry() const {
    if (!popup_ || !popup_->isVisible()) return std::nullopt;
    return popup_->geometry();
}

// Worked offsets: (5,−3) stays in the 10-pixel dead zone and gives 0; (15,−20) gives 1+0+1 = 2
// (upper right); (−30,40) gives 1+2+0 = 3 (lower left); (130,0) passes 120 and gives −1. Each move
// is measured from the start point, so coming back within range chooses a position again.
int KRSwipeButton::positionForMovement(QPointF delta) {
    const double dx = delta.x();
    const double dy = delta.y();
    // Both axes must be under the corner distance for a tap, so a diagonal of 9 by 9 still chooses
    // the centre.
    if (std::abs(dx) < kCornerDistance && std::abs(dy) < kCornerDistance) return 0;
    if (std::abs(dx) > kCancelDistance || std::abs(dy) > kCancelDistance) return -1;
    // No movement on an axis counts as up or left.
    return 1 + (dy > 0 ? 2 : 0) + (dx > 0 ? 1 : 0);
}

// --- Touches and the mouse ---

void KRSwipeButton::touchBegan(QPointF point) {
    // Only a phone key gets a pop-up, and not a key that is its own top-level window. Example: a
    // 60×50 key at (200,400) in the window gets a pop-up at x = 200 + (60−100)/2 = 180 and y = 400
    // + 50 − 138 − 1 = 311.
    if (!tablet_ && window() != this) {
        // 100 × 138, centred on the key, its bottom one pixel above the key's bottom.
        const QPoint origin = mapTo(window(), QPoint(0, 0));
        const QRect popup(origin.x() + (width() - kPopupSize.width()) / 2,
                          origin.y() + height() - kPopupSize.height() - 1, kPopupSize.width(),
                          kPopupSize.height());
        // The pop-up is created once and reused; its palette is refreshed on each press so a theme
        // change shows.
        if (!popup_) popup_ = new SwipeButtonPopup(*this, window());
        popup_->setPalette(palette());
        popup_->setGeometry(popup);
        popup_->raise();
        popup_->show();
    }
    startTouchPosition_ = point;
    pressed_ = true;
    // A press with no movement chooses the centre title.
    activePosition_ = 0;
    update();
    if (popup_) popup_->update();
}

void KRSwipeButton::touchMoved(QPointF point) {
    // Moves that arrive without a press in progress are ignored.
    if (!pressed_) return;
    setActivePosition(positionForMovement(point - startTouchPosition_));
}

void KRSwipeButton::touchEnded(bool cancelled) {
    if (!pressed_) return;
    // State is cleared and the pop-up hidden before the action block runs, so the callback sees an
    // idle key. A cancelled touch or an abandoned position (−1) produces no action.
    startTouchPosition_ = QPointF();
    const int position = activePosition_;
    pressed_ = false;
    activePosition_ = -1;
    if (popup_) popup_->hide();
    update();
    if (!cancelled && actionBlock_ && position >= 0) actionBlock_(position, title(position));
}

bool KRSwipeButton::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // A touch event without points is still consumed, so it does not fall through to
        // synthesized mouse handling.
        if (touch->points().isEmpty()) return true;
        const QPointF point = touch->points().first().position();
        if (event->type() == QEvent::TouchBegin)
            touchBegan(point);
        else if (event->type() == QEvent::TouchUpdate)
            touchMoved(point);
        else {
            // The lifting point is passed to touchMoved first, so the position where the finger
            // leaves decides the result.
            touchMoved(point);
            touchEnded(false);
        }
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        // A cancelled touch resets the key without calling the action block.
        touchEnded(true);
        return true;
    default:
        return QWidget::event(event);
    }
}

void KRSwipeButton::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a press; any other button leaves the key idle.
    if (event->button() == Qt::LeftButton) touchBegan(event->position());
}

void KRSwipeButton::mouseMoveEvent(QMouseEvent* event) {
    touchMoved(event->position());
}

void KRSwipeButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    touchMoved(event->position());
    touchEnded(false);
}

// --- Drawing ---

void KRSwipeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A phone's pressed key is drawn by its pop-up; the key itself shows as pressed beneath it.
    drawKey(painter, rect(), false);
}

void KRSwipeButton::drawKey(QPainter& painter, const QRectF& rect, bool popup) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QRectF key = rect.adjusted(1.5, 1.5, -1.5, -1.5);
    // A shadow line under the key, as keyboard keys have.
    painter.setPen(Qt::NoPen);
    // lighter(100) leaves the shadow colour unchanged; a factor under 100 makes it darker, to 60%,
    // on dark themes.
    painter.setBrush(colors.color(QPalette::Shadow).lighter(isLight(colors) ? 100 : 60));
    painter.drawRoundedRect(key.translated(0, 1), 5, 5);
    // Keys stand out from the row as a keyboard's keys do.
    QColor face = colors.color(QPalette::Light);
    // A phone key shows the Mid colour beneath its pop-up. A pressed tablet key is darkened 15% in
    // a light theme; in a dark theme darker(80) lightens it instead.
    if (pressed_ && !popup && !tablet_)
        face = colors.color(QPalette::Mid);
    else if (pressed_ && tablet_)
        face = face.darker(isLight(colors) ? 115 : 80);
    painter.setBrush(face);
    painter.drawRoundedRect(key, 5, 5);

    const bool bigPopup = popup && !tablet_;
    const double width = rect.width();
    // The phone pop-up spends only its top 96 pixels on the titles. For a 100×138 pop-up the
    // centre area is 100×96 and each corner 50×48; elsewhere the full height is used.
    const double content = bigPopup ? 96 : rect.height();
    const double corner = content / 2;
    const QPointF o = rect.topLeft();
    // The centre area overlaps the four corners, and position 0 is drawn first.
    drawPosition(painter, 0, QRectF(o.x(), o.y(), width, content), popup);
    drawPosition(painter, 1, QRectF(o.x(), o.y(), width / 2, corner), popup);
    drawPosition(painter, 2, QRectF(o.x() + width / 2, o.y(), width / 2, corner), popup);
    drawPosition(painter, 3, QRectF(o.x(), o.y() + corner, width / 2, corner), popup);
    drawPosition(painter, 4, QRectF(o.x() + width / 2, o.y() + corner, width / 2, corner), popup);
    painter.restore();
}

void KRSwipeButton::drawPosition(QPainter& painter, int position, const QRectF& rect, bool popup) const {
    const QString text = title(position);
    if (text.isEmpty()) return;
    const bool phone = !tablet_;
    // On a phone, the key itself never highlights its active title while pressed, because the
    // pop-up above it shows that title.
    const bool active = position == activePosition_ && (popup || tablet_ || !pressed_);
    const bool phoneIdle = phone && !popup;
    QFont font;
    // Sizes: an active title is 18 pixels on a tablet and 24 on a phone, bold. Idle corners on a
    // phone are 10, or 12 for a single one of * , - . ~. Other titles in the phone pop-up are 18
    // bold, and everything else is 15 on a tablet or 16 on a phone.
    if (active)
        font = systemFont(this->font(), tablet_ ? 18 : 24, true);
    else if (phoneIdle && position > 0)
        font = systemFont(this->font(), QStringLiteral("*,-.~").contains(text) && text.size() == 1 ? 12 : 10);
    else if (phone && popup)
        font = systemFont(this->font(), 18, true);
    else
        font = systemFont(this->font(), tablet_ ? 15 : 16);
    // The tab sign is enlarged on tablets: 15 × 1.3 = 19.5 rounds to 20, and 18 × 1.3 = 23.4
    // rounds to 23.
    if (tablet_ && text == kTab) font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * 1.3)));

    const QPalette& colors = palette();
    // The chosen character in the accent colour inside a soft glow of it, readable on light and dark keys.
    QColor glow = colors.color(QPalette::Highlight);
    glow.setAlphaF(0.25);
    const QColor ink = active ? colors.color(QPalette::Highlight) : colors.color(QPalette::ButtonText);
    const QPointF centre = rect.center();
    if (text == kForwardDelete) {
        // In a corner (outside the phone pop-up) the sign is at most 12 and otherwise 0.6 of the
        // area height; a corner 25 high gives min(12, 15) = 12. The centre and phone pop-up
        // positions use 22.
        const double size = position > 0 && !(phone && popup) ? std::min(12.0, rect.height() * 0.6) : 22;
        if (active) drawForwardDelete(painter, centre, size, glow, 6);
        drawForwardDelete(painter, centre, size, ink, 0);
        return;
    }
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(text);
    // The text is centred horizontally on its advance and vertically on the font height, and the
    // baseline is then moved down by the ascent. Both coordinates are rounded to whole pixels so
    // the text stays sharp.
    const QPointF baseline(std::round(rect.x() + (rect.width() - textWidth) / 2),
                           std::round(rect.y() + (rect.height() - metrics.height()) / 2) + metrics.ascent());
    if (active) {
        // The glow: the letters' outline widened in the glow colour beneath them.
        QPainterPath outline;
        outline.addText(baseline, font, text);
        // The outline is stroked 6 wide in the translucent colour, then filled solid over the
        // stroke, leaving a halo around the letters.
        painter.setPen(QPen(glow, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(glow);
        painter.drawPath(outline);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPath(outline);
        return;
    }
    painter.setFont(font);
    // On light keys a white copy of the text one pixel lower gives an engraved look; dark themes
    // skip it.
    if (isLight(colors)) {
        painter.setPen(QColor(255, 255, 255, 200));
        painter.drawText(baseline + QPointF(0, 1), text);
    }
    painter.setPen(ink);
    painter.drawText(baseline, text);
}

void KRSwipeButton::drawForwardDelete(QPainter& painter, QPointF centre, double size, const QColor& color,
                                      double glowWidth) {
    // A key cap pointing right with an X cut out, designed in a 100-unit box.
    QPainterPath cap;
    // The cap occupies x 0…100 and y −83…−17, so the centre of its box is (50,−50).
    cap.moveTo(8.05, -82.66);
    cap.lineTo(64.56, -82.66);
    cap.lineTo(68.21, -81.81);
    cap.lineTo(70.97, -79.61);
    cap.lineTo(99.95, -50.09);
    cap.lineTo(70.97, -20.25);
    cap.lineTo(68.21, -18.13);
    cap.lineTo(64.56, -17.34);
    cap.lineTo(8.05, -17.34);
    cap.quadTo(0.05, -17.34, 0.05, -25.34);
    cap.lineTo(0.05, -74.66);
    cap.quadTo(0.05, -82.66, 8.05, -82.66);
    cap.closeSubpath();
    const QPolygonF cross{{25.63, -70.43}, {38.98, -57.03}, {52.33, -70.43}, {59.45, -63.21},
                          {46.15, -49.82}, {59.45, -36.43}, {52.33, -29.21}, {38.98, -42.61},
                          {25.63, -29.21}, {18.37, -36.43}, {31.77, -49.82}, {18.37, -63.21}};
    QPainterPath x;
    x.addPolygon(cross);
    x.closeSubpath();
    painter.save();
    // These transforms scale the 100-unit design to size and place its box centre (50,−50) on
    // centre; a size of 22 uses a scale of 0.22.
    painter.translate(centre);
    painter.scale(size / 100, size / 100);
    painter.translate(-50, 50);
    if (glowWidth > 0) {
        QPen pen(color, glowWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // Being cosmetic keeps the glow 6 device pixels wide whatever the scale.
        pen.setCosmetic(true);
        painter.setPen(pen);
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(color);
    // The glow strokes the whole cap; the solid pass fills the cap with the cross subtracted, so
    // the key face shows through it.
    painter.drawPath(glowWidth > 0 ? cap : cap.subtracted(x));
    painter.restore();
}

} // namespace kr
