#pragma once

#include "files/KRRecoveryJournal.h"

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <optional>

namespace kr {

class KREditorScreen;

// The recovery journal of the editor screen's open file: every change marks the journal, and a timer
// ticking each second lets it copy the text (at most every 2 s, on its own thread), so a process killed
// without warning loses at most about 3 s of typing. Once the file holds the text again (saved, or another
// file opened after a good save) the copy goes.
class KREditorRecovery : public QObject {
    Q_OBJECT
public:
    KREditorRecovery(KREditorScreen& screen, KRRecoveryStore& store, QObject* parent = nullptr);

    // One tick of the timer.
    void tick();
    // Waits for the journal's writes (tests, and the end of the process).
    void flush() { journal_.flush(); }

private:
    KREditorScreen& screen_;
    KRRecoveryJournal journal_;
    QTimer timer_;
    std::optional<std::filesystem::path> journalled_; // the file whose copy the journal may have written
};

} // namespace kr
