/*
 * Lists a folder's .json files in sorted order and reads one such file into its top-level
 * dictionary. The file must be regular and at most maximumSize bytes. A leading UTF-8 byte order
 * mark is dropped, and KRJSON parses the rest.
 */
#include "aids/KRDefinitionFiles.h"

#include "foundation/KRError.h"
#include "foundation/KRFolderEntries.h"
#include "foundation/KRJSON.h"
#include "foundation/KRLog.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kr {

namespace fs = std::filesystem;

std::vector<fs::path> KRDefinitionFiles::jsonFilesInFolder(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::path& entry : KRSortedFolderEntries(folder)) {
        const std::string name = entry.filename().string();
        std::error_code error;
        // The name must be longer than five characters, so a file named just ".json" is left out.
        // A failing directory check counts as not a directory.
        if (name.size() > 5 && name.ends_with(".json") && !fs::is_directory(entry, error))
            files.push_back(entry);
    }
    return files;
}

std::optional<KRValue::Dictionary> KRDefinitionFiles::readDefinitionFile(const fs::path& path) {
    std::error_code code;
    const bool regular = fs::is_regular_file(path, code);
    const std::uintmax_t size = regular ? fs::file_size(path, code) : 0;
    std::string bytes;
    if (!code && regular && size <= maximumSize) {
        std::ifstream stream(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        // A stream that stopped before the end counts as an I/O error.
        if (!stream.good() && !stream.eof()) code = std::make_error_code(std::errc::io_error);
    }
    if (code || !regular || size > maximumSize) {
        // The error code is reported first, then a non-regular file, then the size: a 20 MiB file
        // gives "too large".
        const std::string reason = code ? code.message() : !regular ? "not a regular file" : "too large";
        KRLog("error reading %s: %s", path.c_str(), reason.c_str());
        return std::nullopt;
    }
    std::string_view text = bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3); // editors on other systems write one
    KRError error;
    std::optional<KRValue> value = KRJSON::read(text, &error);
    if (!value) {
        KRLog("error loading %s: %s", path.c_str(), error.description.c_str());
        return std::nullopt;
    }
    KRValue::Dictionary* dictionary = value->asMutableDictionary();
    if (!dictionary) return std::nullopt;
    return std::move(*dictionary);
}

} // namespace kr
