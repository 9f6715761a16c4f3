#include "files/KRQuillomatDocument.h"

#include "files/KRLineEnding.h"
#include "files/KRTextFileDecoder.h"
#include "foundation/KRAtomicFile.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRLog.h"

#include <algorithm>

namespace kr {

namespace {

// The thread that made the first document stands for the main thread in log lines.
std::thread::id mainThreadId() {
    static const std::thread::id id = std::this_thread::get_id();
    return id;
}

} // namespace

KRQuillomatDocument::KRQuillomatDocument(std::unique_ptr<FileInformation> fileInfo)
    : fileInfo_(std::move(fileInfo)) {
    mainThreadId();
}

// Waits for the reading thread, unless this is that thread: a completion that runs on it (with no main
// executor) may release the document, which then lets the thread finish on its own.
void KRQuillomatDocument::finishReading() {
    if (!reader_.joinable()) return;
    if (reader_.get_id() == std::this_thread::get_id()) {
        reader_.detach();
    } else {
        reader_.join();
    }
}

KRQuillomatDocument::~KRQuillomatDocument() {
    stopAutosave();
    finishReading();
    lifetime_.reset();
}

void KRQuillomatDocument::setDelegate(KRQuillomatDocumentDelegate* delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

KRQuillomatDocumentDelegate* KRQuillomatDocument::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_;
}

void KRQuillomatDocument::setMainExecutor(Executor executor) {
    std::lock_guard lock(mutex_);
    mainExecutor_ = std::move(executor);
}

void KRQuillomatDocument::openWithCompletionHandler(Completion completion) {
    finishReading();
    // The thread starts its work only once reader_ holds it: a completion running on that thread may
    // release the document, which must not happen while reader_ is still being assigned.
    std::lock_guard starting(mutex_);
    reader_ = std::jthread([this, completion = std::move(completion)] {
        { std::lock_guard started(mutex_); }
        KRError error;
        const bool success = readFromURL(fileURL(), &error);
        if (!success) handleError(error, false);
        Executor executor;
        {
            std::lock_guard lock(mutex_);
            executor = mainExecutor_;
        }
        auto finish = [completion, success, alive = std::weak_ptr<int>(lifetime_)] {
            if (completion && !alive.expired()) completion(success);
        };
        executor ? executor(std::move(finish)) : finish();
    });
}

bool KRQuillomatDocument::readFromURL(const std::filesystem::path& url, KRError* error) {
    KRLog("readFromURL:%s error: - isMainThread: %d", url.c_str(),
          std::this_thread::get_id() == mainThreadId() ? 1 : 0);
    // Taken before reading: a change while the bytes are read counts as a change.
    const std::optional<KRFileStamp> stamp = KRFileStamp::ofPath(url);
    KRError readError;
    std::optional<KRDecodedText> decoded;
    // UTF-8 and ISO Latin 1 are decoded in the buffer the bytes were read into, which becomes the text; in
    // other encodings the bytes go once the text is made.
    if (std::optional<KRTextFileBuffer> buffer = KRTextFileBuffer::read(url, &readError))
        decoded = KRDecodeTextFile(std::move(*buffer), fileInfo_->encoding());
    if (!decoded) {
        KRLog("  could not load file");
        if (error) {
            *error = {KRDocumentErrorDomain, KRFileReadUnknownError,
                      "could not load " + url.string() +
                          (readError.description.empty() ? "" : ": " + readError.description)};
        }
        return false;
    }
    if (fileInfo_->lineEndingType() == KRLineEndingUnset)
        fileInfo_->setLineEndingType(KRDetectLineEndingType(decoded->text));
    fileInfo_->setEncoding(decoded->encoding);
    byteOrderMark_ = std::move(decoded->byteOrderMark);
    // In place: a text only ever gets shorter on its way to LF.
    std::u16string text = convertString(std::move(decoded->text), KRLineEndingLF);

    KRQuillomatDocumentDelegate* delegate;
    Executor executor;
    {
        std::lock_guard lock(mutex_);
        diskStamp_ = stamp;
        delegate = delegate_;
        executor = mainExecutor_;
    }
    if (delegate) {
        auto handOver = [this, delegate, text = std::move(text),
                         alive = std::weak_ptr<int>(lifetime_)]() mutable {
            if (alive.expired()) return; // the document was closed before the main thread got here
            delegate->didLoadString(*this, std::move(text));
        };
        if (executor) {
            executor(std::move(handOver));
        } else {
            handOver();
        }
    }
    return true;
}

std::optional<std::u16string> KRQuillomatDocument::contentsForType(std::string_view, KRError* error) {
    KRQuillomatDocumentDelegate* current = delegate();
    std::optional<std::u16string> text = current ? current->stringForSavingDocument(*this) : std::nullopt;
    if (!text) {
        if (error) *error = {KRDocumentErrorDomain, KRFileWriteUnknownError, "no text to save"};
        return std::nullopt;
    }
    return convertString(std::move(*text), fileInfo_->lineEndingType());
}

bool KRQuillomatDocument::writeContents(const std::optional<std::u16string>& contents,
                                        const std::filesystem::path& url, KRSaveOperation operation,
                                        const std::filesystem::path&, KRError* error) {
    if (!contents) {
        KRLog("  contents == nil");
        if (error) *error = {KRDocumentErrorDomain, KRFileWriteUnknownError, "no text to save"};
        return false;
    }
    const bool ownFile = url == fileURL();
    if (ownFile && operation == KRSaveOperation::ForOverwriting && changedOnDisk()) {
        KRLog("not saving %s: another program changed it", url.c_str());
        if (error)
            *error = {KRDocumentErrorDomain, KRFileChangedOnDiskError,
                      KRLocalizedFormat("document.changedOnDisk.error", {fileInfo_->fileName()})};
        return false;
    }
    KRStringEncoding encoding = fileInfo_->encoding();
    if (encoding == KRStringEncodingNone || encoding == KRStringEncodingUnset)
        encoding = KRUTF8StringEncoding;
    std::optional<std::string> bytes = KREncodeTextFile(*contents, encoding, byteOrderMark_);
    // Text the encoding cannot hold is written as UTF-8 rather than lost; the file keeps its encoding.
    if (!bytes) bytes = KREncodeString(*contents, KRUTF8StringEncoding);
    if (!KRWriteFileAtomically(url, *bytes, error, {.keepPermissions = true, .throughSymbolicLinks = true}))
        return false;
    if (ownFile) {
        std::lock_guard lock(mutex_);
        diskStamp_ = KRFileStamp::ofPath(url);
    }
    return true;
}

bool KRQuillomatDocument::changedOnDisk() const {
    std::optional<KRFileStamp> known;
    {
        std::lock_guard lock(mutex_);
        known = diskStamp_;
    }
    // A file never read or written here has no version to protect; one that is gone has none either, and
    // saving makes it again.
    const std::optional<KRFileStamp> current = KRFileStamp::ofPath(fileURL());
    return known && current && *current != *known;
}

void KRQuillomatDocument::adoptDiskVersion() {
    std::optional<KRFileStamp> stamp = KRFileStamp::ofPath(fileURL());
    std::lock_guard lock(mutex_);
    diskStamp_ = stamp;
}

bool KRQuillomatDocument::saveToURL(const std::filesystem::path& url, KRSaveOperation operation,
                                    KRError* error) {
    uint64_t savedChange;
    {
        std::lock_guard lock(mutex_);
        savedChange = changeCount_;
    }
    KRError failure;
    const std::optional<std::u16string> contents = contentsForType("public.plain-text", &failure);
    const bool written = writeContents(contents, url, operation, url, &failure);
    if (!written) {
        handleError(failure, false);
        if (error) *error = std::move(failure);
        return false;
    }
    std::lock_guard lock(mutex_);
    // A change made while writing is still to be saved.
    if (changeCount_ == savedChange) unsavedChanges_ = false;
    return true;
}

void KRQuillomatDocument::handleError(const KRError& error, bool) {
    KRLog("KRQuillomatDocument handleError: %s", error.description.c_str());
}

void KRQuillomatDocument::updateChangeCount() {
    {
        std::lock_guard lock(mutex_);
        unsavedChanges_ = true;
        ++changeCount_;
    }
    changed_.notify_all();
    startAutosave();
}

bool KRQuillomatDocument::hasUnsavedChanges() const {
    std::lock_guard lock(mutex_);
    return unsavedChanges_;
}

void KRQuillomatDocument::setAutosaveInterval(std::chrono::milliseconds interval) {
    {
        std::lock_guard lock(mutex_);
        autosaveInterval_ = interval;
    }
    changed_.notify_all();
}

void KRQuillomatDocument::startAutosave() {
    std::lock_guard lock(mutex_);
    if (closed_ || autosaver_.joinable()) return;
    autosaver_ = std::jthread([this](std::stop_token stop) { runAutosave(stop); });
}

void KRQuillomatDocument::stopAutosave() {
    std::jthread autosaver;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        autosaver = std::move(autosaver_);
    }
    if (autosaver.joinable()) {
        autosaver.request_stop();
        autosaver.join();
    }
}

void KRQuillomatDocument::runAutosave(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        changed_.wait(lock, stop, [this] { return unsavedChanges_ && autosaveInterval_.count() > 0; });
        if (stop.stop_requested()) return;
        // Waits the interval after the change that woke it; a save failing is tried again an interval later.
        changed_.wait_for(lock, stop, autosaveInterval_, [] { return false; });
        if (stop.stop_requested()) return;
        if (!unsavedChanges_ || autosaveInterval_.count() <= 0) continue;
        Executor executor = mainExecutor_;
        lock.unlock();
        auto save = [this, alive = std::weak_ptr<int>(lifetime_)] {
            if (!alive.expired()) saveToURL(fileURL(), KRSaveOperation::ForOverwriting);
        };
        if (executor) {
            executor(std::move(save));
        } else {
            save();
        }
        lock.lock();
    }
}

bool KRQuillomatDocument::close(KRError* error) {
    stopAutosave();
    finishReading();
    if (!hasUnsavedChanges() || saveToURL(fileURL(), KRSaveOperation::ForOverwriting, error)) return true;
    // Still open with its changes: periodic saving may try again.
    std::lock_guard lock(mutex_);
    closed_ = false;
    return false;
}

} // namespace kr
