#pragma once

#include "foundation/KRValue.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace kr {

// Reading the editing aids' definition files: JSON with comments, one object per file.
class KRDefinitionFiles {
public:
    // Definition files are a few kilobytes; anything far larger is not one.
    static constexpr std::uintmax_t maximumSize = std::uintmax_t(16) << 20;

    // The entries of folder (not its subfolders) whose name ends in ".json", sorted by name so that
    // loading does not depend on the file system's order. A missing folder has none.
    static std::vector<std::filesystem::path> jsonFilesInFolder(const std::filesystem::path& folder);

    // The top-level object of a file. A file that cannot be read logs "error reading %@: %@", one that
    // is not JSON "error loading %@: %@"; a top level that is not an object gives none silently.
    static std::optional<KRValue::Dictionary> readDefinitionFile(const std::filesystem::path& path);
};

} // namespace kr
