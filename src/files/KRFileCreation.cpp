/*
 * Makes new files and folders for names the user gives, once the name rule passes. A file is made
 * with O_EXCL, so an existing item is never opened. Its contents are written in a loop, and on any
 * failure the half-made file is unlinked. A folder is made with mkdir after its parent chain is
 * created.
 */
#include "files/KRFileCreation.h"

#include "files/KRFileNameRule.h"
#include "files/KRFileOperationError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kr {

namespace fs = std::filesystem;

std::optional<fs::path> KRCreateFile(const fs::path& folder, std::string_view name, std::string_view contents,
                                     KRError* error) {
    if (!KRCheckFileName(name, error)) return std::nullopt;
    const fs::path file = folder / name;
    // With O_CREAT, O_EXCL fails with EEXIST when anything has the name, even a dangling link, so
    // no existing item is truncated. The 0666 mode is narrowed by the umask.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    int code = descriptor < 0 ? errno : 0;
    // write may take only part of the bytes, so the loop drops what was written and goes on. For
    // 10 bytes written as 6 and then 4, it makes two calls. EINTR is retried.
    while (!code && !contents.empty()) {
        const ssize_t written = ::write(descriptor, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0)
            code = errno;
        else
            contents.remove_prefix(static_cast<size_t>(written));
    }
    // A close failure counts only when nothing failed before, so the first errno is the one
    // reported.
    if (descriptor >= 0 && ::close(descriptor) != 0 && !code) code = errno;
    if (!code) return file;
    // Only what this call made goes: with O_EXCL an existing file was never opened.
    if (descriptor >= 0) ::unlink(file.c_str());
    if (error) *error = KRFileOperationErrorForCode(code, file);
    return std::nullopt;
}

std::optional<fs::path> KRCreateFolder(const fs::path& folder, std::string_view name, KRError* error) {
    if (!KRCheckFileName(name, error)) return std::nullopt;
    const fs::path made = folder / name;
    std::error_code code;
    fs::create_directories(folder, code);
    // The last step uses mkdir rather than create_directories, so an existing item named name
    // fails with EEXIST instead of counting as made.
    if (!code && ::mkdir(made.c_str(), 0777) != 0) code.assign(errno, std::generic_category());
    if (!code) return made;
    // EEXIST is reported against the new name; other codes are reported against folder.
    if (error) *error = KRFileOperationErrorForCode(code.value(), code.value() == EEXIST ? made : folder);
    return std::nullopt;
}

} // namespace kr
