#pragma once

#include "foundation/KRError.h"
#include "foundation/KRValue.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// What starting needs of each grammar of a bundle folder, so that a grammar is read whole only when it is
// first used: for every grammar file (by its path inside the folder) its size and modification time when
// the index was made, and its summary, the root dictionary without the rules. The resource builder writes
// it beside the bundles as "GrammarIndex.json"; a file whose size or time no longer match is read whole.
class KRGrammarIndex {
public:
    static constexpr std::string_view fileName = "GrammarIndex.json";

    // The grammar's root without "patterns", "repository" and "injections": each of them that the grammar
    // has (as an array, a dictionary and a dictionary) stays as an empty one, so that the root rule built
    // from the summary sees the same shape.
    static KRValue::Dictionary summaryOf(const KRValue::Dictionary& grammar);

    // The index of folder; nullopt when there is none, and also an error when it is unreadable or
    // malformed (anything but the shape that indexText writes).
    static std::optional<KRGrammarIndex> read(const std::filesystem::path& folder, KRError* error);
    // The summary of the grammar file at path (inside the folder) when the file still has the size and
    // time the index holds; none otherwise. stale tells whether the index knew the file.
    const KRValue::Dictionary* summaryFor(const std::filesystem::path& path, bool* stale = nullptr) const;
    size_t size() const { return entries_.size(); }

    // The text of an index of every grammar under folder/BUNDLE/Syntaxes (any case) that reads as a
    // dictionary whose summary survives being written as JSON.
    static std::string indexText(const std::filesystem::path& folder);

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
