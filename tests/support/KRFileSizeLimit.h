#pragma once

#include <csignal>

#include <sys/resource.h>

namespace kr::test {

// A full disk for any user, root included: while the object lives, writes past limit bytes fail with EFBIG
// (SIGXFSZ ignored) in this process; the limit and the signal's handler are put back afterwards.
class KRFileSizeLimit {
public:
    explicit KRFileSizeLimit(rlim_t limit) {
        active_ = ::getrlimit(RLIMIT_FSIZE, &previous_) == 0;
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = previous_;
        lowered.rlim_cur = limit;
        active_ = active_ && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~KRFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    KRFileSizeLimit(const KRFileSizeLimit&) = delete;
    KRFileSizeLimit& operator=(const KRFileSizeLimit&) = delete;

    // Whether the limit holds; a test asserts this before it writes.
    bool active() const { return active_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

} // namespace kr::test
