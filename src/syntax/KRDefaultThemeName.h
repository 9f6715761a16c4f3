#pragma once

#include <string_view>

namespace kr {

// The theme used where none is chosen. A header of its own, light enough for every layer above.
inline constexpr std::string_view kDefaultThemeName = "Vintage";

} // namespace kr
