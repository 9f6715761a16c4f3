/*
 * Lists a folder's entries and sorts them by file name.
 */
#include "foundation/KRFolderEntries.h"

#include <algorithm>
#include <system_error>

namespace kr {

namespace fs = std::filesystem;

std::vector<fs::path> KRSortedFolderEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    // An open or step error ends the loop and keeps the entries read so far; the error itself is
    // not reported.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return entries;
}

} // namespace kr
