#pragma once

#include "files/KRRecoveryStore.h"
#include "foundation/KRSerialQueue.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace kr {

// Keeps the recovery copy of the open document close behind the user's typing, so that a process killed
// without warning (SIGKILL, a power cut) loses at most the last interval plus one write. Changes are only
// marked (cheap, on every keystroke); the application's timer, ticking more often than the interval, asks
// for a snapshot, and the copy is written on the journal's own thread, never blocking typing.
class KRRecoveryJournal {
public:
    using Clock = std::chrono::steady_clock;
    // Together with a timer ticking every second, a change reaches the disk within about 3 seconds.
    static constexpr std::chrono::milliseconds kDefaultInterval{2000};

    explicit KRRecoveryJournal(KRRecoveryStore& store, std::chrono::milliseconds interval = kDefaultInterval);
    // Writes what is queued, then stops.
    ~KRRecoveryJournal();
    KRRecoveryJournal(const KRRecoveryJournal&) = delete;
    KRRecoveryJournal& operator=(const KRRecoveryJournal&) = delete;

    // The text changed since it was last saved. Any thread.
    void textDidChange();
    // From the timer, on the thread that owns the text: when the text changed since the last snapshot and
    // the interval has passed since then, takes snapshot() here and queues its copy for writing. True when
    // it did.
    bool snapshotIfDue(const std::function<KRRecoveryEntry()>& snapshot,
                       Clock::time_point now = Clock::now());
    // The document's file now holds the text: its copy goes, and so does a pending change mark.
    void documentSaved(const std::filesystem::path& documentPath);
    // Waits until every queued write or removal is done.
    void flush();

private:
    KRRecoveryStore& store_;
    const std::chrono::milliseconds interval_;
    std::atomic<bool> changed_ = false;
    std::mutex mutex_;
    std::optional<Clock::time_point> lastSnapshot_;
    KRSerialQueue queue_{"recovery journal"};
};

} // namespace kr
