#pragma once

#include "editing/KRDelayedCallScheduler.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace kr {

// An event loop that tests turn by hand, with a clock that only moves when told. endEvent() is the end of
// one pass of the loop: calls due now (those scheduled with delay 0 among them) and posted hand-overs run.
// advance() moves the clock and runs what falls due, in order of due time.
class KRManualDelayedCallScheduler final : public KRDelayedCallScheduler {
public:
    KRManualDelayedCallScheduler();
    ~KRManualDelayedCallScheduler() override;

    std::unique_ptr<KRDelayedCall> makeDelayedCall(std::function<void()> operation) override;
    void postToMainLoop(std::function<void()> operation) override;

    // Runs posted hand-overs and the calls due now, including those they schedule for now.
    void endEvent();
    void advance(std::chrono::milliseconds time);
    std::chrono::milliseconds now() const { return now_; }
    // Pending delayed calls, not counting posted hand-overs.
    size_t pendingCount() const;

private:
    class Call;
    friend class Call;
    void add(Call* call, std::chrono::milliseconds due);
    void remove(Call* call);
    bool runOneDue();

    std::chrono::milliseconds now_{0};
    uint64_t sequence_ = 0;
    // Due time and order of scheduling → the call.
    std::map<std::pair<std::chrono::milliseconds, uint64_t>, Call*> queue_;
    mutable std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
};

} // namespace kr
