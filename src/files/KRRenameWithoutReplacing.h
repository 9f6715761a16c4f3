#pragma once

#include <filesystem>

namespace kr {

// Renames from to to unless something already exists at to, in one step where the file system allows it
// (renameat2 with RENAME_NOREPLACE), so that an item made there meanwhile is never replaced. 0 or the errno
// value: EEXIST when to exists, EXDEV when the two lie on different file systems.
int KRRenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace kr
