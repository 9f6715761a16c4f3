/*
 * Implements a hand-driven scheduler. Each delayed call registers itself in a map ordered by due
 * time and then by a sequence number, so calls due at the same time fire in the order they were
 * scheduled. Posted operations wait in a mutex-guarded deque and run before any due call at each
 * step. endEvent repeats single steps until nothing can run, and advance moves the clock to each
 * due time in turn. Calls take themselves out of the map when cancelled or destroyed.
 */
#include "editing/KRManualDelayedCallScheduler.h"

namespace kr {

class KRManualDelayedCallScheduler::Call final : public KRDelayedCall {
public:
    Call(KRManualDelayedCallScheduler& scheduler, std::function<void()> operation)
        : scheduler_(scheduler), operation_(std::move(operation)) {}
    ~Call() override { cancel(); }

    void schedule(std::chrono::milliseconds delay) override {
        // Cancelling first leaves at most one map entry per call, so rescheduling replaces the old
        // due time.
        cancel();
        scheduler_.add(this, scheduler_.now_ + delay);
        pending_ = true;
    }
    void cancel() override {
        if (!pending_) return;
        scheduler_.remove(this);
        pending_ = false;
    }
    bool isPending() const override { return pending_; }

    void fire() {
        // Cleared before the operation runs so that the operation can schedule this call again.
        pending_ = false;
        // A copy, since the operation may destroy this call.
        auto operation = operation_;
        operation();
    }

private:
    KRManualDelayedCallScheduler& scheduler_;
    std::function<void()> operation_;
    bool pending_ = false;
};

KRManualDelayedCallScheduler::KRManualDelayedCallScheduler() = default;
KRManualDelayedCallScheduler::~KRManualDelayedCallScheduler() = default;

std::unique_ptr<KRDelayedCall>
KRManualDelayedCallScheduler::makeDelayedCall(std::function<void()> operation) {
    return std::make_unique<Call>(*this, std::move(operation));
}

void KRManualDelayedCallScheduler::postToMainLoop(std::function<void()> operation) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(operation));
}

void KRManualDelayedCallScheduler::add(Call* call, std::chrono::milliseconds due) {
    queue_.emplace(std::make_pair(due, sequence_++), call);
}

void KRManualDelayedCallScheduler::remove(Call* call) {
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->second == call) {
            queue_.erase(it);
            return;
        }
    }
}

bool KRManualDelayedCallScheduler::runOneDue() {
    {
        // The lock is released before the operation runs, so the operation may post further work.
        std::unique_lock lock(postedMutex_);
        if (!posted_.empty()) {
            auto operation = std::move(posted_.front());
            posted_.pop_front();
            lock.unlock();
            operation();
            return true;
        }
    }
    if (queue_.empty() || queue_.begin()->first.first > now_) return false;
    Call* call = queue_.begin()->second;
    queue_.erase(queue_.begin());
    call->fire();
    return true;
}

void KRManualDelayedCallScheduler::endEvent() {
    while (runOneDue()) {
    }
}

void KRManualDelayedCallScheduler::advance(std::chrono::milliseconds time) {
    const auto end = now_ + time;
    endEvent();
    while (!queue_.empty() && queue_.begin()->first.first <= end) {
        // Example: at time 0 with calls due at 30 and 10, advance(50) sets the clock to 10, then
        // to 30, then to 50, and each call runs at its own time.
        now_ = std::max(now_, queue_.begin()->first.first);
        endEvent();
    }
    now_ = end;
    endEvent();
}

size_t KRManualDelayedCallScheduler::pendingCount() const {
    return queue_.size();
}

} // namespace kr
