#pragma once

#include "files/FileInformation.h"
#include "files/KRDocumentSessionDelegate.h"
#include "files/KRQuillomatDocument.h"
#include "files/KRRecoveryStore.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kr {

class KRSettingsStore;

// The editor screen's opening, saving and closing of its one file, without the screen: the checks before
// opening (binary content, size) become questions to the delegate, the document container reads and
// writes, the selection goes to the file's settings and the open file's path to "LastFile".
class KRDocumentSession : private KRQuillomatDocumentDelegate {
public:
    static constexpr uint64_t kPhoneSizeLimit = 512000;
    static constexpr uint64_t kTabletSizeLimit = 2048000; // a tablet-class device with a camera

    // Settings none: the standard store; database none: the process's settings.db (for openLastFile).
    explicit KRDocumentSession(KRDocumentSessionDelegate& delegate, KRSettingsStore* settings = nullptr,
                               KRFileSettingsDatabase* database = nullptr);
    ~KRDocumentSession() override;
    KRDocumentSession(const KRDocumentSession&) = delete;
    KRDocumentSession& operator=(const KRDocumentSession&) = delete;

    // Where document completions run: the application's main thread. Default: the reading thread.
    void setMainExecutor(KRQuillomatDocument::Executor executor) { mainExecutor_ = std::move(executor); }
    void setSizeLimit(uint64_t limit) { sizeLimit_ = limit; }
    // Where a copy of the text goes when saving fails, for the next start to offer back; none keeps none.
    void setRecoveryStore(KRRecoveryStore* store) { recoveryStore_ = store; }
    uint64_t sizeLimit() const { return sizeLimit_; }

    // Runs the checks and opens the file; the open completes on the main executor. Ignored while another
    // open runs, and for the file already open unless an encoding was chosen for it.
    void openFile(std::unique_ptr<FileInformation> file);
    // The user's answers to the questions: yes opens the remembered file with that check passed.
    void answerBinaryQuestion(bool open);
    void answerSizeQuestion(bool open);
    // Reopens the file recorded under "LastFile"; true when an open was started.
    bool openLastFile();
    // Where the file recorded under "LastFile" is, or none.
    std::optional<std::filesystem::path> lastFilePath() const;
    // Writes the open file when it was edited or has vanished, and records its selection. A file another
    // program changed is not written over: the delegate hears of it instead.
    void saveCurrentFile();
    // Writes unsaved changes, records the selection, and closes the file. When the changes cannot be
    // written the file stays open and false comes back.
    bool closeCurrentFile();
    // Reads the open file again, dropping the editor's text (the user chose the version on disk); the
    // selection stays where it can.
    void reloadCurrentFile();
    // The editor changed the text: periodic saving will write it.
    void editorDidChange();

    bool opening() const { return opening_; }
    KRQuillomatDocument* currentDocument() const { return currentDocument_.get(); }
    FileInformation* currentFile() const {
        return currentDocument_ ? &currentDocument_->fileInfo() : nullptr;
    }
    // The file being read while opening() holds.
    const FileInformation* openingFile() const {
        return openingDocument_ ? &openingDocument_->fileInfo() : nullptr;
    }
    const FileInformation* openFileCheckFileInformation() const {
        return openFileCheckFileInformation_.get();
    }

    // The grammar scope for a file: the user's choice, else the guess. The getting-started file is Markdown.
    static std::string syntaxScopeNameForFile(FileInformation& file);

private:
    void didLoadString(KRQuillomatDocument& document, std::u16string text) override;
    std::optional<std::u16string> stringForSavingDocument(KRQuillomatDocument& document) override;
    void didOpen(bool success, bool explicitEncoding);
    void answerQuestion(bool open, bool& checkOverride);
    KRSettingsStore& settings() const;
    // After a save of the open file: a failure keeps a recovery copy, a success removes it.
    void updateRecoveryCopy(bool saved);
    // Closes the open document, writing its changes. When they cannot be written it stays open, its text
    // still marked as changed (the write cleared the mark), with a recovery copy.
    bool closeCurrentDocument(KRError* error);

    KRDocumentSessionDelegate& delegate_;
    KRSettingsStore* settings_;
    KRFileSettingsDatabase* database_;
    KRQuillomatDocument::Executor mainExecutor_;
    uint64_t sizeLimit_ = kPhoneSizeLimit;
    KRRecoveryStore* recoveryStore_ = nullptr;
    std::atomic<bool> opening_ = false; // read from any thread while an open completes
    bool overrideOpenFileChecksBinary_ = false;
    bool overrideOpenFileChecksSize_ = false;
    std::unique_ptr<FileInformation> openFileCheckFileInformation_;
    std::unique_ptr<KRQuillomatDocument> currentDocument_;
    std::unique_ptr<KRQuillomatDocument> openingDocument_;
};

} // namespace kr
