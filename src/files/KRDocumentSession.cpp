/*
 * Drives one document at a time through opening, saving, reloading and closing, and reaches the
 * screen only through the delegate. openFile runs the refusal, binary and size checks. A check
 * that needs the user parks the file in openFileCheckFileInformation_ until answerBinaryQuestion
 * or answerSizeQuestion sets the matching override and calls openFile again. An accepted open
 * closes the current document, then reads into openingDocument_, whose completion (didOpen) either
 * moves it into currentDocument_ or empties the editor. opening_ blocks a second open or a reload
 * while a read runs, and a failed save or close keeps the text marked as changed, with a recovery
 * copy when a store is set.
 */
#include "files/KRDocumentSession.h"

#include "files/KRFileOpenCheck.h"
#include "files/RecentFilesList.h"
#include "foundation/KRLog.h"
#include "foundation/KRSettingsStore.h"

#include <cerrno>
#include <chrono>
#include <system_error>

namespace kr {

namespace fs = std::filesystem;

KRDocumentSession::KRDocumentSession(KRDocumentSessionDelegate& delegate, KRSettingsStore* settings,
                                     KRFileSettingsDatabase* database)
    : delegate_(delegate), settings_(settings), database_(database) {}

KRDocumentSession::~KRDocumentSession() {
    // A read still running must not hand its text to a session that is gone.
    if (openingDocument_) openingDocument_->setDelegate(nullptr);
    openingDocument_.reset();
    // The current document is only detached, not closed through closeCurrentDocument, so no write
    // of unsaved text starts from here.
    if (currentDocument_) currentDocument_->setDelegate(nullptr);
}

KRSettingsStore& KRDocumentSession::settings() const {
    // A null store means the shared standard store; every read and write of "LastFile" goes
    // through this choice.
    return settings_ ? *settings_ : KRSettingsStore::standard();
}

void KRDocumentSession::openFile(std::unique_ptr<FileInformation> file) {
    // opening_ stays set from the start of a read until didOpen, so a second request in between is
    // dropped along with its file.
    if (opening_ || !file) return;
    if (delegate_.handOverToLockScreen(*file)) return;
    // An unset encoding and the same path mean the file is already shown; a chosen encoding
    // reopens it so that didOpen can write it in that encoding.
    if (file->encoding() == KRStringEncodingUnset && currentDocument_ &&
        currentDocument_->fileInfo().completeFilePath() == file->completeFilePath()) {
        return; // already open
    }
    // Before the binary check, which reads: a named pipe or a device must not be read at all.
    KRError refusal;
    const std::optional<KRFileOpenCheck> check =
        KRCheckFileForOpening(file->completeFilePath(), sizeLimit_, &refusal);
    // A vanished file goes on to fail the open as the flow has it (the list then refreshes).
    if (!check && refusal.code != ENOENT) {
        KRLog("not opening %s: %s", file->fileName().c_str(), refusal.description.c_str());
        delegate_.didRefuseFile(*file, refusal);
        return;
    }
    // The binary question comes before the size one. For a large binary file, a yes sets the
    // binary override and the second call asks about size, and a yes there opens with both
    // overrides still set, since they are cleared only below.
    if (!overrideOpenFileChecksBinary_ && file->isBinary()) {
        openFileCheckFileInformation_ = std::move(file);
        delegate_.askToOpenBinaryFile(*openFileCheckFileInformation_);
        return;
    }
    if (!overrideOpenFileChecksSize_ && check && check->needsConfirmation) {
        openFileCheckFileInformation_ = std::move(file);
        delegate_.askToOpenLargeFile(*openFileCheckFileInformation_);
        return;
    }
    // Overrides last for one open only, so the next file is checked again.
    overrideOpenFileChecksBinary_ = false;
    overrideOpenFileChecksSize_ = false;
    opening_ = true;
    // Interaction stays off until didOpen, or until the failed close just below turns it back on.
    delegate_.setUserInteractionEnabled(false);

    if (currentDocument_) {
        KRError error;
        // Closing writes the old file's changes; when that fails the new file is dropped as this
        // function returns.
        if (!closeCurrentDocument(&error)) {
            // The open file's changes could not be written: it stays open rather than lose them.
            KRLog("not opening %s, the open file could not be saved: %s", file->fileName().c_str(),
                  error.description.c_str());
            opening_ = false;
            delegate_.setUserInteractionEnabled(true);
            return;
        }
        // The old path no longer applies; didOpen records the new one only when the read succeeds.
        settings().removeObject("LastFile");
    }

    // Taken before the move, because file is empty afterwards.
    const bool explicitEncoding = file->encoding() != KRStringEncodingUnset;
    openingDocument_ = std::make_unique<KRQuillomatDocument>(std::move(file));
    openingDocument_->setDelegate(this);
    openingDocument_->setMainExecutor(mainExecutor_);
    // The document's own guard drops the completion if the document goes, and it goes with the session.
    openingDocument_->openWithCompletionHandler(
        [this, explicitEncoding](bool success) { didOpen(success, explicitEncoding); });
}

void KRDocumentSession::didLoadString(KRQuillomatDocument& document, std::u16string text) {
    delegate_.loadString(std::move(text), syntaxScopeNameForFile(document.fileInfo()));
}

// Taking the text clears the modified flag; saveCurrentFile and closeCurrentDocument set it again
// when the write then fails.
std::optional<std::u16string> KRDocumentSession::stringForSavingDocument(KRQuillomatDocument&) {
    std::u16string text = delegate_.editorText();
    delegate_.setModified(false);
    return text;
}

void KRDocumentSession::didOpen(bool success, bool explicitEncoding) {
    // The reading thread has finished; the document moves to its place on the main executor.
    std::unique_ptr<KRQuillomatDocument> document = std::move(openingDocument_);
    if (!document) return;
    // The reference stays valid in the success branch, since currentDocument_ then owns the same
    // document.
    FileInformation& file = document->fileInfo();
    if (success) {
        KRLog("loaded file %s with encoding: %s and line endings: %s", file.fileName().c_str(),
              file.encodingName().c_str(), file.lineEndingName().c_str());
        currentDocument_ = std::move(document);
        delegate_.setSelectedRange(file.lastSelectedRange());
        settings().setObject(KRValue(file.pathRelativeToDocumentDirectory()), "LastFile");
        RecentFilesList::addRecentFilePath(file.pathRelativeToDocumentDirectory(), &settings());
        delegate_.didOpenFile(file);
        // With the flag set, saveCurrentFile writes even though the file exists.
        if (explicitEncoding) {
            // Written at once in the chosen encoding and the file's line ends.
            delegate_.setModified(true);
            saveCurrentFile();
        }
    } else {
        delegate_.didFailToOpenFile(file);
        delegate_.loadString(u"", "");
        document->setDelegate(nullptr);
        document.reset();
        // currentDocument_ was reset before the read began and no other call can set it meanwhile,
        // so this only clears "LastFile" and reports a close.
        closeCurrentFile();
    }
    // Normally already empty after a yes, because answerQuestion moved the parked file into
    // openFile.
    openFileCheckFileInformation_.reset();
    opening_ = false;
    delegate_.setUserInteractionEnabled(true);
}

void KRDocumentSession::answerBinaryQuestion(bool open) {
    answerQuestion(open, overrideOpenFileChecksBinary_);
}

void KRDocumentSession::answerSizeQuestion(bool open) {
    answerQuestion(open, overrideOpenFileChecksSize_);
}

// "No" forgets the file and both overrides; "yes" opens it again with the asked check passed.
void KRDocumentSession::answerQuestion(bool open, bool& checkOverride) {
    if (!open || !openFileCheckFileInformation_) {
        overrideOpenFileChecksBinary_ = overrideOpenFileChecksSize_ = false;
        openFileCheckFileInformation_.reset();
        return;
    }
    // checkOverride is one of the two override members, so only the asked check is passed.
    checkOverride = true;
    // openFile may ask the other question and park the file again.
    openFile(std::move(openFileCheckFileInformation_));
}

std::optional<fs::path> KRDocumentSession::lastFilePath() const {
    std::optional<std::string> last = settings().stringForKey("LastFile");
    if (!last) return std::nullopt;
    // "LastFile" holds the path relative to the documents directory, as didOpen writes it.
    return FileInformation::documentsDirectory() / *last;
}

bool KRDocumentSession::openLastFile() {
    const std::optional<fs::path> last = lastFilePath();
    if (!last) return false;
    auto file = std::make_unique<FileInformation>(*last, database_);
    // An invalid file starts no open, so the caller gets false.
    if (!file->valid()) return false;
    openFile(std::move(file));
    return true;
}

void KRDocumentSession::saveCurrentFile() {
    if (!currentDocument_) return;
    FileInformation& file = currentDocument_->fileInfo();
    std::error_code error;
    // A failed check counts as missing, so the write then uses ForCreating.
    const bool exists = fs::exists(file.completeFilePath(), error);
    // A vanished file is written again even without edits.
    if (!exists || delegate_.isModified()) {
        delegate_.setModified(false);
        KRError failure;
        const bool saved = currentDocument_->saveToURL(
            file.completeFilePath(), exists ? KRSaveOperation::ForOverwriting : KRSaveOperation::ForCreating,
            &failure);
        KRLog("save finished");
        // The text stays marked as changed, so a later save or the close tries again.
        if (!saved) {
            delegate_.setModified(true);
            // The document's change count is raised again, so it still counts as unsaved.
            currentDocument_->updateChangeCount();
        }
        updateRecoveryCopy(saved);
        // A change by another program goes to fileDidChangeOnDisk instead of the general save
        // failure.
        if (!saved && failure.code == KRFileChangedOnDiskError) {
            delegate_.fileDidChangeOnDisk(file);
        } else if (!saved) {
            delegate_.didFailToSaveFile(file, failure);
        }
    }
    // The selection is recorded whether or not anything was written.
    file.setLastSelectedRange(delegate_.selectedRange());
}

bool KRDocumentSession::closeCurrentFile() {
    if (currentDocument_) {
        KRError error;
        if (!closeCurrentDocument(&error)) {
            // Closing would drop changes that could not be written: the file stays open.
            KRLog("Close failed: %s", error.description.c_str());
            return false;
        }
        KRLog("Close finished");
    }
    // Cleared even when no file was open.
    settings().removeObject("LastFile");
    delegate_.didCloseFile();
    return true;
}

void KRDocumentSession::reloadCurrentFile() {
    // A reload during a read would start a second open.
    if (!currentDocument_ || opening_) return;
    FileInformation& file = currentDocument_->fileInfo();
    file.setLastSelectedRange(delegate_.selectedRange());
    // Built before the reset below, since file refers into the document that is about to go.
    auto reread = std::make_unique<FileInformation>(file.completeFilePath(), database_);
    // Dropped without writing: the version on disk is the one wanted.
    currentDocument_->setDelegate(nullptr);
    currentDocument_.reset();
    delegate_.setModified(false);
    // With currentDocument_ empty, the already-open test in openFile cannot stop the reread.
    openFile(std::move(reread));
}

void KRDocumentSession::editorDidChange() {
    if (currentDocument_) currentDocument_->updateChangeCount();
}

std::string KRDocumentSession::syntaxScopeNameForFile(FileInformation& file) {
    // The custom scope is written into the file's settings on every call for that name, so a
    // user's choice is replaced by "text.html.markdown".
    if (file.fileName() == "GettingStarted.quillomat") file.setCustomSyntaxScopeName("text.html.markdown");
    std::optional<std::string> custom = file.customSyntaxScopeName();
    return custom ? *custom : file.syntaxScopeName();
}

// Callers check that currentDocument_ is set; it is used without a test here.
bool KRDocumentSession::closeCurrentDocument(KRError* error) {
    currentDocument_->fileInfo().setLastSelectedRange(delegate_.selectedRange());
    if (!currentDocument_->close(error)) {
        // The write inside close took the text through stringForSavingDocument, which cleared the
        // flag.
        delegate_.setModified(true);
        currentDocument_->updateChangeCount();
        // Called while currentDocument_ is still set, because updateRecoveryCopy does nothing
        // without it.
        updateRecoveryCopy(false);
        return false;
    }
    currentDocument_->setDelegate(nullptr);
    currentDocument_.reset();
    return true;
}

void KRDocumentSession::updateRecoveryCopy(bool saved) {
    if (!recoveryStore_ || !currentDocument_) return;
    FileInformation& file = currentDocument_->fileInfo();
    if (saved) {
        recoveryStore_->clear(file.completeFilePath());
        return;
    }
    KRRecoveryEntry entry;
    entry.documentPath = file.completeFilePath();
    entry.text = delegate_.editorText();
    entry.encoding = file.encoding();
    entry.lineEndingType = file.lineEndingType();
    // Whole seconds since the system clock's epoch.
    entry.savedAt =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    entry.reason = "failedSave";
    (void)recoveryStore_->write(entry);
}

} // namespace kr
