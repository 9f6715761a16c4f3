#pragma once

#include "document/KRRange.h"
#include "files/FILinkedConnection.h"
#include "files/KRLineEnding.h"
#include "files/KRStringEncoding.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct stat;

namespace kr {

class KRFileSettingsDatabase;
class KRSyntaxDefinitionCollection;

// One file or folder in the documents folder: its kind, size and dates as of the last refresh, whether it
// is text, the encoding and line ends found or chosen for it, its guessed grammar and icon; and the access
// point to its settings in "settings.db", keyed by its path relative to the documents folder. Not
// thread-safe: one thread at a time (the settings calls themselves wait on the database's queue).
class FileInformation {
public:
    // A description of the path, refreshed at once. Settings go to database (none: the process's).
    explicit FileInformation(std::filesystem::path completeFilePath,
                             KRFileSettingsDatabase* database = nullptr);
    static std::unique_ptr<FileInformation>
    fileInformationWithFilePath(std::filesystem::path completeFilePath);

    // Changes the path, forgets what was cached for the old one and refreshes.
    void setCompleteFilePath(std::filesystem::path completeFilePath);
    // Reads the path's kind and attributes again: encoding and line ends go back to unset (0 for a folder).
    void refreshFileInfo();
    void refreshFileAttributes();

    // The valid entries of a folder, sorted with compare; hidden are ".", "..", ".DS_Store", names
    // starting with "._" and preview scratch files. None when the folder cannot be read.
    using List = std::vector<std::unique_ptr<FileInformation>>;
    static std::optional<List> fileInformationArrayForDirectory(const std::filesystem::path& directory,
                                                                bool directoriesOnly = false);
    static std::optional<List> fileInformationArrayForDocumentDirectory();

    // Folders before files, then file names in the user's collation ignoring case: <0, 0 or >0.
    int compare(const FileInformation& other) const;

    bool valid() const { return valid_; }
    bool directory() const { return directory_; }
    const std::filesystem::path& completeFilePath() const { return completeFilePath_; }
    std::string fileName() const { return completeFilePath_.filename().string(); }
    bool isZip() const;
    uint64_t fileSize() const { return fileSize_; }
    std::filesystem::file_time_type fileModificationDate() const { return modificationDate_; }

    // The binary check, run once per refresh (see KRCheckIfFileIsBinary).
    bool isBinary();
    bool checkIfFileIsBinary() const;
    bool checkedBinary() const { return checkedBinary_; }

    KRStringEncoding encoding() const { return encoding_; }
    void setEncoding(KRStringEncoding encoding) { encoding_ = encoding; }
    int32_t lineEndingType() const { return lineEndingType_; }
    void setLineEndingType(int32_t type) { lineEndingType_ = type; }
    std::string encodingName() const;
    std::string lineEndingName() const { return lineEndingNameForLineEndingType(lineEndingType_); }

    bool marked() const { return marked_; }
    void setMarked(bool marked) { marked_ = marked; }
    const std::optional<std::u16string>& snippet() const { return snippet_; }
    void setSnippet(std::optional<std::u16string> snippet) { snippet_ = std::move(snippet); }

    // The scope of the grammar guessed from the path (its uuid when the scope is empty), else "text.plain";
    // cached until the next refresh. None: the shared collection.
    const std::string& syntaxScopeName(const KRSyntaxDefinitionCollection* collection = nullptr);

    // "%i bytes" up to 1,022 bytes, then "%1.1f KB", "MB" or "GB" in steps of 1,024.
    std::string fileSizeString() const;
    static std::string fileSizeStringForSize(uint64_t size);
    // The modification date in the short date and time styles of the user's locale.
    std::string fileModificationDateString() const;
    std::string fileIcon();
    static bool isImageExtension(std::string extension);

    const std::string& pathRelativeToDocumentDirectory();
    static std::string pathRelativeToDocumentDirectoryWithFilePath(const std::filesystem::path& path);
    static std::filesystem::path documentsDirectory();
    static std::filesystem::path applicationSupportDirectory();

    // Per-file settings. Each is one transaction on the database's queue; the file's row is made on first
    // use. A failing statement leaves the value as it was; reads then answer their defaults.
    std::optional<int64_t> fileSettingsId();
    KRRange lastSelectedRange();
    void setLastSelectedRange(KRRange range);
    std::optional<std::string> customSyntaxScopeName();
    void setCustomSyntaxScopeName(const std::optional<std::string>& scopeName);
    bool isShowingRemotePreview();
    void setShowingRemotePreview(bool showing);
    std::optional<std::string> localPreviewPath();
    void setLocalPreviewPath(const std::optional<std::string>& path);
    std::optional<std::string> remotePreviewURL();
    void setRemotePreviewURL(const std::optional<std::string>& url);
    void addLinkedConnection(const FILinkedConnection& connection);
    void removeLinkedConnection(const FILinkedConnection& connection);
    std::vector<FILinkedConnection> linkedConnections();

    // Removes the settings of files that no longer exist under documents. Scans the file system on the
    // calling thread, so the application calls it off the main thread. Answers how many were removed.
    static size_t cleanupFileSettingsDictionary(KRFileSettingsDatabase& database,
                                                const std::filesystem::path& documents);
    static size_t cleanupFileSettingsDictionary();

    // The selection in the form settings.db keeps: "{location, length}". Reading takes the first two
    // numbers and gives (0, 0) for what it cannot read.
    static std::string stringFromRange(KRRange range);
    static KRRange rangeFromString(const std::string& text);

private:
    // Size and date from a look at the path; none when there is nothing to look at.
    void takeAttributes(const struct stat* status);
    KRFileSettingsDatabase& database() const;
    std::optional<std::string> textColumn(const char* query);
    void setTextColumn(const char* update, const std::optional<std::string>& value);

    bool valid_ = false;
    bool directory_ = false;
    bool binary_ = false;
    bool checkedBinary_ = false;
    std::filesystem::path completeFilePath_;
    std::optional<std::string> pathRelativeToDocumentDirectory_;
    std::optional<int64_t> fileSettingsId_;
    KRStringEncoding encoding_ = KRStringEncodingUnset;
    uint64_t fileSize_ = 0;
    std::filesystem::file_time_type modificationDate_{};
    int32_t lineEndingType_ = KRLineEndingUnset;
    bool marked_ = false;
    std::optional<std::string> syntaxScopeName_;
    std::optional<std::u16string> snippet_;
    KRFileSettingsDatabase* database_;
};

} // namespace kr
