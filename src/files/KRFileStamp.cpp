/*
 * Reads the device, inode, size and nanosecond modification time of a path with stat, which
 * follows symbolic links.
 */
#include "files/KRFileStamp.h"

#include <sys/stat.h>

namespace kr {

std::optional<KRFileStamp> KRFileStamp::ofPath(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    // Seconds and nanoseconds combine into one count: 2 s and 5 ns give 2000000005.
    return KRFileStamp{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
                       static_cast<int64_t>(status.st_size),
                       static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

} // namespace kr
