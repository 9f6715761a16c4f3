#pragma once

#include "foundation/KRError.h"

#include <filesystem>

namespace kr {

struct KRCopyOptions {
    // Flush every copied file to the disk before the copy counts as made (a move deletes the original
    // right after).
    bool flushToDisk = false;
};

// Copies source, a file, a symbolic link (as a link) or a folder with everything in it, to target, which
// must not exist. The copy is built in a hidden folder beside target and renamed into place whole, so a
// failure (a full disk, a named pipe inside the folder, a name taken meanwhile) leaves no part of it and
// the source untouched. Modes and modification times are kept. The error says why in the user's language.
[[nodiscard]] bool KRCopyItem(const std::filesystem::path& source, const std::filesystem::path& target,
                              KRError* error, KRCopyOptions options = {});

// Whether two items hold the same: the same kinds, names, link targets and file bytes, all the way down.
[[nodiscard]] bool KRItemsAreEqual(const std::filesystem::path& first, const std::filesystem::path& second);

// Whether target lies inside folder (or is it), by their real paths as far as they exist.
[[nodiscard]] bool KRPathIsInside(const std::filesystem::path& target, const std::filesystem::path& folder);

} // namespace kr
