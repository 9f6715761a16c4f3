#pragma once

#include "files/KRStringEncoding.h"
#include "foundation/KRError.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kr {

// A copy of a document's text that has not reached its file: kept when a save fails and by the journal
// while the user types, offered back at the next start.
struct KRRecoveryEntry {
    std::filesystem::path documentPath; // the document's file, absolute
    std::u16string text;                // the editor's text (LF line ends)
    KRStringEncoding encoding = KRStringEncodingUnset;
    int32_t lineEndingType = -1;
    int64_t savedAt = 0; // seconds since 1970
    std::string reason;  // "journal" or "failedSave"

    bool operator==(const KRRecoveryEntry&) const = default;
};

// The recovery copies, one file per document in a folder of the application-support folder. Each copy is
// replaced atomically, so after a crash at any moment a document's copy is the previous one or the new one,
// whole; a copy that is damaged anyway (a disk fault, a hand edit) is logged, skipped and left for a person
// to look at. The text is kept as UTF-16 exactly as the editor had it. Thread-safe: every call stands alone.
class KRRecoveryStore {
public:
    explicit KRRecoveryStore(std::filesystem::path folder);
    // applicationSupportFolder/Recovery.
    static std::filesystem::path defaultFolder();

    const std::filesystem::path& folder() const { return folder_; }

    [[nodiscard]] bool write(const KRRecoveryEntry& entry, KRError* error = nullptr);
    std::optional<KRRecoveryEntry> read(const std::filesystem::path& documentPath) const;
    // Every readable copy, the most recent first.
    std::vector<KRRecoveryEntry> entries() const;
    // Removes the document's copy (its file now holds the text); true when none is left.
    bool clear(const std::filesystem::path& documentPath);

    // The file a document's copy lives in.
    std::filesystem::path fileForDocument(const std::filesystem::path& documentPath) const;

private:
    const std::filesystem::path folder_;
};

} // namespace kr
