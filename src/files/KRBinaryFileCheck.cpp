#include "files/KRBinaryFileCheck.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kr {

namespace {

// Reads until count bytes or the end; -1 on an error.
ssize_t readFully(int descriptor, char* buffer, size_t count) {
    size_t total = 0;
    while (total < count) {
        ssize_t got = ::read(descriptor, buffer + total, count - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        total += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(total);
}

bool startsWithByteOrderMark(std::string_view head) {
    if (head.size() < 2) return false;
    if (head.starts_with("\xFE\xFF") || head.starts_with("\xFF\xFE")) return true; // also FF FE 00 00
    if (head.size() == 4 && head == std::string_view("\0\0\xFE\xFF", 4)) return true;
    return head.size() >= 3 && head.starts_with("\xEF\xBB\xBF");
}

} // namespace

bool KRCheckIfFileIsBinary(const std::filesystem::path& path) {
    // Not blocking, and only a regular file is read: a named pipe would wait for a writer for ever and a
    // device such as /dev/zero never ends. Anything else counts as unreadable.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return true;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return true;
    }
    char head[4];
    const ssize_t headCount = readFully(descriptor, head, sizeof head);
    bool binary = headCount < 0;
    if (!binary && !startsWithByteOrderMark(std::string_view(head, static_cast<size_t>(headCount)))) {
        static constexpr size_t kScanned = 51200;
        auto rest = std::make_unique_for_overwrite<char[]>(kScanned);
        const ssize_t restCount = headCount < 4 ? 0 : readFully(descriptor, rest.get(), kScanned);
        binary = restCount < 0 || std::memchr(rest.get(), 0, static_cast<size_t>(restCount)) != nullptr;
    }
    ::close(descriptor);
    return binary;
}

} // namespace kr
