#pragma once

#include "foundation/KRError.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace kr {

// Unpacks a zip archive into a new folder beside it, safely: nothing is ever written outside that folder.
// Before anything is written every entry is looked at, and the archive is refused whole when an entry's
// name is absolute or climbs out with "..", when a symbolic link would point out of the folder, when it
// holds too many entries, or when its sizes add up past the limit or the free space (a zip bomb). While
// unpacking, folders are entered without following links, files are never written over, and the bytes
// actually written are counted against the same limit; any failure removes everything written.
class KRUnzipArchive {
public:
    struct Options {
        uint64_t maximumTotalSize = uint64_t(8) << 30; // 8 GiB, whatever the disk holds
        uint64_t maximumEntryCount = 100000;
        // Space kept free on the disk beyond the unpacked size.
        uint64_t reservedFreeSpace = uint64_t(64) << 20;
        // Called after each entry with entry index ÷ entry count.
        std::function<void(double)> progress = nullptr;
    };

    KRUnzipArchive() = delete;

    // The folder an archive unpacks into: its path without the extension; when that exists, the first
    // free one of that path followed by " 2", " 3", ...
    static std::filesystem::path destinationForArchive(const std::filesystem::path& archive);

    // Unpacks archive into destinationForArchive(archive) and answers that folder; none and the reason in
    // the user's language when it fails, having removed everything it wrote.
    [[nodiscard]] static std::optional<std::filesystem::path>
    unzipArchive(const std::filesystem::path& archive, KRError* error, const Options& options);
    [[nodiscard]] static std::optional<std::filesystem::path>
    unzipArchive(const std::filesystem::path& archive, KRError* error) {
        return unzipArchive(archive, error, Options{});
    }
};

} // namespace kr
