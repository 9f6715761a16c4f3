/*
 * Formats developer log lines and routes them to a replaceable sink under one mutex. KRLog formats
 * printf-style into a std::string in two passes (measure, then write) before taking the lock. It
 * then hands the line to the installed sink, or writes it to stderr with a newline when no sink is
 * set. KRSetLogSink swaps the sink under the same lock, and assertionFailed bypasses both.
 */
#include "foundation/KRLog.h"

#include "foundation/KRAssert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kr {

namespace {
// Function-local statics, so logging works even from the static initializers of other files.
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}
KRLogSink& currentSink() {
    static KRLogSink sink;
    return sink;
}
} // namespace

void KRLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The measuring pass uses a copy because a va_list can be consumed only once.
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative size (a formatting error) gives an empty line. The string keeps room for its
    // terminator, so size + 1 bytes can be written.
    std::string line(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);

    // The lock is held while the sink runs, so sink calls never overlap; a sink must not call
    // KRLog or KRSetLogSink, since std::mutex is not recursive.
    std::lock_guard lock(sinkMutex());
    if (currentSink()) {
        currentSink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

KRLogSink KRSetLogSink(KRLogSink sink) {
    std::lock_guard lock(sinkMutex());
    KRLogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

[[noreturn]] void assertionFailed(const char* condition, const char* file, int line) {
    // Written straight to stderr: the log sink may be the thing that is broken.
    std::fprintf(stderr, "Invalid parameter not satisfying: %s\n  at %s:%d\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace kr
