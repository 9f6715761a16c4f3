#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace kr {

// A key of the extra-keys row carrying five characters or commands: a tap gives the middle one (position
// 0), a short swipe towards a corner the one drawn there (1 upper left, 2 upper right, 3 lower left, 4
// lower right). A swipe farther than kCancelDistance on either axis is abandoned, until the finger comes
// back. On a phone the pressed key shows as a tall pop-up above the finger.
class KRSwipeButton : public QWidget {
    Q_OBJECT
public:
    using ActionBlock = std::function<void(int position, const QString& title)>;
    static constexpr double kCornerDistance = 10;
    static constexpr double kCancelDistance = 120;
    static constexpr QSize kPopupSize{100, 138};

    KRSwipeButton(bool tablet, QWidget* parent = nullptr);
    ~KRSwipeButton() override;

    // A position outside 0 … 4 is ignored.
    void setTitle(const QString& title, int position);
    QString title(int position) const;
    void setActionBlock(ActionBlock block) { actionBlock_ = std::move(block); }
    void setActivePosition(int position);
    int activePosition() const { return activePosition_; }
    bool isPressed() const { return pressed_; }
    // The pop-up of a pressed phone key, in the window's coordinates; none while idle or on a tablet.
    std::optional<QRect> popupGeometry() const;

    // The position a finger moved by delta from where it came down points at, or -1 (abandoned).
    static int positionForMovement(QPointF delta);

    // Draws the key into rect: the pop-up form when popup.
    void drawKey(QPainter& painter, const QRectF& rect, bool popup) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void touchBegan(QPointF point);
    void touchMoved(QPointF point);
    void touchEnded(bool cancelled);
    void drawPosition(QPainter& painter, int position, const QRectF& rect, bool popup) const;
    // Width 0 fills the shape with its cross cut out; a wider one strokes its outline (the glow).
    static void drawForwardDelete(QPainter& painter, QPointF centre, double size, const QColor& color,
                                  double glowWidth);

    const bool tablet_;
    ActionBlock actionBlock_;
    std::array<QString, 5> titles_;
    bool pressed_ = false;
    int activePosition_ = -1;
    QPointF startTouchPosition_;
    QWidget* popup_ = nullptr; // a child of the window while pressed on a phone
};

} // namespace kr
