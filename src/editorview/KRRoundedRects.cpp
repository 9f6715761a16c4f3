#include "editorview/KRRoundedRects.h"

#include <QPainter>

#include <algorithm>

namespace kr {

namespace {

enum class Corner { plain, outer, flush };

// How a corner at edge x meets the neighbour's edge n: it reaches out beyond it (plain: rounded inwards),
// stays inside it (outer: bends outwards into the neighbour) or lines up with it (flush: square).
Corner classifyLeft(double x, double neighbour, double tolerance) {
    if (neighbour < x - tolerance) return Corner::outer;
    if (neighbour > x + tolerance) return Corner::plain;
    return Corner::flush;
}

Corner classifyRight(double right, double neighbourRight, double tolerance) {
    if (right < neighbourRight - tolerance) return Corner::outer;
    if (right > neighbourRight + tolerance) return Corner::plain;
    return Corner::flush;
}

} // namespace

QPainterPath KRRoundedRects::path() const {
    QPainterPath path;
    for (size_t i = 0; i < rects_.size(); ++i) {
        const QRectF& r = rects_[i];
        const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
        const double tol = 0.2 * std::min(w, h);
        const double rad = std::min({tol, w / 2, h / 2});
        Corner topLeft = Corner::plain, topRight = Corner::plain;
        Corner bottomLeft = Corner::plain, bottomRight = Corner::plain;
        if (i > 0) {
            const QRectF& p = rects_[i - 1];
            topLeft = classifyLeft(x, p.x(), tol);
            topRight = classifyRight(x + w, p.right(), tol);
        }
        if (i + 1 < rects_.size()) {
            const QRectF& n = rects_[i + 1];
            bottomLeft = classifyLeft(x, n.x(), tol);
            bottomRight = classifyRight(x + w, n.right(), tol);
        }
        const auto leftX = [&](Corner c) {
            return c == Corner::plain ? x + rad : c == Corner::outer ? x - rad : x;
        };
        const auto rightX = [&](Corner c) {
            return c == Corner::plain ? x + w - rad : c == Corner::outer ? x + w + rad : x + w;
        };

        // A hair of overlap with the line above makes the union one shape rather than shapes that touch.
        const double overlap = i > 0 ? 0.01 : 0;
        QPainterPath shape;
        shape.moveTo(leftX(topLeft), y - overlap);
        shape.lineTo(rightX(topRight), y - overlap);
        if (topRight != Corner::flush) shape.quadTo(x + w, y - overlap, x + w, y + rad);
        if (bottomRight == Corner::flush) {
            shape.lineTo(x + w, y + h);
        } else {
            shape.lineTo(x + w, y + h - rad);
            shape.quadTo(x + w, y + h, rightX(bottomRight), y + h);
        }
        shape.lineTo(leftX(bottomLeft), y + h);
        if (bottomLeft != Corner::flush) shape.quadTo(x, y + h, x, y + h - rad);
        if (topLeft == Corner::flush) {
            shape.lineTo(x, y - overlap);
        } else {
            shape.lineTo(x, y + rad);
            shape.quadTo(x, y - overlap, leftX(topLeft), y - overlap);
        }
        shape.closeSubpath();
        path = path.united(shape);

        // A line that ends before the previous one starts: a bar joins the two shapes.
        if (i > 0) {
            const QRectF& p = rects_[i - 1];
            if (x + w < p.x()) {
                const double ptol = 0.2 * std::min(p.width(), p.height());
                QPainterPath bar;
                bar.addRect(QRectF(x + w, y, p.x() - (x + w) + p.width() - ptol, 1));
                path = path.united(bar);
            }
        }
    }
    return path;
}

void KRRoundedRects::drawInContext(QPainter& painter, std::optional<QColor> fill,
                                   std::optional<QColor> stroke) const {
    if (rects_.empty()) return;
    const QPainterPath outline = path();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (fill) painter.fillPath(outline, *fill);
    if (stroke) painter.strokePath(outline, QPen(*stroke, 1));
    painter.restore();
}

} // namespace kr
