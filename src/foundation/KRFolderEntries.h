#pragma once

#include <filesystem>
#include <vector>

namespace kr {

// The entries of a folder sorted by name (none when it cannot be read), so that what is loaded from a
// folder, and in which order, does not depend on the file system.
std::vector<std::filesystem::path> KRSortedFolderEntries(const std::filesystem::path& folder);

} // namespace kr
