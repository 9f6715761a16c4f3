#pragma once

#include "foundation/KRError.h"

#include <filesystem>
#include <string_view>

namespace kr {

// Moves source (a file, link or folder) to target, which must not exist. Within one file system this is
// one rename. Across file systems the item is copied beside target (flushed to the disk), the copy is
// compared with the original, and only then is the original deleted; when the original could not be
// deleted whole, or any earlier step fails, everything is left as it was and the error says why in the
// user's language. A folder is never moved into itself.
[[nodiscard]] bool KRMoveItem(const std::filesystem::path& source, const std::filesystem::path& target,
                              KRError* error);

// The copy, check and delete of a move across file systems, also where a rename would work.
[[nodiscard]] bool KRMoveItemByCopying(const std::filesystem::path& source,
                                       const std::filesystem::path& target, KRError* error);

// Renames item within its folder. The new name must pass the name rule (so it never leaves the folder);
// the same name does nothing and succeeds.
[[nodiscard]] bool KRRenameItem(const std::filesystem::path& item, std::string_view newName, KRError* error);

} // namespace kr
