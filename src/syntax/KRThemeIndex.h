#pragma once

#include "syntax/KRFileSummaryIndex.h"

namespace kr {

// The index of a folder's colour themes (KRFileSummaryIndex), so that a theme is read only when it is first
// used: the summary of a theme is its "name", under which it is listed. The resource builder writes it
// beside the themes as "ThemeIndex.json".
class KRThemeIndex : public KRFileSummaryIndex {
public:
    static constexpr std::string_view fileName = "ThemeIndex.json";

    // The index of folder; nullopt when there is none, and also an error when it is unreadable or
    // malformed.
    static std::optional<KRThemeIndex> read(const std::filesystem::path& folder, KRError* error);
    // The name an indexed theme's summary gives; none when it gives none.
    static const std::string* nameOf(const KRValue::Dictionary& summary);

    // The text of an index of every "*.tmTheme" file of folder with a name.
    static std::string indexText(const std::filesystem::path& folder);

private:
    explicit KRThemeIndex(KRFileSummaryIndex index) : KRFileSummaryIndex(std::move(index)) {}
};

} // namespace kr
