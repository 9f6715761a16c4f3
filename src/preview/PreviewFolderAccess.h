#pragma once

#include "foundation/KRError.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// Access to files named by a path relative to a folder (the documents folder), only where the file
// really lies inside it: a path with a ".." component, an absolute path, or a path whose symbolic links
// lead outside the folder names nothing. Links that stay inside are followed.
class PreviewFolderAccess {
public:
    // The error domain of refusals; the code is one of the values below.
    static constexpr const char* errorDomain = "PreviewFolderAccess";
    enum ErrorCode : int64_t { outsideFolder = 1, notFound = 2, notRegularFile = 3, unreadable = 4 };

    // The real path (no links, no "." or "..") of what relativePath names inside folder.
    [[nodiscard]] static std::optional<std::filesystem::path>
    resolve(const std::filesystem::path& folder, std::string_view relativePath, KRError* error);

    // The bytes of the regular file relativePath names inside folder. What is opened is checked again, so
    // a link swapped in after the check cannot lead outside; a FIFO or device is never opened for reading.
    [[nodiscard]] static std::optional<std::string> readFile(const std::filesystem::path& folder,
                                                             std::string_view relativePath, KRError* error);

    // Whether path (a real path) is folder itself or lies below it (also a real path).
    static bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder);
};

} // namespace kr
