#pragma once

#include "foundation/KRError.h"
#include "foundation/KRValue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// What starting needs of each property-list file of a resource folder, so that a file is read whole only
// when it is first used: for every file (by its path inside the folder) its size and modification time
// when the index was made, and a summary of it. The resource builder writes such indexes as JSON; a file
// whose size or time no longer match is read whole.
class KRFileSummaryIndex {
public:
    // A file's summary; none leaves the file out of the index.
    using Summarize = std::function<std::optional<KRValue::Dictionary>(const KRValue::Dictionary& file)>;

    // The index folder/fileName with its entries under listKey; nullopt when there is none, and also an
    // error when it is unreadable or malformed (anything but the shape that indexText writes).
    static std::optional<KRFileSummaryIndex> read(const std::filesystem::path& folder,
                                                  std::string_view fileName, std::string_view listKey,
                                                  KRError* error);
    // The summary of the file at path (inside the folder) when the file still has the size and time the
    // index holds; none otherwise. stale tells whether the index knew the file.
    const KRValue::Dictionary* summaryFor(const std::filesystem::path& path, bool* stale = nullptr) const;
    size_t size() const { return entries_.size(); }

    // The text of an index of files (inside folder) under listKey: each regular file that reads as a
    // dictionary and has a summary that survives being written as JSON.
    static std::string indexText(const std::filesystem::path& folder,
                                 const std::vector<std::filesystem::path>& files, std::string_view listKey,
                                 const Summarize& summarize);

private:
    struct Entry {
        int64_t size = 0;
        int64_t modified = 0; // nanoseconds since the epoch
        KRValue::Dictionary summary;
    };
    std::filesystem::path folder_;
    std::map<std::string, Entry, std::less<>> entries_;
};

} // namespace kr
