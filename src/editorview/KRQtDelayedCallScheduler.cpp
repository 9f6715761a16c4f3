/*
 * Runs the editor core's timed and posted work on Qt: each delayed call owns a single-shot QTimer
 * that runs its stored operation on timeout, and posted operations are queued onto the scheduler
 * object's event loop.
 */
#include "editorview/KRQtDelayedCallScheduler.h"

#include <QTimer>

namespace kr {

namespace {

class KRQtDelayedCall final : public KRDelayedCall {
public:
    explicit KRQtDelayedCall(std::function<void()> operation) : operation_(std::move(operation)) {
        timer_.setSingleShot(true);
        // The lambda captures this; the timer is a member, so it and its connection go away
        // together with the call.
        QObject::connect(&timer_, &QTimer::timeout, [this] { operation_(); });
    }
    // Scheduling while the call is pending restarts the timer with the new delay.
    void schedule(std::chrono::milliseconds delay) override { timer_.start(delay); }
    void cancel() override { timer_.stop(); }
    bool isPending() const override { return timer_.isActive(); }

private:
    std::function<void()> operation_;
    QTimer timer_;
};

} // namespace

std::unique_ptr<KRDelayedCall> KRQtDelayedCallScheduler::makeDelayedCall(std::function<void()> operation) {
    return std::make_unique<KRQtDelayedCall>(std::move(operation));
}

void KRQtDelayedCallScheduler::postToMainLoop(std::function<void()> operation) {
    // A queued connection defers the operation to the event loop of this object's thread, even
    // when posted from a worker thread.
    QMetaObject::invokeMethod(this, std::move(operation), Qt::QueuedConnection);
}

} // namespace kr
