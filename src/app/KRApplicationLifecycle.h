#pragma once

#include "app/KRQuestion.h"
#include "files/KRRecoveryStore.h"

#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>

namespace kr {

class KRApplicationWindow;
class KRDiskChangeWatcher;
class KREditorRecovery;

// The phone lifecycle on a Linux desktop or phone. Leaving the Active state (the window loses the focus)
// is "resign": the open file and the settings are saved. The application Hidden or Suspended, or its window
// minimised, is "background": the built-in server stops and the passcode lock arms (through the
// didEnterBackground signal), so that a desktop user who only switches windows keeps the server. Window
// close, Ctrl+Q and SIGTERM, SIGINT or SIGHUP are "terminate": everything is saved, then the process ends.
// It also keeps the user's text safe between saves: the recovery journal of the open file, the offer of
// recovered text at the next start, and the watch for other programs' changes to the open file.
class KRApplicationLifecycle : public QObject {
    Q_OBJECT
public:
    // ask none: message boxes over the window.
    explicit KRApplicationLifecycle(KRApplicationWindow& window, KRQuestion ask = {},
                                    QObject* parent = nullptr);
    ~KRApplicationLifecycle() override;

    // The launch's one-time work: recovered text is offered back first; a file handed over on the command
    // line opens where it is; otherwise the getting-started document on the first launch (when the setting
    // allows it), else the last file.
    void finishLaunching(const std::optional<std::filesystem::path>& handedOverFile);

    // Qt's application state (connected to QGuiApplication::applicationStateChanged).
    void applicationStateDidChange(Qt::ApplicationState state);
    // The window was minimised or shown again.
    void windowVisibilityDidChange(bool minimised);
    // A termination signal: saves and ends the event loop.
    void terminate();
    // Saves the open file and the settings.
    void saveEverything();

    bool isActive() const { return state_ == Qt::ApplicationActive; }
    bool isInBackground() const { return inBackground_; }
    KRRecoveryStore& recoveryStore() { return recoveryStore_; }
    KREditorRecovery& editorRecovery() { return *editorRecovery_; }

signals:
    void didBecomeActive();
    // After the file and the settings were saved: the place for whatever else is saved on leaving.
    void willResignActive();
    // Stop the server, arm the lock.
    void didEnterBackground();
    // Restart the server, ask for the passcode.
    void willEnterForeground();
    void willTerminate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enterBackground();
    void enterForeground();

    KRApplicationWindow& window_;
    KRQuestion ask_;
    KRRecoveryStore recoveryStore_;
    std::unique_ptr<KREditorRecovery> editorRecovery_;
    std::unique_ptr<KRDiskChangeWatcher> diskChangeWatcher_;
    Qt::ApplicationState state_;
    bool inBackground_ = false;
    bool minimised_ = false;
    bool terminated_ = false;
};

} // namespace kr
