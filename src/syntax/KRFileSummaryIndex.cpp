/*
 * Reads and writes a JSON index that maps each file's folder-relative path to its size, its
 * modification time in nanoseconds and a summary dictionary. indexText builds the text from files
 * on disk. read parses that text back into entries_ keyed by the same generic relative path.
 * summaryFor looks a path up and returns the summary only while a fresh stat still gives the
 * recorded size and time. Both directions use statFile and the same path form, so an entry written
 * by indexText matches the key summaryFor computes.
 */
#include "syntax/KRFileSummaryIndex.h"

#include "foundation/KRJSON.h"
#include "foundation/KRPropertyListReader.h"

#include <sys/stat.h>

#include <fstream>

namespace kr {

namespace fs = std::filesystem;

namespace {

// Error domain for every failure that fail reports; each one uses code 1.
constexpr const char* kDomain = "KRFileSummaryIndexErrorDomain";
// The only version read accepts, and the one indexText writes, so an index with another version is
// refused rather than misread.
constexpr int64_t kVersion = 1;
// Far beyond an index of every published grammar; a bigger file is not ours.
constexpr std::streamoff kMaximumSize = std::streamoff(16) << 20;

// Fills error, when one is given, with the file and the reason, and returns nullopt so callers can
// return it straight from a function returning an optional.
std::nullopt_t fail(KRError* error, const fs::path& file, const std::string& why) {
    if (error) *error = {kDomain, 1, file.string() + ": " + why};
    return std::nullopt;
}

// Size and modification time of the file a path names, following links; none unless a regular file.
bool statFile(const fs::path& path, int64_t& size, int64_t& modified) {
    struct stat info;
    // stat follows links, so a link to a regular file counts; a folder or a missing path gives
    // false and leaves size and modified untouched.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = info.st_size;
    // Joins seconds and nanoseconds into one count so that a change within the same second still
    // differs: 5 s and 250 ns give 5000000250.
    modified = int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return true;
}

} // namespace

std::optional<KRFileSummaryIndex> KRFileSummaryIndex::read(const fs::path& folder, std::string_view fileName,
                                                           std::string_view listKey, KRError* error) {
    const fs::path file = folder / fileName;
    std::error_code code;
    // A missing index is not an error: nullopt with error untouched. The error_code overload does
    // not throw; a dangling link exists here and then fails to open below.
    if (!fs::exists(fs::symlink_status(file, code))) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return fail(error, file, "unreadable");
    stream.seekg(0, std::ios::end);
    // tellg gives -1 when the seek failed, which the length < 0 test below catches.
    const std::streamoff length = stream.tellg();
    if (length < 0 || length > kMaximumSize) return fail(error, file, "unreadable or too large");
    stream.seekg(0);
    std::string text(static_cast<size_t>(length), '\0');
    if (!stream.read(text.data(), length)) return fail(error, file, "unreadable");

    KRError jsonError;
    std::optional<KRValue> value = KRJSON::read(text, &jsonError);
    if (!value) return fail(error, file, jsonError.description);
    const KRValue* version = value->objectForKey("version");
    if (!version || !version->isInteger() || *version->asInteger() != kVersion)
        return fail(error, file, "not an index of this version");
    const KRValue::Dictionary* list = value->dictionaryForKey(listKey);
    if (!list) return fail(error, file, "no " + std::string(listKey));

    KRFileSummaryIndex index;
    index.folder_ = folder;
    // One malformed entry rejects the whole index rather than being skipped.
    for (const auto& [path, entry] : *list) {
        const KRValue* size = entry.objectForKey("size");
        const KRValue* modified = entry.objectForKey("modified");
        const KRValue::Dictionary* summary = entry.dictionaryForKey("summary");
        if (!size || !size->isInteger() || !modified || !modified->isInteger() || !summary)
            return fail(error, file, "malformed entry for " + path);
        index.entries_.emplace(path, Entry{*size->asInteger(), *modified->asInteger(), *summary});
    }
    return index;
}

const KRValue::Dictionary* KRFileSummaryIndex::summaryFor(const fs::path& path, bool* stale) const {
    if (stale) *stale = false;
    // The key is made lexically relative to folder_: folder "/r" and path "/r/A/Syntaxes/x.plist"
    // give "A/Syntaxes/x.plist". A path spelled another way, such as through "..", finds no entry.
    auto it = entries_.find(path.lexically_relative(folder_).generic_string());
    if (it == entries_.end()) return nullptr;
    int64_t size = 0, modified = 0;
    // Both values must match exactly; a file that no longer stats as regular also counts as stale.
    if (statFile(path, size, modified) && size == it->second.size && modified == it->second.modified)
        return &it->second.summary;
    // Reached only for a file the index knows, so stale stays false for unknown paths.
    if (stale) *stale = true;
    return nullptr;
}

std::string KRFileSummaryIndex::indexText(const fs::path& folder, const std::vector<fs::path>& files,
                                          std::string_view listKey, const Summarize& summarize) {
    KRValue::Dictionary list;
    for (const fs::path& file : files) {
        int64_t size = 0, modified = 0;
        // A file that fails stat, does not read as a dictionary or gets no summary is left out
        // silently.
        if (!statFile(file, size, modified)) continue;
        KRError error;
        std::optional<KRValue> value = KRPropertyListReader::readFile(file, &error);
        if (!value || !value->isDictionary()) continue;
        std::optional<KRValue::Dictionary> summary = summarize(*value->asDictionary());
        if (!summary) continue;
        // A value JSON cannot hold as it is (a date, data) would come back different: such a file is
        // left to be read whole.
        KRError ignored;
        // A round trip: the summary is written as compact JSON, read back and compared with the
        // original.
        if (KRJSON::read(KRJSON::write(KRValue(*summary), KRJSON::Layout::Compact), &ignored) !=
            KRValue(*summary))
            continue;
        // The same relative generic form that summaryFor looks up.
        list.emplace(
            file.lexically_relative(folder).generic_string(),
            KRValue::Dictionary{{"size", size}, {"modified", modified}, {"summary", std::move(*summary)}});
    }
    // The top level holds version and the list under listKey, the shape read expects.
    return KRJSON::write(KRValue::Dictionary{{"version", kVersion}, {std::string(listKey), std::move(list)}},
                         KRJSON::Layout::Compact);
}

} // namespace kr
