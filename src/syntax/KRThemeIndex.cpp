/*
 * Reads and builds a folder's theme index on top of KRFileSummaryIndex, listed under the "themes"
 * key. indexText reduces each ".tmTheme" file to a dictionary holding only its name, and leaves
 * out themes that have no usable name.
 */
#include "syntax/KRThemeIndex.h"

#include "foundation/KRFolderEntries.h"

namespace kr {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kListKey = "themes";

} // namespace

std::optional<KRThemeIndex> KRThemeIndex::read(const fs::path& folder, KRError* error) {
    std::optional<KRFileSummaryIndex> index = KRFileSummaryIndex::read(folder, fileName, kListKey, error);
    if (!index) return std::nullopt;
    return KRThemeIndex(std::move(*index));
}

const std::string* KRThemeIndex::nameOf(const KRValue::Dictionary& summary) {
    auto it = summary.find("name");
    if (it == summary.end()) return nullptr;
    const std::string* name = it->second.asString();
    // An empty name is treated as no name, so such a theme is neither listed nor reported by name.
    return name && !name->empty() ? name : nullptr;
}

std::string KRThemeIndex::indexText(const fs::path& folder) {
    std::vector<fs::path> themes;
    // Sorted entries give a stable index text for the same folder. The suffix test is
    // case-sensitive.
    for (const fs::path& file : KRSortedFolderEntries(folder))
        if (file.filename().string().ends_with(".tmTheme")) themes.push_back(file);
    return KRFileSummaryIndex::indexText(
        folder, themes, kListKey, [](const KRValue::Dictionary& theme) -> std::optional<KRValue::Dictionary> {
            const std::string* name = nameOf(theme);
            if (!name) return std::nullopt;
            return KRValue::Dictionary{{"name", *name}};
        });
}

} // namespace kr
