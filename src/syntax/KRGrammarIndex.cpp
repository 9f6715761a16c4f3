/*
 * Builds and reads the grammar index. It walks the bundle folders for their Syntaxes subfolders
 * and hands every entry found there to KRFileSummaryIndex, with a summary that keeps each root key
 * but empties the rule collections. read only wraps the generic reader under the grammars key, so
 * read and indexText agree through kListKey and fileName.
 */
#include "syntax/KRGrammarIndex.h"

#include "foundation/KRFolderEntries.h"

#include <sys/stat.h>

#include <algorithm>

namespace kr {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kListKey = "grammars";

bool isFolder(const fs::path& path) {
    struct stat info;
    // lstat does not follow links, so a linked bundle or Syntaxes folder is skipped.
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isSyntaxesFolderName(std::string name) {
    // Lowers a copy byte by byte so that "Syntaxes", "syntaxes" and "SYNTAXES" all match.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "syntaxes";
}

} // namespace

KRValue::Dictionary KRGrammarIndex::summaryOf(const KRValue::Dictionary& grammar) {
    KRValue::Dictionary summary;
    for (const auto& [key, value] : grammar) {
        if (key == "patterns") {
            // A "patterns" that is not an array, or a "repository" or "injections" that is not a
            // dictionary, is dropped rather than kept.
            if (value.isArray()) summary.emplace(key, KRValue::Array{});
        } else if (key == "repository" || key == "injections") {
            if (value.isDictionary()) summary.emplace(key, KRValue::Dictionary{});
        } else {
            summary.emplace(key, value);
        }
    }
    return summary;
}

std::optional<KRGrammarIndex> KRGrammarIndex::read(const fs::path& folder, KRError* error) {
    std::optional<KRFileSummaryIndex> index = KRFileSummaryIndex::read(folder, fileName, kListKey, error);
    if (!index) return std::nullopt;
    return KRGrammarIndex(std::move(*index));
}

std::string KRGrammarIndex::indexText(const fs::path& folder) {
    std::vector<fs::path> grammars;
    // Sorted entries make the same folder give the same list order.
    for (const fs::path& bundle : KRSortedFolderEntries(folder)) {
        if (!isFolder(bundle)) continue;
        for (const fs::path& syntaxes : KRSortedFolderEntries(bundle)) {
            if (!isFolder(syntaxes) || !isSyntaxesFolderName(syntaxes.filename().string())) continue;
            // Takes every entry, subfolders and non-plist files included;
            // KRFileSummaryIndex::indexText skips those that are not regular files or do not read
            // as dictionaries.
            for (const fs::path& file : KRSortedFolderEntries(syntaxes))
                grammars.push_back(file);
        }
    }
    return KRFileSummaryIndex::indexText(
        folder, grammars, kListKey, [](const KRValue::Dictionary& grammar) { return summaryOf(grammar); });
}

} // namespace kr
