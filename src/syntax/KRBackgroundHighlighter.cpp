/*
 * Runs one worker thread that sleeps on a condition variable until a start time is set, waits for
 * that time, and then highlights in batches with the mutex released. documentDidChange sets or
 * moves the start time. cancelAndWait clears it, raises the atomic cancel flag for a running run
 * and blocks until running_ is false. The destructor does the same and then joins the thread.
 */
#include "syntax/KRBackgroundHighlighter.h"

#include "syntax/KRDocumentHighlighter.h"

namespace kr {

KRBackgroundHighlighter::KRBackgroundHighlighter(KRDocumentHighlighter& highlighter,
                                                 std::chrono::milliseconds delay, DidHighlight didHighlight,
                                                 std::chrono::microseconds batchTime)
    : highlighter_(highlighter), delay_(delay), batchTime_(batchTime),
      didHighlight_(std::move(didHighlight)) {
    worker_ = std::thread([this] { work(); });
}

KRBackgroundHighlighter::~KRBackgroundHighlighter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Clearing the start time and cancelling lets a run in progress end at its next check, so
        // join does not wait for the whole document.
        startTime_.reset();
        cancelled_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void KRBackgroundHighlighter::documentDidChange() {
    {
        std::lock_guard lock(mutex_);
        startTime_ = std::chrono::steady_clock::now() + delay_;
    }
    changed_.notify_all();
}

void KRBackgroundHighlighter::cancelAndWait() {
    std::unique_lock lock(mutex_);
    startTime_.reset();
    // Only a running run is cancelled; a pending one is dropped by clearing the start time, and
    // work resets the flag when the next run begins.
    if (running_) cancelled_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !running_; });
}

bool KRBackgroundHighlighter::isBusy() const {
    std::lock_guard lock(mutex_);
    return running_ || startTime_.has_value();
}

void KRBackgroundHighlighter::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || startTime_.has_value(); });
        if (stopping_) return;
        // A later change moves the start time; wait for whichever time is current.
        if (std::chrono::steady_clock::now() < *startTime_) {
            // The wait ends at the start time, on a notification or spuriously; the loop then
            // checks stopping_ and the current start time again.
            changed_.wait_until(lock, *startTime_);
            continue;
        }
        startTime_.reset();
        running_ = true;
        cancelled_ = false;
        lock.unlock();
        run();
        lock.lock();
        running_ = false;
        // This wakes cancelAndWait, which waits for running_ to become false.
        changed_.notify_all();
    }
}

void KRBackgroundHighlighter::run() {
    // Lines left after a batch may be on screen, shown without their colours so far: each batch tells
    // which lines it did, so they are repainted as soon as they are done.
    while (!cancelled_ && highlightBatch() > 0 &&
           highlighter_.firstInvalidLine() != KRDocumentHighlighter::kNoInvalidLine) {
    }
}

uint32_t KRBackgroundHighlighter::highlightBatch() {
    KRHighlightReport report;
    const uint32_t done = highlighter_.highlightUpToNumberOfLines(
        kBatch, std::chrono::duration<double>(batchTime_).count(), &cancelled_, &report);
    if (!report.empty() && didHighlight_) didHighlight_(report);
    return done;
}

} // namespace kr
