#pragma once

#include <QTimer>
#include <QWidget>

namespace kr {

// A stepper drawn by us: touching the upper half increases the value by one, the lower half decreases it,
// within the allowed range. Held, it steps again after kFirstRepeatDelay and then every kRepeatInterval
// until released or a limit is reached. Setting the value does not notify; every step sends valueChanged.
// A touch in a half whose step is impossible (at a limit) is refused and drawn as nothing.
class KRUpDownControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstRepeatDelay = 300; // milliseconds
    static constexpr int kRepeatInterval = 90;
    static constexpr int kCornerRadius = 6;

    explicit KRUpDownControl(QWidget* parent = nullptr);
    ~KRUpDownControl() override;

    int value() const { return value_; }
    void setValue(int value);
    int minimumAllowedValue() const { return minimumAllowedValue_; }
    void setMinimumAllowedValue(int value);
    int maximumAllowedValue() const { return maximumAllowedValue_; }
    void setMaximumAllowedValue(int value);
    // The unit drawn after the number.
    void setUnit(const QString& unit);

    bool isTracking() const { return tracking_; }
    bool isRepeating() const { return arrowTimer_.isActive(); }
    QSize sizeHint() const override { return {115, 71}; }

signals:
    void valueChanged(int value);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool beginTracking(QPointF point);
    void continueTracking(QPointF point);
    void endTracking(QPointF point);
    void cancelTracking();
    // One step in the direction of the touched half; nothing at a limit.
    void processTouchUp();
    void createArrowKeyTimer();
    void timerFired();
    void stopTimer();
    bool canStep(bool up) const;
    // A grey of the light look (level 0 black … 255 white) carried into the widget's palette.
    QColor grey(int level) const;

    int value_ = 0;
    int minimumAllowedValue_ = 0;
    int maximumAllowedValue_ = 0;
    QString unit_ = QStringLiteral("pt");
    bool tracking_ = false;
    bool selected_ = false;
    bool topHalfSelected_ = false;
    bool touchNeedsDisplay_ = false; // a short tap is still drawn pressed once
    bool timerFired_ = false;
    QTimer arrowTimer_;
};

} // namespace kr
