#include "app/KRDiskChangeWatcher.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "files/KRDocumentSession.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRLog.h"
#include "screens/KREditorScreen.h"

namespace kr {

KRDiskChangeWatcher::KRDiskChangeWatcher(KREditorScreen& screen, KRQuestion ask, QObject* parent)
    : QObject(parent), screen_(screen), ask_(std::move(ask)) {
    connect(&screen, &KREditorScreen::fileLoaded, this, &KRDiskChangeWatcher::watchOpenFile);
    // Asked once the refused save has returned: a save while the process ends must not wait for an answer
    // (the recovery copy keeps the text then).
    connect(&screen, &KREditorScreen::fileChangedOnDisk, this, &KRDiskChangeWatcher::checkForChange,
            Qt::QueuedConnection);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        checkForChange();
        // A file replaced by renaming (as every careful writer does, this program too) drops the watch.
        watchOpenFile();
    });
}

void KRDiskChangeWatcher::watchOpenFile() {
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (FileInformation* file = screen_.session().currentFile())
        watcher_.addPath(QString::fromStdString(file->completeFilePath().string()));
}

void KRDiskChangeWatcher::checkForChange() {
    KRDocumentSession& session = screen_.session();
    KRQuillomatDocument* document = session.opening() ? nullptr : session.currentDocument();
    if (!document || asking_ || !document->changedOnDisk()) return;
    const std::string name = document->fileInfo().fileName();
    if (!screen_.editorView().editorContentView()->model().isModified()) {
        KRLog("%s changed on disk; reloading", name.c_str());
        session.reloadCurrentFile();
        return;
    }
    asking_ = true;
    const bool reload =
        ask_(QString::fromStdString(KRLocalizedString("document.changedOnDisk.title")),
             QString::fromStdString(KRLocalizedFormat("document.changedOnDisk.message", {name})));
    asking_ = false;
    if (session.currentDocument() != document) return;
    if (reload) {
        session.reloadCurrentFile();
    } else {
        document->adoptDiskVersion();
        session.saveCurrentFile();
    }
}

} // namespace kr
