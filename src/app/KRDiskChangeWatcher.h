#pragma once

#include "app/KRQuestion.h"

#include <QFileSystemWatcher>
#include <QObject>

namespace kr {

class KREditorScreen;

// Notices when another program changes the editor's open file. An unedited text is reloaded; an edited one
// asks whether to reload (the edits go) or keep it (it is written over the other version, as the user chose).
// The files layer refuses to save over a changed file on its own, so a change the watcher has not reported
// yet stops the save and leads to the same question; nothing is overwritten without asking.
class KRDiskChangeWatcher : public QObject {
    Q_OBJECT
public:
    KRDiskChangeWatcher(KREditorScreen& screen, KRQuestion ask, QObject* parent = nullptr);

    // The open file may have changed: reloads or asks when it did.
    void checkForChange();

private:
    void watchOpenFile();

    KREditorScreen& screen_;
    KRQuestion ask_;
    QFileSystemWatcher watcher_;
    bool asking_ = false;
};

} // namespace kr
