#pragma once

#include "foundation/KRError.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace kr {

// Makes a new file named name in folder holding contents (the empty text in the chosen encoding, for a new
// document). The name must pass the name rule and be free; the file is never made over an existing item.
// When writing fails nothing is left. The path of the new file, or none and the reason in the user's
// language.
[[nodiscard]] std::optional<std::filesystem::path> KRCreateFile(const std::filesystem::path& folder,
                                                                std::string_view name,
                                                                std::string_view contents, KRError* error);

// Makes a new folder named name in folder (making folder first when it is missing). The name must pass the
// name rule and be free.
[[nodiscard]] std::optional<std::filesystem::path> KRCreateFolder(const std::filesystem::path& folder,
                                                                  std::string_view name, KRError* error);

} // namespace kr
