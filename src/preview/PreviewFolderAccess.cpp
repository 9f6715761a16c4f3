/*
 * Keeps reads inside a folder in two stages. resolve() first rejects absolute paths, zero bytes
 * and ".." components by looking at the text alone. It then canonicalizes both the folder and the
 * target and compares them component by component with isInside(). readFile() resolves the path,
 * opens the result without following a final link, and checks the open descriptor again (its type
 * through fstat, its location through /proc) before reading. Every refusal fills the caller's
 * KRError, when one is given, with errorDomain and one of the ErrorCode values.
 */
#include "preview/PreviewFolderAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kr {

namespace fs = std::filesystem;

namespace {

// A null error pointer means the caller wants no details; the refusal is still reported through
// the empty optional.
void fail(KRError* error, int64_t code, std::string description) {
    if (error) *error = {PreviewFolderAccess::errorDomain, code, std::move(description)};
}

// Where the open descriptor really leads, as the kernel sees it; none where /proc is not mounted.
std::optional<fs::path> pathOfDescriptor(int fd) {
    std::error_code ignored;
    // For descriptor 7 this reads the link "/proc/self/fd/7", which the kernel points at the file
    // the descriptor actually refers to.
    fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ignored);
    if (ignored) return std::nullopt;
    return path;
}

// Closes its descriptor when the scope ends, so each early return in readFile() closes the file.
// Copying is deleted so that the descriptor is closed exactly once.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool PreviewFolderAccess::isInside(const fs::path& path, const fs::path& folder) {
    auto inner = path.begin();
    // Compares whole components, not strings, so "/docs-old/a" is not inside "/docs": "docs-old"
    // and "docs" differ as components.
    for (auto outer = folder.begin(); outer != folder.end(); ++outer, ++inner) {
        // A folder given as "/docs/" ends in an empty component, which path would otherwise have
        // to match.
        if (outer->empty() && std::next(outer) == folder.end()) break; // a trailing "/" of the folder
        if (inner == path.end() || *inner != *outer) return false;
    }
    return true;
}

std::optional<fs::path> PreviewFolderAccess::resolve(const fs::path& folder, std::string_view relativePath,
                                                     KRError* error) {
    const std::string requested(relativePath);
    if (requested.starts_with("/")) {
        fail(error, outsideFolder, "absolute path " + requested);
        return std::nullopt;
    }
    if (requested.find('\0') != std::string::npos) {
        fail(error, outsideFolder, "zero byte in path");
        return std::nullopt;
    }
    // A ".." is refused even where it would stay inside, as in "a/../b", so containment never
    // depends on how ".." meets a linked folder.
    for (const fs::path& component : fs::path(requested)) {
        if (component == "..") {
            fail(error, outsideFolder, "\"..\" in " + requested);
            return std::nullopt;
        }
    }
    std::error_code code;
    const fs::path realFolder = fs::canonical(folder, code);
    if (code) {
        fail(error, notFound, folder.string() + ": " + code.message());
        return std::nullopt;
    }
    // canonical() follows every link and fails when the target does not exist, so a missing file
    // reports notFound rather than outsideFolder.
    fs::path target = fs::canonical(realFolder / requested, code);
    if (code) {
        fail(error, notFound, (folder / requested).string() + ": " + code.message());
        return std::nullopt;
    }
    // This is where links are judged: a link inside the folder that points to "/etc" resolves to a
    // path under "/etc" and is refused here.
    if (!isInside(target, realFolder)) {
        fail(error, outsideFolder, requested + " leads to " + target.string());
        return std::nullopt;
    }
    return target;
}

std::optional<std::string> PreviewFolderAccess::readFile(const fs::path& folder,
                                                         std::string_view relativePath, KRError* error) {
    const std::optional<fs::path> target = resolve(folder, relativePath, error);
    if (!target) return std::nullopt;
    // Not blocking, so that a FIFO put in place of the file cannot hold the caller before the check below.
    FileDescriptor file(::open(target->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        fail(error, unreadable, target->string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    struct stat status {};
    // Because the open was non-blocking, a FIFO did not stall the open; it and any device are
    // refused here, before any read.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        fail(error, notRegularFile, target->string() + " is not a regular file");
        return std::nullopt;
    }
    // When /proc cannot be read, this second location check is skipped and only the fstat check
    // applies.
    if (const std::optional<fs::path> opened = pathOfDescriptor(file.get())) {
        std::error_code code;
        const fs::path realFolder = fs::canonical(folder, code);
        if (code || !isInside(*opened, realFolder)) {
            fail(error, outsideFolder, std::string(relativePath) + " opened " + opened->string());
            return std::nullopt;
        }
    }
    std::string bytes;
    // The size from fstat is only the first guess. For a 10-byte file, the first read fills all 10
    // bytes, the buffer grows to 65546, the next read returns 0, and the buffer is cut back to 10.
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (true) {
        if (done == bytes.size()) bytes.resize(bytes.size() + 65536); // the file grew since fstat
        const ssize_t count = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        // A read interrupted by a signal is retried without counting anything.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            fail(error, unreadable, target->string() + ": " + std::strerror(errno));
            return std::nullopt;
        }
        if (count == 0) break;
        done += static_cast<size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

} // namespace kr
