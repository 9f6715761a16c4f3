/*
 * Describes one path from a single stat call and caches what is derived from it. refreshFileInfo
 * sets the kind and, for a regular file, resets encoding, line ends, the binary check and the
 * grammar guess; size and date come from takeAttributes, which refreshFileAttributes also uses on
 * its own. Listings build one object per visible entry, drop invalid ones and sort them with
 * compare, which uses one shared ICU collator and falls back to strcasecmp. The display helpers
 * format size, date and icon, and the path relative to documents stays cached until the path
 * changes.
 */
#include "files/FileInformation.h"

#include "files/KRBinaryFileCheck.h"
#include "files/KRFileSettingsDatabase.h"
#include "files/KRRelativePath.h"
#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"
#include "syntax/KRSyntaxDefinitionCollection.h"

#include <unicode/ucol.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>

namespace kr {

namespace fs = std::filesystem;

namespace {

// One collator for all comparisons; ICU collators may be used from several threads for comparing.
UCollator* sharedCollator() {
    // Made once on first use; when opening fails the null collator makes compare fall back to
    // strcasecmp.
    static UCollator* collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* result = ucol_open(nullptr, &status);
        if (U_FAILURE(status)) return static_cast<UCollator*>(nullptr);
        // Secondary strength: accents count, case does not.
        ucol_setStrength(result, UCOL_SECONDARY);
        return result;
    }();
    return collator;
}

bool hiddenInListing(const std::string& name) {
    return name == "." || name == ".." || name == ".DS_Store" || name.starts_with("._") ||
           name.ends_with("$$preview.html") || name.ends_with("$$preview.xml");
}

bool endsWithIgnoringCase(const std::string& text, std::string_view suffix) {
    // Only the last suffix.size() bytes are compared, ignoring ASCII case; a text shorter than the
    // suffix never matches.
    return text.size() >= suffix.size() &&
           ::strncasecmp(text.c_str() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

} // namespace

FileInformation::FileInformation(fs::path completeFilePath, KRFileSettingsDatabase* database)
    : completeFilePath_(std::move(completeFilePath)), database_(database) {
    refreshFileInfo();
}

std::unique_ptr<FileInformation> FileInformation::fileInformationWithFilePath(fs::path completeFilePath) {
    return std::make_unique<FileInformation>(std::move(completeFilePath));
}

void FileInformation::setCompleteFilePath(fs::path completeFilePath) {
    completeFilePath_ = std::move(completeFilePath);
    // Both caches depend on the path, the settings row through the relative path, so they must be
    // dropped before the refresh.
    pathRelativeToDocumentDirectory_.reset();
    fileSettingsId_.reset();
    refreshFileInfo();
}

void FileInformation::refreshFileInfo() {
    // valid_ stays false for a missing path or one that is neither a folder nor a regular file,
    // and then only size and date are updated.
    valid_ = false;
    // One look at the path for kind, size and date: a listing of thousands of files makes one per entry.
    struct stat status {};
    const bool found = ::stat(completeFilePath_.c_str(), &status) == 0;
    takeAttributes(found ? &status : nullptr);
    if (found && S_ISDIR(status.st_mode)) {
        valid_ = true;
        directory_ = true;
        encoding_ = 0;
    } else if (found && S_ISREG(status.st_mode)) {
        valid_ = true;
        directory_ = false;
        encoding_ = KRStringEncodingUnset;
        lineEndingType_ = KRLineEndingUnset;
        // Resetting these makes isBinary and syntaxScopeName look at the file again.
        checkedBinary_ = false;
        syntaxScopeName_.reset();
    }
}

void FileInformation::refreshFileAttributes() {
    struct stat status {};
    takeAttributes(::stat(completeFilePath_.c_str(), &status) == 0 ? &status : nullptr);
}

void FileInformation::takeAttributes(const struct stat* status) {
    // Folders and missing paths report size 0; a missing path also gets the zero date.
    fileSize_ = status && S_ISREG(status->st_mode) ? static_cast<uint64_t>(status->st_size) : 0;
    if (!status) {
        modificationDate_ = {};
        return;
    }
    // The file clock counts from its own epoch; the system clock's time goes through it.
    const auto since =
        std::chrono::seconds(status->st_mtim.tv_sec) + std::chrono::nanoseconds(status->st_mtim.tv_nsec);
    // The stat time is taken as system time since the Unix epoch and converted to file_clock, so
    // fileModificationDateString can convert it back with to_sys.
    modificationDate_ = std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since)));
}

std::optional<FileInformation::List>
FileInformation::fileInformationArrayForDirectory(const fs::path& directory, bool directoriesOnly) {
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    // A folder that cannot be opened gives none, while an empty readable folder gives an empty
    // list.
    if (error) return std::nullopt;
    List result;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (hiddenInListing(name)) continue;
        // When the kind cannot be read, the entry counts as not a folder and is skipped.
        if (directoriesOnly && !entry.is_directory(error)) continue;
        auto information = std::make_unique<FileInformation>(entry.path());
        // Entries that vanished, or are neither folder nor regular file, by the time of their own
        // stat are dropped.
        if (information->valid()) result.push_back(std::move(information));
    }
    std::sort(result.begin(), result.end(),
              [](const auto& left, const auto& right) { return left->compare(*right) < 0; });
    return result;
}

std::optional<FileInformation::List> FileInformation::fileInformationArrayForDocumentDirectory() {
    return fileInformationArrayForDirectory(documentsDirectory());
}

int FileInformation::compare(const FileInformation& other) const {
    // Folders sort before files whatever their names.
    if (directory_ != other.directory_) return directory_ ? -1 : 1;
    const std::string left = fileName(), right = other.fileName();
    if (UCollator* collator = sharedCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            ucol_strcollUTF8(collator, left.data(), static_cast<int32_t>(left.size()), right.data(),
                             static_cast<int32_t>(right.size()), &status);
        if (U_SUCCESS(status)) return result;
    }
    // Reached only when the collator is missing or comparing failed.
    return ::strcasecmp(left.c_str(), right.c_str());
}

bool FileInformation::isZip() const {
    return endsWithIgnoringCase(fileName(), ".zip");
}

bool FileInformation::isBinary() {
    // The result is kept until refreshFileInfo resets checkedBinary_ for a regular file.
    if (!checkedBinary_) {
        binary_ = checkIfFileIsBinary();
        checkedBinary_ = true;
    }
    return binary_;
}

bool FileInformation::checkIfFileIsBinary() const {
    return KRCheckIfFileIsBinary(completeFilePath_);
}

std::string FileInformation::encodingName() const {
    return advancedLocalizedNameOfStringEncoding(encoding_).value_or("");
}

const std::string& FileInformation::syntaxScopeName(const KRSyntaxDefinitionCollection* collection) {
    if (!syntaxScopeName_) {
        if (!collection) collection = &KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection();
        const KRSyntaxNode* grammar = collection->guessSyntaxNodeForFile(completeFilePath_);
        std::string scope = grammar ? grammar->scopeName().value_or("") : "";
        // A grammar without a scope name is named by its uuid; with neither, or no grammar at all,
        // the answer is "text.plain".
        if (grammar && scope.empty()) scope = grammar->uuid().value_or("");
        syntaxScopeName_ = scope.empty() ? "text.plain" : scope;
    }
    return *syntaxScopeName_;
}

std::string FileInformation::fileSizeString() const {
    return fileSizeStringForSize(fileSize_);
}

std::string FileInformation::fileSizeStringForSize(uint64_t size) {
    char text[64];
    // 1,022 bytes still shows as bytes, 1,023 as "1.0 KB". A unit steps up once the amount reaches
    // 1,023: 1,047,552 bytes is 1,023 KB and shows as "1.0 MB". GB is the largest unit, however
    // big the size.
    if (size <= 1022) {
        std::snprintf(text, sizeof text, "%i bytes", static_cast<int>(size));
        return text;
    }
    double amount = static_cast<double>(size) / 1024;
    const char* format = "%1.1f KB";
    if (amount >= 1023) {
        amount /= 1024;
        format = "%1.1f MB";
        if (amount >= 1023) {
            amount /= 1024;
            format = "%1.1f GB";
        }
    }
    std::snprintf(text, sizeof text, format, amount);
    return text;
}

std::string FileInformation::fileModificationDateString() const {
    static std::mutex mutex;
    // Created once in the default locale and time zone; when opening fails every call answers "".
    static UDateFormat* formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        UDateFormat* result = udat_open(UDAT_SHORT, UDAT_SHORT, nullptr, nullptr, -1, nullptr, -1, &status);
        return U_SUCCESS(status) ? result : nullptr;
    }();
    if (!formatter) return "";
    const auto since = std::chrono::file_clock::to_sys(modificationDate_).time_since_epoch();
    const UDate date =
        static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length;
    {
        // A date format is not safe to use from two threads at once.
        std::lock_guard lock(mutex);
        // A result longer than the 128-unit buffer makes the status fail, and the answer is then
        // "".
        length = udat_format(formatter, date, buffer, 128, nullptr, &status);
    }
    if (U_FAILURE(status)) return "";
    char text[512];
    int32_t textLength = 0;
    // 128 UTF-16 units need at most 384 UTF-8 bytes, so the 512-byte text has room.
    u_strToUTF8(text, sizeof text, &textLength, buffer, length, &status);
    return U_SUCCESS(status) ? std::string(text, static_cast<size_t>(textLength)) : "";
}

std::string FileInformation::fileIcon() {
    // Folders never run the binary check; files that are not binary count as text, and binary ones
    // are told apart only by extension.
    if (directory_) return "folder.png";
    if (!isBinary()) return "file_text.png";
    return isImageExtension(completeFilePath_.extension().string()) ? "file_image.png" : "file.png";
}

bool FileInformation::isImageExtension(std::string extension) {
    // The extension works with or without its dot and in any ASCII case, so ".JPG" matches "jpg".
    if (extension.starts_with('.')) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* image : {"png", "gif", "jpeg", "jpg", "tiff", "psd", "bmp"}) {
        if (extension == image) return true;
    }
    return false;
}

const std::string& FileInformation::pathRelativeToDocumentDirectory() {
    if (!pathRelativeToDocumentDirectory_)
        pathRelativeToDocumentDirectory_ = pathRelativeToDocumentDirectoryWithFilePath(completeFilePath_);
    return *pathRelativeToDocumentDirectory_;
}

std::string FileInformation::pathRelativeToDocumentDirectoryWithFilePath(const fs::path& path) {
    return KRRelativePath(path, documentsDirectory());
}

fs::path FileInformation::documentsDirectory() {
    const fs::path folder = KRPaths::documentsFolder();
    KRError error;
    // A folder that cannot be made is only logged; its path is answered anyway.
    if (!KRPaths::ensureFolder(folder, &error)) KRLog("%s", error.description.c_str());
    return folder;
}

fs::path FileInformation::applicationSupportDirectory() {
    const fs::path folder = KRPaths::applicationSupportFolder();
    KRError error;
    if (!KRPaths::ensureFolder(folder, &error)) KRLog("%s", error.description.c_str());
    return folder;
}

} // namespace kr
