/*
 * Copies a file, a folder tree or a symbolic link to a new path without leaving a partial result
 * at the target. copyAny recurses by lstat type into a hidden mkdtemp folder beside the target,
 * and only the finished copy is moved into place with KRRenameWithoutReplacing. Failures travel as
 * Failure (an errno value or kNotRegular, plus the item) and become a KRError only in KRCopyItem,
 * which names the target instead of staging paths. KRItemsAreEqual compares two items by type,
 * link text, sorted names and bytes, and KRPathIsInside lets KRCopyItem refuse to copy a folder
 * into itself.
 */
#include "files/KRFileCopy.h"

#include "files/KRFileOperationError.h"
#include "files/KRRenameWithoutReplacing.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kr {

namespace fs = std::filesystem;

namespace {

// What failed, and where: an errno value, or -1 for an item that is no file, link or folder.
struct Failure {
    int code = 0;
    fs::path item;
};

// errno values are positive, so -1 cannot be mistaken for one.
constexpr int kNotRegular = -1;

// Owns one descriptor and closes it when it leaves scope; a failed open's negative value is kept
// and never closed.
class Descriptor {
public:
    explicit Descriptor(int value) : value_(value) {}
    ~Descriptor() {
        if (value_ >= 0) ::close(value_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return value_; }
    // Closes now, answering the errno of a failed close (a write the kernel could not finish shows here).
    int close() {
        const int result = ::close(value_);
        // Marked closed so that the destructor does not close it a second time.
        value_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int value_;
};

bool writeAll(int descriptor, const char* data, size_t size) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; on false
    // errno is left for the caller.
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Copies the bytes: in the kernel where it can, through a buffer otherwise. 0 or the errno value.
int copyBytes(int in, int out) {
    // Once the kernel call is refused, the rest goes through the buffer. Both calls use the
    // descriptors' own offsets, so the buffered read continues where the kernel copy stopped.
    bool kernel = true;
    for (;;) {
        if (kernel) {
            // At most 1 GiB per call; 0 means the end of the source.
            const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (copied > 0) continue;
            if (copied == 0) return 0;
            if (errno == EINTR) continue;
            // These answers mean the kernel cannot copy between this pair (EXDEV, for example, is
            // a different file system); any other error ends the copy.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
            kernel = false;
        }
        char buffer[65536];
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        if (!writeAll(out, buffer, static_cast<size_t>(got))) return errno;
    }
}

void keepTimes(const fs::path& target, const struct stat& source, bool isLink) {
    // Access and modification times, in that order. The result of utimensat is not checked, so a
    // copy whose times could not be set still succeeds.
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::utimensat(AT_FDCWD, target.c_str(), times, isLink ? AT_SYMLINK_NOFOLLOW : 0);
}

std::optional<Failure> copyFile(const fs::path& source, const fs::path& target,
                                const KRCopyOptions& options) {
    // Not blocking: a named pipe put in the file's place must not hang the copy; it is refused below.
    Descriptor in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // With O_NOFOLLOW, a symbolic link put in the file's place fails to open instead of being
    // followed.
    if (in.get() < 0) return Failure{errno, source};
    struct stat status {};
    if (::fstat(in.get(), &status) != 0) return Failure{errno, source};
    if (!S_ISREG(status.st_mode)) return Failure{kNotRegular, source};
    // O_EXCL creates the file only where nothing exists; it stays owner-only until fchmod gives it
    // the source's mode after the bytes are in.
    Descriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) return Failure{errno, target};
    if (const int code = copyBytes(in.get(), out.get())) return Failure{code, source};
    // 07777 keeps the permission bits together with the setuid, setgid and sticky bits.
    if (::fchmod(out.get(), status.st_mode & 07777) != 0) return Failure{errno, target};
    if (options.flushToDisk && ::fsync(out.get()) != 0) return Failure{errno, target};
    // Reported like any other failure, because a failed close can mean lost data.
    if (const int code = out.close()) return Failure{code, target};
    // Set only after the last write and the close, since writing would change the modification
    // time again.
    keepTimes(target, status, false);
    return std::nullopt;
}

std::optional<Failure> copyAny(const fs::path& source, const fs::path& target, const KRCopyOptions& options);

std::optional<Failure> copyFolder(const fs::path& source, const fs::path& target, const struct stat& status,
                                  const KRCopyOptions& options) {
    // Created owner-writable and given the source's mode only after its contents, so a read-only
    // source folder can still be filled.
    if (::mkdir(target.c_str(), 0700) != 0) return Failure{errno, target};
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(source.c_str()), ::closedir);
    if (!folder) return Failure{errno, source};
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only an error changes errno from 0.
    errno = 0;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) return Failure{errno, source};
    // Closed before recursing, so at most one folder stream is open at a time however deep the
    // tree goes.
    folder.reset();
    for (const std::string& name : names) {
        if (auto failure = copyAny(source / name, target / name, options)) return failure;
    }
    if (::chmod(target.c_str(), status.st_mode & 07777) != 0) return Failure{errno, target};
    // Last, because adding entries changes the folder's modification time.
    keepTimes(target, status, false);
    return std::nullopt;
}

std::optional<Failure> copyAny(const fs::path& source, const fs::path& target, const KRCopyOptions& options) {
    struct stat status {};
    // lstat, so that a link is copied as a link and never followed.
    if (::lstat(source.c_str(), &status) != 0) return Failure{errno, source};
    if (S_ISREG(status.st_mode)) return copyFile(source, target, options);
    if (S_ISDIR(status.st_mode)) return copyFolder(source, target, status, options);
    if (S_ISLNK(status.st_mode)) {
        std::error_code code;
        const fs::path linked = fs::read_symlink(source, code);
        if (code) return Failure{code.value(), source};
        // The link's text is copied unchanged; a relative link then resolves from its new place.
        if (::symlink(linked.c_str(), target.c_str()) != 0) return Failure{errno, target};
        keepTimes(target, status, true);
        return std::nullopt;
    }
    // Pipes, devices and sockets are refused.
    return Failure{kNotRegular, source};
}

// Reads the first file in 64 KiB blocks and fills the same count from the second; the second
// ending early gives false. When the first ends, the second must also be at its end.
bool sameFileBytes(const fs::path& first, const fs::path& second) {
    Descriptor a(::open(first.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    Descriptor b(::open(second.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (a.get() < 0 || b.get() < 0) return false;
    auto left = std::make_unique<char[]>(65536), right = std::make_unique<char[]>(65536);
    for (;;) {
        const ssize_t got = ::read(a.get(), left.get(), 65536);
        if (got < 0) return false;
        size_t have = 0;
        while (have < static_cast<size_t>(got)) {
            const ssize_t more = ::read(b.get(), right.get() + have, static_cast<size_t>(got) - have);
            if (more <= 0) return false;
            have += static_cast<size_t>(more);
        }
        if (std::memcmp(left.get(), right.get(), have) != 0) return false;
        // At the end have is 0, so the memcmp above compared nothing.
        if (got == 0) return ::read(b.get(), right.get(), 1) == 0;
    }
}

} // namespace

bool KRItemsAreEqual(const fs::path& first, const fs::path& second) {
    struct stat a {
    }, b{};
    if (::lstat(first.c_str(), &a) != 0 || ::lstat(second.c_str(), &b) != 0) return false;
    if ((a.st_mode & S_IFMT) != (b.st_mode & S_IFMT)) return false;
    // Comparing sizes first avoids reading files that cannot match.
    if (S_ISREG(a.st_mode)) return a.st_size == b.st_size && sameFileBytes(first, second);
    if (S_ISLNK(a.st_mode)) {
        std::error_code one, two;
        // An error from either read gives false, even when both empty results compare equal.
        return fs::read_symlink(first, one) == fs::read_symlink(second, two) && !one && !two;
    }
    // Pipes, devices and sockets never count as equal, even to themselves.
    if (!S_ISDIR(a.st_mode)) return false;
    std::error_code code;
    std::vector<std::string> names, otherNames;
    for (const auto& entry : fs::directory_iterator(first, code))
        names.push_back(entry.path().filename().string());
    if (code) return false;
    for (const auto& entry : fs::directory_iterator(second, code))
        otherNames.push_back(entry.path().filename().string());
    if (code) return false;
    // Directory iteration order is not specified, so both lists are sorted before comparing.
    std::sort(names.begin(), names.end());
    std::sort(otherNames.begin(), otherNames.end());
    if (names != otherNames) return false;
    for (const std::string& name : names) {
        if (!KRItemsAreEqual(first / name, second / name)) return false;
    }
    return true;
}

// weakly_canonical resolves links and ".." in the parts that exist, then each part of folder must
// equal target's part at the same place. Example: folder /a/b and target /a/b/c gives true; target
// /a/bc gives false, since parts compare whole; equal paths give true.
bool KRPathIsInside(const fs::path& target, const fs::path& folder) {
    std::error_code code;
    const fs::path inner = fs::weakly_canonical(target, code);
    if (code) return false;
    const fs::path outer = fs::weakly_canonical(folder, code);
    if (code) return false;
    auto part = inner.begin();
    for (auto it = outer.begin(); it != outer.end(); ++it, ++part) {
        if (it->empty()) continue; // the empty last part of a path ending in "/"
        if (part == inner.end() || *part != *it) return false;
    }
    return true;
}

bool KRCopyItem(const fs::path& source, const fs::path& target, KRError* error, KRCopyOptions options) {
    // error may be null, in which case only false comes back.
    auto fail = [error](KRError failure) {
        if (error) *error = std::move(failure);
        return false;
    };
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0) return fail(KRFileOperationErrorForCode(errno, source));
    // lstat, so even a dangling link at the target counts as taken.
    if (::lstat(target.c_str(), &status) == 0) return fail(KRFileOperationErrorForCode(EEXIST, target));
    // Copying /x into /x/y would otherwise walk into its own growing copy.
    if (KRPathIsInside(target, source))
        return fail(
            KRFileOperationRefusal(KRFileOperationIntoItself, "fileOperation.error.intoItself", source));

    fs::path folder = target.parent_path();
    // A bare name has an empty parent, so the current folder is used.
    if (folder.empty()) folder = ".";
    // Hidden from listings ("._" names are), and named so that one left by a crash explains itself.
    std::string staging = (folder / "._quillomat-copy-XXXXXX").string();
    // mkdtemp fills in the Xs in place; the staging folder sits in the target's folder, so the
    // final move stays inside that folder.
    if (!::mkdtemp(staging.data())) return fail(KRFileOperationErrorForCode(errno, target));
    const fs::path built = fs::path(staging) / target.filename();

    std::optional<Failure> failure = copyAny(source, built, options);
    if (!failure) {
        // A nonzero answer means the move failed; an item that appeared at the target meanwhile is
        // not replaced.
        if (const int code = KRRenameWithoutReplacing(built, target)) failure = Failure{code, target};
    }
    std::error_code ignored;
    // Removed whatever happened; after a successful move it no longer holds the copy.
    fs::remove_all(staging, ignored);
    if (!failure) return true;
    // Messages name the item of the user's, not the staging copy.
    const fs::path& named = failure->item.native().starts_with(staging) ? target : failure->item;
    if (failure->code == kNotRegular) {
        return fail(KRFileOperationRefusal(KRFileOperationNotRegularFile,
                                           "fileOperation.error.notRegularInside", named));
    }
    return fail(KRFileOperationErrorForCode(failure->code, named));
}

} // namespace kr
