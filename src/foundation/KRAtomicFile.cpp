#include "foundation/KRAtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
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

} // namespace

bool KRWriteFileAtomically(const std::filesystem::path& file, std::string_view contents, KRError* error) {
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
