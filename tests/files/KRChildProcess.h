#pragma once

// Failures that need no root: work runs in a forked child under a file-size limit (a full disk: writes past
// it fail with EFBIG, SIGXFSZ ignored) or, when the tests run as root, as the unprivileged user "nobody"
// (for whom folder permissions hold). The child reports its outcome through a pipe and exits.

#include "foundation/KRError.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kr::test {

struct KRChildLimits {
    std::optional<rlim_t> fileSize = std::nullopt;
    bool asOrdinaryUser = false;
};

struct KRChildOutcome {
    bool succeeded = false;
    int64_t code = 0;
    std::string description;
};

inline constexpr uid_t kNobody = 65534;

inline KRChildOutcome KRRunInChild(const KRChildLimits& limits, const std::function<bool(KRError*)>& work) {
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        bool ready = true;
        if (limits.fileSize) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*limits.fileSize, *limits.fileSize};
            ready = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
        if (ready && limits.asOrdinaryUser && ::geteuid() == 0) {
            ready = ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
                    ::setresuid(kNobody, kNobody, kNobody) == 0;
        }
        std::string report = "setup failed";
        if (ready) {
            KRError error;
            const bool succeeded = work(&error);
            report = (succeeded ? "1\t" : "0\t") + std::to_string(error.code) + "\t" + error.description;
        }
        const char* data = report.data();
        size_t left = report.size();
        while (left > 0) {
            const ssize_t written = ::write(channel[1], data, left);
            if (written <= 0) break;
            data += written;
            left -= static_cast<size_t>(written);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, static_cast<size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    KRChildOutcome outcome;
    const size_t first = report.find('\t'), second = report.find('\t', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
        ADD_FAILURE() << "the child reported: " << report;
        return outcome;
    }
    outcome.succeeded = report[0] == '1';
    outcome.code = std::stoll(report.substr(first + 1, second - first - 1));
    outcome.description = report.substr(second + 1);
    return outcome;
}

} // namespace kr::test
