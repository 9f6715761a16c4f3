#pragma once

#include "syntax/KRHighlightReport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kr {

class KRDocumentHighlighter;

// Finishes a highlighter's work on a thread of its own once typing pauses: each documentDidChange starts
// (or postpones) a run a delay later. A run highlights the invalid lines to the end in batches of at most
// kBatch lines and kBatchTime, releasing the document between them. After each batch that highlighted any
// line it reports
// which lines those were, on the worker thread, so that a view can repaint exactly them (a view hands the
// report to its own thread). Before every edit the owner calls cancelAndWait, which stops a pending or
// running run; it must not hold the document's lock then (the run takes it), nor call it from a report.
class KRBackgroundHighlighter {
public:
    // A run releases the document between batches of this many lines, or sooner when a batch has taken
    // kBatchTime, so that the view waiting to draw a frame never waits long (a few long lines of a heavy
    // grammar take milliseconds each).
    static constexpr uint32_t kBatch = 100;
    static constexpr std::chrono::microseconds kBatchTime{3000};

    // Called on the worker thread after each batch that highlighted lines, with those lines.
    using DidHighlight = std::function<void(const KRHighlightReport&)>;

    // batchTime 0: batches are limited by their number of lines only.
    KRBackgroundHighlighter(KRDocumentHighlighter& highlighter,
                            std::chrono::milliseconds delay = std::chrono::milliseconds(200),
                            DidHighlight didHighlight = {}, std::chrono::microseconds batchTime = kBatchTime);
    ~KRBackgroundHighlighter();
    KRBackgroundHighlighter(const KRBackgroundHighlighter&) = delete;
    KRBackgroundHighlighter& operator=(const KRBackgroundHighlighter&) = delete;

    // Starts a run after the delay, postponing one that has not started yet.
    void documentDidChange();
    // Drops a pending run and stops a running one; when it returns, no run is in progress.
    void cancelAndWait();
    // Whether a run is waiting for its delay or in progress.
    bool isBusy() const;

private:
    void work();
    void run();

    KRDocumentHighlighter& highlighter_;
    const std::chrono::milliseconds delay_;
    const std::chrono::microseconds batchTime_;
    // One batch with its report; answers the number of lines it highlighted.
    uint32_t highlightBatch();

    const DidHighlight didHighlight_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> startTime_;
    bool running_ = false;
    bool stopping_ = false;
    std::atomic<bool> cancelled_{false};
    std::thread worker_;
};

} // namespace kr
