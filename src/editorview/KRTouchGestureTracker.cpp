/*
 * Turns a stream of touch-point snapshots into gesture reports through a state machine held in
 * mode_. The owner calls update with the current points on every press or move, and with an empty
 * list once every finger is lifted. The first snapshot after idle records the start time, centre,
 * touch count and spread; later snapshots are compared against them; the lift reports what the
 * final mode stands for and returns to idle. Only timerFired enters longPress, so the owner must
 * call it when a long press may be due.
 */
#include "editorview/KRTouchGestureTracker.h"

#include <QLineF>

#include <cmath>

namespace kr {

// With no points this answers (0, 0) instead of dividing by zero.
QPointF KRTouchGestureTracker::centre(const std::vector<QPointF>& points) {
    QPointF sum;
    for (const QPointF& point : points)
        sum += point;
    return points.empty() ? sum : sum / static_cast<double>(points.size());
}

void KRTouchGestureTracker::cancel() {
    mode_ = Mode::idle;
}

std::vector<KRTouchGestureTracker::Gesture> KRTouchGestureTracker::update(const std::vector<QPointF>& points,
                                                                          int64_t timeMs) {
    std::vector<Gesture> gestures;
    if (points.empty()) {
        // Every finger is lifted.
        const int64_t elapsed = timeMs - startTime_;
        const QPointF d = lastPoint_ - startPoint_;
        switch (mode_) {
        // Still pending at lift means no movement past kSlop, no pinch and no long press: a tap,
        // sized by the most fingers seen at once. Four or more fingers report nothing.
        case Mode::pending:
            if (maxTouches_ == 2) {
                gestures.push_back({Kind::twoFingerTap, startPoint_, 2});
            } else if (maxTouches_ == 3) {
                gestures.push_back({Kind::threeFingerTap, startPoint_, 3});
            } else if (maxTouches_ == 1) {
                gestures.push_back({Kind::tap, startPoint_, 1});
                // This lets the next single press within kDoubleTapMs and 30 points start as
                // secondTap.
                lastTapTime_ = timeMs;
                lastTapPoint_ = startPoint_;
            }
            break;
        case Mode::secondTap:
            gestures.push_back({Kind::doubleTap, startPoint_, 1});
            // Clearing the tap keeps a third tap from making a second double tap.
            lastTapTime_.reset();
            break;
        case Mode::swipeCandidate:
            // The whole movement is checked at lift: 40 points right and 5 down within 150 ms is a
            // right swipe; 20 points right reports nothing.
            if (elapsed <= kSwipeMs && std::abs(d.x()) > std::abs(d.y()) && std::abs(d.x()) >= kSwipeDistance)
                gestures.push_back({Kind::swipe, startPoint_, maxTouches_, d.x() > 0});
            break;
        case Mode::longPress:
            gestures.push_back({Kind::longPressEnded, lastPoint_, 1});
            break;
        case Mode::tapAndDrag:
            gestures.push_back({Kind::tapAndDragEnded, lastPoint_, 1});
            break;
        case Mode::pinching:
            gestures.push_back({Kind::pinchEnded, lastPoint_, 2});
            break;
        default:
            break;
        }
        mode_ = Mode::idle;
        return gestures;
    }

    // Several fingers are tracked as their centre, so a two-finger pan follows their midpoint.
    const QPointF point = centre(points);
    if (mode_ == Mode::idle) {
        startTime_ = timeMs;
        startPoint_ = point;
        lastPoint_ = point;
        maxTouches_ = static_cast<int>(points.size());
        startSpread_ = points.size() >= 2 ? QLineF(points[0], points[1]).length() : 0;
        const bool nearLastTap = lastTapTime_ && timeMs - *lastTapTime_ <= kDoubleTapMs &&
                                 QLineF(point, lastTapPoint_).length() < 30;
        mode_ = points.size() == 1 && nearLastTap ? Mode::secondTap : Mode::pending;
        return gestures;
    }

    const int count = static_cast<int>(points.size());
    if (count > maxTouches_) {
        maxTouches_ = count;
        // A finger added later raises the count, so a touch ending with two fingers is a
        // two-finger tap, and the pinch scale restarts from the new pair.
        if (count >= 2) startSpread_ = QLineF(points[0], points[1]).length();
    }
    const int64_t elapsed = timeMs - startTime_;
    const QPointF d = point - startPoint_;
    const QPointF step = point - lastPoint_;
    // Measured from the start point, so slow drift counts once it adds up to more than 10 points.
    const bool moved = std::hypot(d.x(), d.y()) > kSlop;

    // Only a pending touch or a pan can become a pinch; startSpread_ > 0 guards the division
    // below.
    if (count >= 2 && startSpread_ > 0 &&
        (mode_ == Mode::pending || mode_ == Mode::panning || mode_ == Mode::pinching)) {
        const double spread = QLineF(points[0], points[1]).length();
        // Before pinching the spread must change by more than 20 points; scaleFactor is relative
        // to the start, so 100 to 150 points gives 1.5.
        if (mode_ == Mode::pinching || std::abs(spread - startSpread_) > kSlop * 2) {
            mode_ = Mode::pinching;
            gestures.push_back({Kind::pinch, point, count, false, step, spread / startSpread_});
            lastPoint_ = point;
            return gestures;
        }
    }

    switch (mode_) {
    case Mode::pending:
        if (moved) {
            if (elapsed <= kSwipeMs && std::abs(d.x()) > std::abs(d.y())) {
                mode_ = Mode::swipeCandidate;
            } else {
                mode_ = Mode::panning;
                // The first pan reports the whole movement from the start so the distance inside
                // the slop is not lost; later pans report only the step.
                gestures.push_back({Kind::pan, point, count, false, d});
            }
        }
        break;
    case Mode::swipeCandidate:
        if (elapsed > kSwipeMs || std::abs(d.x()) < std::abs(d.y())) {
            mode_ = Mode::panning;
            gestures.push_back({Kind::pan, point, count, false, d});
        }
        break;
    case Mode::secondTap:
        if (moved) {
            mode_ = Mode::tapAndDrag;
            gestures.push_back({Kind::tapAndDragBegan, startPoint_, 1});
            gestures.push_back({Kind::tapAndDragMoved, point, 1});
        }
        break;
    case Mode::panning:
        gestures.push_back({Kind::pan, point, count, false, step});
        break;
    case Mode::longPress:
        gestures.push_back({Kind::longPressMoved, point, 1});
        break;
    case Mode::tapAndDrag:
        gestures.push_back({Kind::tapAndDragMoved, point, 1});
        break;
    default:
        break;
    }
    lastPoint_ = point;
    return gestures;
}

std::vector<KRTouchGestureTracker::Gesture> KRTouchGestureTracker::timerFired(int64_t timeMs) {
    // A single finger that has not moved becomes a long press; an early call changes nothing.
    if ((mode_ == Mode::pending || mode_ == Mode::secondTap) && maxTouches_ == 1 &&
        timeMs - startTime_ >= kLongPressMs) {
        mode_ = Mode::longPress;
        return {{Kind::longPressBegan, lastPoint_, 1}};
    }
    return {};
}

} // namespace kr
