/*
 * Draws each icon as vector strokes and fills in a 24-unit design square. paint scales that square
 * to the largest square centred in the target rectangle. KRPaintedIconEngine gives QIcon this
 * painting at any requested size and device pixel ratio. Its colour is fixed when the icon is
 * made, and disabled icons fade to 30% of that colour's alpha.
 */
#include "screens/KRIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kr {

namespace {

// Side of the design square; every coordinate in drawIcon is in these units.
constexpr double kBox = 24;
// Stroke width in design units, so it scales with the icon.
constexpr double kStroke = 1.8;

// An arrow bent back on itself: the undo shape; redo is its mirror image.
QPainterPath undoPath() {
    QPainterPath path;
    path.moveTo(8, 5);
    path.lineTo(3.5, 9.5);
    path.lineTo(8, 14);
    path.moveTo(4, 9.5);
    path.lineTo(14, 9.5);
    path.cubicTo(18.5, 9.5, 21, 12, 21, 15);
    path.cubicTo(21, 18, 18.5, 20, 14, 20);
    path.lineTo(10, 20);
    return path;
}

void drawGear(QPainter& painter, const QColor& color) {
    QPainterPath gear;
    // Eight teeth of four points each give a 32-point outline.
    constexpr int teeth = 8;
    constexpr double outer = 10.5;
    constexpr double inner = 7.8;
    for (int i = 0; i < teeth * 4; ++i) {
        // Each tooth: rise, top, fall, gap.
        const double angle = (i / 4 + (i % 4) * 0.25 - 0.125) * 2 * std::numbers::pi / teeth;
        // Steps 1 and 2 lie on the outer radius and form the tooth's top; steps 0 and 3 lie on the
        // inner radius and form the gap.
        const double radius = (i % 4 == 1 || i % 4 == 2) ? outer : inner;
        const QPointF point(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    gear.addEllipse(QPointF(12, 12), 3.2, 3.2);
    // Odd-even filling leaves the centre circle as a hole.
    gear.setFillRule(Qt::OddEvenFill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(gear);
}

void drawIcon(QPainter& painter, KRIcon icon, const QColor& color) {
    QPen pen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case KRIcon::preview: {
        QPainterPath eye;
        eye.moveTo(2, 12);
        eye.quadTo(12, 2, 22, 12);
        eye.quadTo(12, 22, 2, 12);
        painter.drawPath(eye);
        // The pupil is filled while the pen still strokes its edge.
        painter.setBrush(color);
        painter.drawEllipse(QPointF(12, 12), 3.4, 3.4);
        break;
    }
    case KRIcon::search:
        painter.drawEllipse(QPointF(10, 10), 6.5, 6.5);
        // The handle is drawn thicker than the lens.
        pen.setWidthF(2.6);
        painter.setPen(pen);
        painter.drawLine(QPointF(15, 15), QPointF(21, 21));
        break;
    case KRIcon::symbolList:
        for (int row = 0; row < 3; ++row) {
            const double y = 6 + row * 6;
            painter.drawLine(QPointF(9, y), QPointF(21, y));
            // Only the bullets are filled; the brush is cleared again after each one.
            painter.setBrush(color);
            painter.drawEllipse(QPointF(4.5, y), 1.4, 1.4);
            painter.setBrush(Qt::NoBrush);
        }
        break;
    case KRIcon::documentSettings: {
        QPainterPath page;
        page.moveTo(14, 2.5);
        page.lineTo(5, 2.5);
        page.lineTo(5, 21.5);
        page.lineTo(19, 21.5);
        page.lineTo(19, 7.5);
        page.closeSubpath();
        // A second subpath draws the page's folded corner.
        page.moveTo(14, 2.5);
        page.lineTo(14, 7.5);
        page.lineTo(19, 7.5);
        painter.drawPath(page);
        pen.setWidthF(1.4);
        painter.setPen(pen);
        for (double y : {11.5, 14.5, 17.5})
            painter.drawLine(QPointF(8, y), QPointF(16, y));
        break;
    }
    case KRIcon::settings:
        drawGear(painter, color);
        break;
    case KRIcon::action: {
        QPainterPath box;
        box.moveTo(8.5, 9);
        box.lineTo(5, 9);
        box.lineTo(5, 21.5);
        box.lineTo(19, 21.5);
        box.lineTo(19, 9);
        box.lineTo(15.5, 9);
        painter.drawPath(box);
        painter.drawLine(QPointF(12, 2.5), QPointF(12, 14.5));
        QPainterPath head;
        head.moveTo(8, 6.5);
        head.lineTo(12, 2.5);
        head.lineTo(16, 6.5);
        painter.drawPath(head);
        break;
    }
    case KRIcon::undo:
        painter.drawPath(undoPath());
        break;
    case KRIcon::redo:
        painter.save();
        painter.translate(kBox, 0);
        // Translating by 24 and then mirroring maps x to 24 - x, so redo is undo flipped within
        // the same square.
        painter.scale(-1, 1);
        painter.drawPath(undoPath());
        painter.restore();
        break;
    case KRIcon::hideKeyboard: {
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(2, 3, 20, 12.5), 2, 2);
        // The keys are filled without an outline; the pen comes back for the chevron below.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 5; ++column)
                painter.drawRect(QRectF(4.6 + column * 3.3, 5.6 + row * 3, 1.8, 1.6));
        painter.drawRect(QRectF(7.5, 11.6, 9, 1.6));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QPainterPath chevron;
        chevron.moveTo(8.5, 18.5);
        chevron.lineTo(12, 21.5);
        chevron.lineTo(15.5, 18.5);
        painter.drawPath(chevron);
        break;
    }
    }
}

// Paints the icon at whatever size and pixel ratio it is asked for.
class KRPaintedIconEngine : public QIconEngine {
public:
    KRPaintedIconEngine(KRIcon icon, QColor color) : icon_(icon), color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = color_;
        // Only the disabled mode changes the colour; the state is ignored.
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.3);
        KRIcons::paint(*painter, icon_, rect, color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // The pixmap is sized in device pixels and tagged with the ratio, so painting in logical
        // size covers it; 24×24 at scale 2 makes 48×48 pixels.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        // The pixmap starts with undefined content, so it is cleared to transparent first.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new KRPaintedIconEngine(icon_, color_); }

private:
    KRIcon icon_;
    QColor color_;
};

} // namespace

QIcon KRIcons::icon(KRIcon icon, const QColor& color) {
    return QIcon(new KRPaintedIconEngine(icon, color));
}

void KRIcons::paint(QPainter& painter, KRIcon icon, const QRectF& rect, const QColor& color) {
    // For a 30×20 rectangle the side is 20, so the square is shifted 5 in from the left and scaled
    // by 20/24.
    const double side = std::min(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center() - QPointF(side / 2, side / 2));
    painter.scale(side / kBox, side / kBox);
    drawIcon(painter, icon, color);
    painter.restore();
}

} // namespace kr
