#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kr {

// One operation that runs on the main event loop after a delay. Scheduling again replaces a pending run
// (several requests in a row run once, after the last delay); destroying the call cancels it.
class KRDelayedCall {
public:
    virtual ~KRDelayedCall() = default;

    // Runs the operation once, delay after now; a delay of 0 runs it on the next pass of the event loop,
    // after the event being handled.
    virtual void schedule(std::chrono::milliseconds delay) = 0;
    virtual void cancel() = 0;
    virtual bool isPending() const = 0;
};

// The main event loop as the editor core sees it: delayed calls (the pause before background
// highlighting, the next pass that closes an undo group) and hand-overs from worker threads. The Qt view
// implements it with QTimer and queued calls; KRManualDelayedCallScheduler lets tests turn the loop.
class KRDelayedCallScheduler {
public:
    virtual ~KRDelayedCallScheduler() = default;

    // A call of operation owned by the caller; it is used and destroyed on the main thread only.
    virtual std::unique_ptr<KRDelayedCall> makeDelayedCall(std::function<void()> operation) = 0;
    // Runs operation on the main thread soon; callable from any thread.
    virtual void postToMainLoop(std::function<void()> operation) = 0;
};

} // namespace kr
