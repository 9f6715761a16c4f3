/*
 * Decides from stat data alone whether a path may be opened as a document. Both entry points fill
 * a struct stat, one from the path (following links) and one from an open descriptor. Each hands
 * that data and the call's result to judge. judge refuses anything but a regular file, refuses
 * files above KRMaximumOpenableFileSize, and flags those above the caller's limit.
 */
#include "files/KRFileOpenCheck.h"

#include "files/KRFileOperationError.h"
#include "foundation/KRLocalizedStrings.h"

#include <cerrno>
#include <sys/stat.h>

namespace kr {

namespace {

std::optional<KRFileOpenCheck> judge(int statusResult, const struct stat& status,
                                     const std::filesystem::path& path, uint64_t confirmationLimit,
                                     KRError* error) {
    auto refuse = [&](KRError failure) -> std::optional<KRFileOpenCheck> {
        if (error) *error = std::move(failure);
        return std::nullopt;
    };
    // errno is read as the argument, so it still holds the failure of stat or fstat.
    if (statusResult != 0) return refuse(KRFileOperationErrorForCode(errno, path));
    const char* key = nullptr;
    // S_IFMT keeps only the type bits, so permission bits never reach the switch.
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        break;
    case S_IFDIR:
        // A folder gets the errno sentence for EISDIR. The other kinds get a sentence of their own
        // saying what they are.
        return refuse(KRFileOperationErrorForCode(EISDIR, path));
    case S_IFIFO:
        key = "file.notRegular.namedPipe";
        break;
    case S_IFSOCK:
        key = "file.notRegular.socket";
        break;
    case S_IFCHR:
    case S_IFBLK:
        key = "file.notRegular.device";
        break;
    default:
        key = "file.notRegular.other";
        break;
    }
    if (key) return refuse(KRFileOperationRefusal(KRFileOperationNotRegularFile, key, path));
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    // The limit is inclusive: a file of exactly KRMaximumOpenableFileSize bytes passes.
    if (size > KRMaximumOpenableFileSize)
        return refuse(KRFileOperationRefusal(KRFileOperationTooLarge, "file.tooLargeToOpen", path));
    // The flag is strict. With a limit of 100, a 100-byte file opens without asking and a 101-byte
    // file asks.
    return KRFileOpenCheck{size, size > confirmationLimit};
}

} // namespace

std::optional<KRFileOpenCheck> KRCheckFileForOpening(const std::filesystem::path& path,
                                                     uint64_t confirmationLimit, KRError* error) {
    struct stat status {};
    // stat follows links, so a link to a regular file is judged by that file.
    const int result = ::stat(path.c_str(), &status);
    return judge(result, status, path, confirmationLimit, error);
}

std::optional<KRFileOpenCheck> KRCheckOpenedFileForOpening(int descriptor, const std::filesystem::path& path,
                                                           uint64_t confirmationLimit, KRError* error) {
    struct stat status {};
    // fstat looks at the open file itself, so replacing the path afterwards does not change the
    // answer.
    const int result = ::fstat(descriptor, &status);
    return judge(result, status, path, confirmationLimit, error);
}

} // namespace kr
