#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

class QScrollBar;

namespace kr {

// A phone's scroll indicator over one edge of the editor: a thin rounded bar whose place and length show
// which part of the text is on screen. It shows while the text scrolls and for a moment after, only when
// the text is longer (or wider) than the view, and hides again by itself. While it shows, a finger or the
// mouse can take it and drag the view through the whole text; its grip is 44 pixels across however thin
// the bar is drawn, and elsewhere it lets every touch through to the text. The scroll area's own scroll
// bar, never shown, keeps the position.
class KRCodeEditorScrollIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGrip = 44;     // the breadth and least length of what a finger can take
    static constexpr int kThickness = 5; // the bar as drawn, and while it is held
    static constexpr int kHeldThickness = 9;
    static constexpr int kMinimumLength = 36;
    static constexpr int kInset = 3; // from the view's edge and from the other indicator's corner
    static constexpr int kShowMilliseconds = 1200;

    // background answers the colour the bar is drawn over.
    KRCodeEditorScrollIndicator(Qt::Orientation orientation, QScrollBar& scrollBar,
                                std::function<QColor()> background, QWidget* parent);

    // Placed along its edge of area, the view's rectangle in the parent; corner is left free at the end for
    // the other indicator.
    void place(const QRect& area, bool leaveCorner);
    // Shows for a moment, when there is anything to scroll.
    void flash();
    // Whether the text is longer (wider) than the view, so that the indicator may show at all.
    bool isNeeded() const;
    // The bar as drawn, in the indicator's coordinates.
    QRectF barRect() const;
    bool isHeld() const { return held_; }

    // The bar's colours over a background: dark over light themes, light over dark ones.
    static QColor barColor(const QColor& background);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The bar's start and length along the track, in pixels of the track.
    std::pair<double, double> barSpan() const;
    double trackLength() const;
    double along(QPointF point) const;
    void updateGrip();
    void scrollBarChanged();

    const Qt::Orientation orientation_;
    QScrollBar& scrollBar_;
    const std::function<QColor()> background_;
    QTimer hide_;
    bool held_ = false;
    double grabOffset_ = 0; // where on the bar it was taken, along the track
};

} // namespace kr
