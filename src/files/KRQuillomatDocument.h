#pragma once

#include "files/FileInformation.h"
#include "files/KRFileStamp.h"
#include "files/KRQuillomatDocumentDelegate.h"
#include "foundation/KRError.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace kr {

// Errors of reading and writing documents; the codes follow the platform's file error numbers.
inline constexpr const char* KRDocumentErrorDomain = "KRDocumentErrorDomain";
inline constexpr int64_t KRFileReadUnknownError = 256;
inline constexpr int64_t KRFileWriteUnknownError = 512;
// Another program changed the file since it was read or last written here.
inline constexpr int64_t KRFileChangedOnDiskError = 3072;

enum class KRSaveOperation { ForCreating = 0, ForOverwriting = 1 };

// The document container of one open file: reads and decodes it on a background thread and hands the LF
// text to its delegate; writes the delegate's text back atomically in the file's encoding and line ends;
// saves changes periodically and when closed. The file's encoding and line-ending type live in fileInfo.
//
// Completions and delegate calls go through the main executor, which the application points at its main
// thread; by default they run on the thread that finished the work. Work still waiting in the executor
// when the document is destroyed does nothing; destroy the document on the executor's thread.
class KRQuillomatDocument {
public:
    using Executor = std::function<void(std::function<void()>)>;
    using Completion = std::function<void(bool success)>;

    explicit KRQuillomatDocument(std::unique_ptr<FileInformation> fileInfo);
    // Waits for a read in progress and stops periodic saving; unsaved changes are not written (close does).
    ~KRQuillomatDocument();
    KRQuillomatDocument(const KRQuillomatDocument&) = delete;
    KRQuillomatDocument& operator=(const KRQuillomatDocument&) = delete;

    FileInformation& fileInfo() { return *fileInfo_; }
    std::filesystem::path fileURL() const { return fileInfo_->completeFilePath(); }
    void setDelegate(KRQuillomatDocumentDelegate* delegate);
    KRQuillomatDocumentDelegate* delegate() const;
    void setMainExecutor(Executor executor);

    // Reads and decodes the file on a background thread, then completion(success) on the main executor,
    // after the delegate has the text.
    void openWithCompletionHandler(Completion completion);
    // Decodes the file (see KRDecodeTextFile), detects the line ends when unset, records the encoding used,
    // and hands the LF text to the delegate. False with an error (code 256) when nothing decodes.
    bool readFromURL(const std::filesystem::path& url, KRError* error);

    // The text to write: the delegate's text converted to the file's line ends; none without a delegate or
    // a text.
    std::optional<std::u16string> contentsForType(std::string_view type, KRError* error);
    // Encodes contents in the file's encoding (UTF-8 for 0, and silently UTF-8 when the text does not fit
    // the encoding; the file's encoding stays) and replaces the file atomically, keeping its permissions
    // and writing through symbolic links. On failure the file on disk is untouched.
    bool writeContents(const std::optional<std::u16string>& contents, const std::filesystem::path& url,
                       KRSaveOperation operation, const std::filesystem::path& originalContentsURL,
                       KRError* error);
    // Overwriting refuses (KRFileChangedOnDiskError) when another program changed the file since it was read
    // or last written here: its version is never replaced unasked.
    //
    // contentsForType then writeContents, on the calling thread; a failure goes to handleError too.
    bool saveToURL(const std::filesystem::path& url, KRSaveOperation operation, KRError* error = nullptr);
    void handleError(const KRError& error, bool userInteractionPermitted);

    // The file on disk is not the version read or last written here: another program changed or replaced
    // it (a file that is gone does not count; saving makes it again).
    bool changedOnDisk() const;
    // The user chose to keep the text over the other version: the next save writes over it.
    void adoptDiskVersion();

    // Marks the document changed (an edit); periodic saving writes it.
    void updateChangeCount();
    bool hasUnsavedChanges() const;
    // How long after a change periodic saving writes it; zero switches it off. Default 30 seconds.
    void setAutosaveInterval(std::chrono::milliseconds interval);
    // Saves unsaved changes and stops periodic saving. False when that save failed (the file is untouched).
    bool close(KRError* error = nullptr);

private:
    void finishReading();
    void runAutosave(std::stop_token stop);
    void startAutosave();
    void stopAutosave();

    std::unique_ptr<FileInformation> fileInfo_;
    std::string byteOrderMark_; // of the file as read, written again in the same encoding

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    KRQuillomatDocumentDelegate* delegate_ = nullptr;
    Executor mainExecutor_;
    bool unsavedChanges_ = false;
    uint64_t changeCount_ = 0;
    std::chrono::milliseconds autosaveInterval_{30000};
    bool closed_ = false;
    std::optional<KRFileStamp> diskStamp_; // the version read or last written here

    // Work handed to the main executor holds a weak reference to this, so that it does nothing once the
    // document is gone (the executor may run it later, on another thread's schedule).
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);

    std::jthread reader_;
    std::jthread autosaver_;
};

} // namespace kr
