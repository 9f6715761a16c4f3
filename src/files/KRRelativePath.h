#pragma once

#include <filesystem>
#include <string>

namespace kr {

// The path of file relative to the folder base: a leading "~" of either is expanded, the components both
// share from the start are removed, one ".." stands for each component left in base, and the rest is
// joined with "/"; "." when they are the same. Components are compared exactly or ignoring ASCII case.
std::string KRRelativePath(const std::filesystem::path& file, const std::filesystem::path& base,
                           bool caseSensitive = true);

} // namespace kr
