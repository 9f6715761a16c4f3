#include "foundation/KRAtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kr {

namespace {

bool fail(KRError* error, int code, const std::string& what, const std::filesystem::path& path) {
    if (error) *error = {KRPOSIXErrorDomain, code, what + " " + path.string() + ": " + std::strerror(code)};
    return false;
}

bool writeAll(int descriptor, std::string_view contents) {
    while (!contents.empty()) {
        ssize_t written = ::write(descriptor, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The path a chain of symbolic links ends at; the path itself when it is no link. A dangling link names a
// file to create. A loop gives ELOOP.
bool resolveLinks(std::filesystem::path& path, int* code) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
        std::error_code failure;
        std::filesystem::path target = std::filesystem::read_symlink(path, failure);
        if (failure) {
            *code = failure.value();
            return false;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    *code = ELOOP;
    return false;
}

// The mode a file created by open(2) with 0666 would get. umask(2) cannot be read without setting it,
// which would race with other threads, so the kernel's report of it is read instead.
mode_t defaultFileMode() {
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

} // namespace

bool KRWriteFileAtomically(const std::filesystem::path& requested, std::string_view contents, KRError* error,
                           KRAtomicWriteOptions options) {
    std::filesystem::path file = requested;
    if (options.throughSymbolicLinks) {
        int code = 0;
        if (!resolveLinks(file, &code)) return fail(error, code, "cannot follow the link", requested);
    }
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    // Hidden, and named after the target so a left-over file (after a crash) explains itself.
    std::string name = file.filename().string();
    name.insert(0, 1, '.');
    name += ".XXXXXX";
    std::string temporary = (folder / name).string();
    int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) return fail(error, errno, "cannot create a temporary file for", file);

    auto abandon = [&](const char* what) {
        int code = errno;
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return fail(error, code, what, file);
    };
    if (options.keepPermissions) {
        struct stat existing {};
        if (::stat(file.c_str(), &existing) == 0) {
            // Only root may give a file away; others may still keep the group. Neither matters for the
            // contents, so a refusal leaves the new file with the writer as its owner.
            if (::fchown(descriptor, existing.st_uid, existing.st_gid) != 0 &&
                ::fchown(descriptor, static_cast<uid_t>(-1), existing.st_gid) != 0) {
            }
            if (::fchmod(descriptor, existing.st_mode & 07777) != 0) return abandon("cannot set the mode of");
        } else if (::fchmod(descriptor, defaultFileMode()) != 0) {
            return abandon("cannot set the mode of");
        }
    }
    if (!writeAll(descriptor, contents)) return abandon("cannot write");
    // Without this a crash soon after the rename can leave an empty file under the target's name.
    if (::fsync(descriptor) != 0) return abandon("cannot flush");
    if (::close(descriptor) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return fail(error, code, "cannot close", file);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return fail(error, code, "cannot replace", file);
    }
    // Makes the rename itself durable; the data is safe either way, so a failure here is not reported.
    int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
    return true;
}

} // namespace kr
