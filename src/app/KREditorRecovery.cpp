/*
 * Drives the recovery journal from the editor screen: each content change marks the journal, and a
 * one-second timer calls tick. While the open file is modified, tick hands the journal a function
 * that builds a snapshot of the text. Once the file is no longer modified, or another file is
 * open, tick tells the journal the copy can go. journalled_ remembers whose copy may exist, so the
 * right one is cleared.
 */
#include "app/KREditorRecovery.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "files/KRDocumentSession.h"
#include "screens/KREditorScreen.h"

#include <chrono>

namespace kr {

KREditorRecovery::KREditorRecovery(KREditorScreen& screen, KRRecoveryStore& store, QObject* parent)
    : QObject(parent), screen_(screen), journal_(store) {
    connect(screen.editorView().editorContentView(), &KRCodeEditorContentView::contentDidChangeSignal, this,
            [this] { journal_.textDidChange(); });
    connect(&timer_, &QTimer::timeout, this, &KREditorRecovery::tick);
    // The timer only sets the pace at 1000 ms; snapshotIfDue decides on each tick whether a copy
    // is due.
    timer_.start(1000);
}

void KREditorRecovery::tick() {
    KRDocumentSession& session = screen_.session();
    // While a file is still opening there is no file, which counts as unmodified here, so a
    // pending copy is cleared on that tick.
    FileInformation* file = session.opening() ? nullptr : session.currentFile();
    KRCodeEditorContentModel& model = screen_.editorView().editorContentView()->model();
    const bool modified = file && model.isModified();
    if (journalled_ && (!modified || file->completeFilePath() != *journalled_)) {
        // The file holds the text now: saving clears the modified flag, and another file only opens
        // after the old one was written.
        journal_.documentSaved(*journalled_);
        journalled_.reset();
    }
    if (!modified) return;
    const bool snapshot = journal_.snapshotIfDue([&] {
        KRRecoveryEntry entry;
        entry.documentPath = file->completeFilePath();
        entry.text = model.text();
        entry.encoding = file->encoding();
        entry.lineEndingType = file->lineEndingType();
        // Whole seconds since the Unix epoch, the form QDateTime::fromSecsSinceEpoch reads back
        // when the copy is offered.
        entry.savedAt = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        entry.reason = "journal";
        return entry;
    });
    // journalled_ is set only when snapshotIfDue reports a copy, so a file never copied is never
    // cleared.
    if (snapshot) journalled_ = file->completeFilePath();
}

} // namespace kr
