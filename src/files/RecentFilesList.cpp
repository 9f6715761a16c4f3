/*
 * Keeps the recent-file list as an array of strings in a settings store under kKey. Each change
 * reads the whole list through recentFilePaths, edits a copy and writes the whole array back
 * through write. A null settings pointer selects the standard store. recentFiles turns the stored
 * paths into FileInformation records and checks the disk only at that point.
 */
#include "files/RecentFilesList.h"

#include "foundation/KRSettingsStore.h"

#include <algorithm>
#include <sys/stat.h>

namespace kr {

namespace {

KRSettingsStore& store(KRSettingsStore* settings) {
    return settings ? *settings : KRSettingsStore::standard();
}

// Replaces the stored value as a whole.
void write(const std::vector<std::string>& paths, KRSettingsStore& settings) {
    KRValue::Array array;
    array.reserve(paths.size());
    for (const std::string& path : paths)
        array.emplace_back(path);
    settings.setObject(KRValue(std::move(array)), RecentFilesList::kKey);
}

} // namespace

std::optional<std::vector<std::string>> RecentFilesList::recentFilePaths(KRSettingsStore* settings) {
    const std::optional<KRValue::Array> stored = store(settings).arrayForKey(kKey);
    if (!stored) return std::nullopt;
    std::vector<std::string> paths;
    paths.reserve(stored->size());
    for (const KRValue& value : *stored) {
        // Entries that are not strings are dropped, so the next write removes them from the store
        // as well.
        if (const std::string* path = value.asString()) paths.push_back(*path);
    }
    return paths;
}

void RecentFilesList::addRecentFilePath(std::string_view path, KRSettingsStore* settings) {
    if (path.empty()) return;
    std::vector<std::string> paths = recentFilePaths(settings).value_or(std::vector<std::string>{});
    // A list written by hand or by an older program may hold doubles or empty entries; the invariants hold
    // again here, each path keeping its most recent place.
    std::vector<std::string> kept = {std::string(path)};
    for (std::string& entry : paths) {
        if (!entry.empty() && std::find(kept.begin(), kept.end(), entry) == kept.end())
            kept.push_back(std::move(entry));
    }
    paths = std::move(kept);
    // The cap applies after duplicates are removed, so it counts distinct paths; a 31st distinct
    // path drops the oldest one.
    if (paths.size() > kMaximumCount) paths.resize(kMaximumCount);
    write(paths, store(settings));
}

void RecentFilesList::removeRecentFilePath(std::string_view path, KRSettingsStore* settings) {
    if (path.empty()) return;
    std::optional<std::vector<std::string>> paths = recentFilePaths(settings);
    // An absent key stays absent instead of becoming an empty list.
    if (!paths) return;
    // Every match is erased, and the list is written back even when nothing matched.
    std::erase(*paths, path);
    write(*paths, store(settings));
}

void RecentFilesList::clear(KRSettingsStore* settings) {
    // The key is removed rather than set to an empty array, so recentFilePaths then answers none.
    store(settings).removeObject(kKey);
}

FileInformation::List RecentFilesList::recentFiles(const std::filesystem::path& documents,
                                                   KRSettingsStore* settings) {
    FileInformation::List files;
    const std::optional<std::vector<std::string>> paths = recentFilePaths(settings);
    if (!paths) return files;
    files.reserve(paths->size());
    for (const std::string& path : *paths) {
        const std::filesystem::path complete = documents / path;
        struct stat status {};
        // stat follows links, so a link to a regular file is listed.
        if (::stat(complete.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        auto file = std::make_unique<FileInformation>(complete);
        // Records that report themselves invalid are skipped as well.
        if (file->valid()) files.push_back(std::move(file));
    }
    return files;
}

std::string RecentFilesList::subtitleForRelativePath(std::string_view path) {
    const size_t slash = path.rfind('/');
    // For "web/css/main.css" the last slash is at index 7, giving "web/css/"; for "main.css" there
    // is no slash, giving "/".
    return slash == std::string_view::npos ? "/" : std::string(path.substr(0, slash + 1));
}

} // namespace kr
