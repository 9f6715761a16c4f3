#pragma once

#include "files/FileInformation.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

class KRSettingsStore;

// The files last opened in the editor, most recent first: paths relative to the documents folder under
// "RecentFiles" in the settings store. The stored list never holds a path twice nor an empty one, and at
// most kMaximumCount paths; a path stays stored after its file is gone until newer ones push it out, it is
// removed or the list is cleared. Class operations only; settings none means the standard store.
class RecentFilesList {
public:
    static constexpr size_t kMaximumCount = 30;
    static constexpr const char* kKey = "RecentFiles";

    RecentFilesList() = delete;

    // The stored list as it stands; none when the key is absent or holds no list. Entries that are not
    // texts are left out.
    static std::optional<std::vector<std::string>> recentFilePaths(KRSettingsStore* settings = nullptr);
    // Moves or inserts the path at the front, dropping the oldest beyond the maximum. Empty paths are
    // ignored.
    static void addRecentFilePath(std::string_view path, KRSettingsStore* settings = nullptr);
    // Removes every occurrence of the path; nothing is stored when the key is absent.
    static void removeRecentFilePath(std::string_view path, KRSettingsStore* settings = nullptr);
    // Removes the key itself, written at once.
    static void clear(KRSettingsStore* settings = nullptr);

    // What the recent-files screen lists: a record for each stored path, in order, whose documents-folder
    // path is a regular file now. Missing files and folders are left out without changing the store.
    static FileInformation::List recentFiles(const std::filesystem::path& documents,
                                             KRSettingsStore* settings = nullptr);
    // The second line of a row: the folder part of the relative path followed by "/" ("/" alone for a file
    // directly in the documents folder, "web/css/" for "web/css/main.css").
    static std::string subtitleForRelativePath(std::string_view path);
};

} // namespace kr
