#pragma once

#include "foundation/KRError.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kr {

// Packs files and folders into a new zip archive, as the file browser's zip action does: each entry is
// named by its path relative to the folder that holds the archive ('site/css/main.css'), deflated at the
// default level, without a modification time, names in UTF-8. A folder adds every regular file anywhere
// below it (empty folders vanish; links, named pipes and devices are left out). The archive is written
// under a hidden name and appears whole or not at all.
class KRZipArchive {
public:
    KRZipArchive() = delete;

    // The name for an archive of items in folder: one item's name followed by ".zip", else the
    // localized "zip.zipFileName"; when taken, "zip.zipFileName.numbered" with 2, 3, ... until free.
    static std::string archiveNameForItems(const std::filesystem::path& folder,
                                           const std::vector<std::filesystem::path>& items);

    // Creates archive (which must not exist) from items, all in the archive's folder. False with the
    // reason in the user's language; nothing is left then.
    [[nodiscard]] static bool createArchive(const std::filesystem::path& archive,
                                            const std::vector<std::filesystem::path>& items, KRError* error);

    // Whether minizip can open path as an archive (a file named ".zip" that is none is just a file).
    static bool isValidArchive(const std::filesystem::path& path);
};

} // namespace kr
