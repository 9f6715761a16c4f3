#pragma once

#include "foundation/KRLog.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kr::test {

// Captures every log line for the object's lifetime and puts the previous sink back afterwards.
class KRCapturedLog {
public:
    KRCapturedLog() {
        previous_ = KRSetLogSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~KRCapturedLog() { KRSetLogSink(std::move(previous_)); }
    KRCapturedLog(const KRCapturedLog&) = delete;
    KRCapturedLog& operator=(const KRCapturedLog&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // How many lines contain fragment.
    size_t count(std::string_view fragment) const {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& line : lines_) n += line.find(fragment) != std::string::npos;
        return n;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    KRLogSink previous_;
};

} // namespace kr::test
