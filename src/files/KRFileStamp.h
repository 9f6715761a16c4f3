#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kr {

// What tells one version of a file from another without reading it: the file (device and inode, which an
// atomic replacement changes), its size and its modification time in nanoseconds. Another program's
// write changes at least one of them.
struct KRFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified = 0; // nanoseconds since 1970

    bool operator==(const KRFileStamp&) const = default;

    // The stamp of the file the path leads to (links followed); none when there is none.
    static std::optional<KRFileStamp> ofPath(const std::filesystem::path& path);
};

} // namespace kr
