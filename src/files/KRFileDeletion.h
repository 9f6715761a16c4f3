#pragma once

#include "foundation/KRError.h"

#include <filesystem>

namespace kr {

// Deletes a file, a link (not what it points to) or a folder with everything in it. Before anything goes
// it checks that every part can go (the folders below can be listed and changed, the item's own folder
// changed), so that a folder the user may not empty is refused whole rather than left half deleted. The
// error says why in the user's language.
[[nodiscard]] bool KRDeleteItem(const std::filesystem::path& item, KRError* error);

// That check alone: none when item can be deleted, else the reason.
[[nodiscard]] bool KRCanDeleteItem(const std::filesystem::path& item, KRError* error);

} // namespace kr
