#pragma once

#include <QPointF>

#include <cstdint>
#include <optional>
#include <vector>

namespace kr {

// Recognises the editor's gestures from raw touch points: tap, double tap, long press, tap-and-drag (a tap,
// then a press that moves), swipes with one to three fingers (at most 0.2 seconds, at least 25 points,
// more horizontal than vertical), two- and three-finger taps, one-finger panning and two-finger pinching.
// Times are milliseconds; points are in the view's widget coordinates.
class KRTouchGestureTracker {
public:
    enum class Kind {
        tap,
        doubleTap,
        longPressBegan,
        longPressMoved,
        longPressEnded,
        tapAndDragBegan,
        tapAndDragMoved,
        tapAndDragEnded,
        swipe,
        twoFingerTap,
        threeFingerTap,
        pan,
        pinch,
        pinchEnded,
    };
    struct Gesture {
        Gesture(Kind kind, QPointF point, int touches, bool right = false, QPointF delta = {},
                double scaleFactor = 1)
            : kind(kind), point(point), touches(touches), right(right), delta(delta),
              scaleFactor(scaleFactor) {}
        Kind kind;
        QPointF point; // where it happened (the centre of the touches)
        int touches = 1;
        bool right = false;     // swipes
        QPointF delta;          // pans: the movement since the last report
        double scaleFactor = 1; // pinches: the spread since the pinch began
    };

    static constexpr int64_t kLongPressMs = 500;
    static constexpr int64_t kSwipeMs = 200;
    static constexpr double kSwipeDistance = 25;
    static constexpr double kSlop = 10;
    static constexpr int64_t kDoubleTapMs = 300;

    // The touch points of this moment (pressed or moving), or an empty list once every finger is lifted.
    std::vector<Gesture> update(const std::vector<QPointF>& points, int64_t timeMs);
    // Called when a long press may have become due.
    std::vector<Gesture> timerFired(int64_t timeMs);
    void cancel();
    bool active() const { return mode_ != Mode::idle; }

private:
    enum class Mode { idle, pending, secondTap, swipeCandidate, panning, pinching, longPress, tapAndDrag };
    static QPointF centre(const std::vector<QPointF>& points);

    Mode mode_ = Mode::idle;
    int64_t startTime_ = 0;
    QPointF startPoint_;
    QPointF lastPoint_;
    int maxTouches_ = 0;
    double startSpread_ = 0;
    std::optional<int64_t> lastTapTime_;
    QPointF lastTapPoint_;
};

} // namespace kr
