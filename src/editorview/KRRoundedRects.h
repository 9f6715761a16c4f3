#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace kr {

// Turns the per-visual-line rectangles of a selection (top to bottom) into one outline with rounded
// corners: corners where a line reaches beyond its neighbour bend outwards, so adjacent lines merge into
// one shape, and lines that do not overlap are joined by a thin bar.
class KRRoundedRects {
public:
    void addRect(const QRectF& rect) { rects_.push_back(rect); }
    bool isEmpty() const { return rects_.empty(); }
    const std::vector<QRectF>& rects() const { return rects_; }

    QPainterPath path() const;
    // Fill and/or stroke (1 point wide) the outline; nothing before the first addRect.
    void drawInContext(QPainter& painter, std::optional<QColor> fill, std::optional<QColor> stroke) const;

private:
    std::vector<QRectF> rects_;
};

} // namespace kr
