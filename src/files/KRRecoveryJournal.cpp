#include "files/KRRecoveryJournal.h"

namespace kr {

KRRecoveryJournal::KRRecoveryJournal(KRRecoveryStore& store, std::chrono::milliseconds interval)
    : store_(store), interval_(interval) {}

KRRecoveryJournal::~KRRecoveryJournal() {
    flush();
}

void KRRecoveryJournal::textDidChange() {
    changed_ = true;
}

bool KRRecoveryJournal::snapshotIfDue(const std::function<KRRecoveryEntry()>& snapshot,
                                      Clock::time_point now) {
    {
        std::lock_guard lock(mutex_);
        if (!changed_ || (lastSnapshot_ && now - *lastSnapshot_ < interval_)) return false;
        lastSnapshot_ = now;
        changed_ = false;
    }
    KRRecoveryEntry entry = snapshot();
    entry.reason = "journal";
    // Copies queue behind each other, so the last written is the last taken.
    queue_.async([this, entry = std::move(entry)] { (void)store_.write(entry); });
    return true;
}

void KRRecoveryJournal::documentSaved(const std::filesystem::path& documentPath) {
    {
        std::lock_guard lock(mutex_);
        changed_ = false;
    }
    // Behind any copy still queued, so that the copy does not come back after the removal.
    queue_.async([this, documentPath] { store_.clear(documentPath); });
}

void KRRecoveryJournal::flush() {
    queue_.sync([] {});
}

} // namespace kr
