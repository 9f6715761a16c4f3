#pragma once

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
// (or postpones) a run a delay later. A run first highlights up to kFirstBatch lines and reports if it did
// any; when all of them were needed it goes on to the end in batches and reports again if it did anything.
// Reports come on the worker thread. Before every edit the owner calls cancelAndWait, which stops a pending
// or running run; it must not hold the document's lock then (the run takes it), nor call it from a report.
class KRBackgroundHighlighter {
public:
    static constexpr uint32_t kFirstBatch = 100;
    // A run releases the document between batches of this many lines, so readers never wait long.
    static constexpr uint32_t kBatch = 100;

    // didHighlight is called after the first batch and after the rest of a run, each when it did any lines.
    KRBackgroundHighlighter(KRDocumentHighlighter& highlighter,
                            std::chrono::milliseconds delay = std::chrono::milliseconds(200),
                            std::function<void()> didHighlight = {});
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
    const std::function<void()> didHighlight_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> startTime_;
    bool running_ = false;
    bool stopping_ = false;
    std::atomic<bool> cancelled_{false};
    std::thread worker_;
};

} // namespace kr
