/*
 * Turns Qt application-state changes and window minimising into resign, background, foreground and
 * terminate steps, each announced by a signal. applicationStateDidChange and
 * windowVisibilityDidChange share state_ and minimised_, so background is entered when the
 * application is Hidden or Suspended or the window is minimised, and left only when neither holds.
 * inBackground_ keeps each transition to one signal. Resign and terminate both save through
 * saveEverything, and terminated_ makes terminate and aboutToQuit save and flush only once.
 */
#include "app/KRApplicationLifecycle.h"

#include "app/KRApplicationWindow.h"
#include "app/KRDiskChangeWatcher.h"
#include "app/KREditorRecovery.h"
#include "app/KRGettingStartedFile.h"
#include "app/KRRecoveryOffer.h"
#include "files/KRDocumentSession.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRLog.h"
#include "foundation/KRSettingsStore.h"
#include "screens/KREditorScreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWindowStateChangeEvent>

namespace kr {

// An empty ask falls back to message boxes, and diskChangeWatcher_ gets that same question. state_
// starts from the current application state, so the first change is compared against the real
// previous state.
KRApplicationLifecycle::KRApplicationLifecycle(KRApplicationWindow& window, KRQuestion ask, QObject* parent)
    : QObject(parent), window_(window), ask_(ask ? std::move(ask) : messageBoxQuestion(&window)),
      recoveryStore_(KRRecoveryStore::defaultFolder()), state_(QGuiApplication::applicationState()) {
    KREditorScreen& editor = window.editorScreen();
    editor.session().setRecoveryStore(&recoveryStore_);
    editorRecovery_ = std::make_unique<KREditorRecovery>(editor, recoveryStore_);
    diskChangeWatcher_ = std::make_unique<KRDiskChangeWatcher>(editor, ask_);
    // Shown without waiting for an answer: a failed save may happen while the window loses the focus.
    connect(&editor, &KREditorScreen::saveFailed, this, [this](const QString& message) {
        // When the window asks no questions, a failed save shows nothing.
        if (!window_.asksQuestions()) return;
        auto* box = new QMessageBox(QMessageBox::Warning,
                                    QString::fromStdString(KRLocalizedString("document.saveFailed.title")),
                                    message, QMessageBox::Ok, &window_);
        // open() does not block, and WA_DeleteOnClose frees the box once it is dismissed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &KRApplicationLifecycle::applicationStateDidChange);
    // The last chance when the event loop ends by another way than terminate() (the window closed).
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // terminate() sets terminated_ before calling quit(), so the aboutToQuit that follows does
        // not save a second time.
        if (terminated_) return;
        terminated_ = true;
        saveEverything();
        editorRecovery_->flush();
        emit willTerminate();
    });
    window_.installEventFilter(this);
}

KRApplicationLifecycle::~KRApplicationLifecycle() {
    window_.removeEventFilter(this);
    window_.editorScreen().session().setRecoveryStore(nullptr);
}

void KRApplicationLifecycle::finishLaunching(const std::optional<std::filesystem::path>& handedOverFile) {
    // The user's unsaved text comes first; a handed-over file waits for another start.
    if (offerRecoveredText(window_, recoveryStore_, ask_)) {
        // The handed-over file is only logged, not opened.
        if (handedOverFile) KRLog("opening recovered text instead of %s", handedOverFile->c_str());
        return;
    }
    if (handedOverFile) {
        window_.openFile(*handedOverFile);
        return;
    }
    // A missing setting counts as true. When install gives no file, the last file opens instead.
    if (KRSettingsStore::standard().boolForKey(KRGettingStartedFile::kSettingKey).value_or(true)) {
        if (const std::optional<std::filesystem::path> installed = KRGettingStartedFile::install()) {
            window_.openFile(*installed);
            return;
        }
    }
    window_.openLastFile();
}

void KRApplicationLifecycle::applicationStateDidChange(Qt::ApplicationState state) {
    const Qt::ApplicationState previous = state_;
    state_ = state;
    // Only leaving Active saves. For example, Active to Inactive saves, while a later Inactive to
    // Hidden only enters the background.
    if (previous == Qt::ApplicationActive && state != Qt::ApplicationActive) {
        saveEverything();
        emit willResignActive();
    }
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
        enterBackground();
    } else if (!minimised_) {
        enterForeground();
    }
    if (state == Qt::ApplicationActive && previous != Qt::ApplicationActive) emit didBecomeActive();
}

void KRApplicationLifecycle::windowVisibilityDidChange(bool minimised) {
    // minimised_ is set first so that the nested applicationStateDidChange call does not bring the
    // foreground back.
    minimised_ = minimised;
    if (minimised) {
        // A minimised window has given up the focus: what resigning saves is saved first.
        if (state_ == Qt::ApplicationActive) applicationStateDidChange(Qt::ApplicationInactive);
        enterBackground();
    } else if (state_ != Qt::ApplicationHidden && state_ != Qt::ApplicationSuspended) {
        enterForeground();
    }
}

void KRApplicationLifecycle::enterBackground() {
    // The guard makes repeated calls harmless: one signal per transition.
    if (inBackground_) return;
    inBackground_ = true;
    emit didEnterBackground();
}

void KRApplicationLifecycle::enterForeground() {
    if (!inBackground_) return;
    inBackground_ = false;
    emit willEnterForeground();
}

void KRApplicationLifecycle::terminate() {
    if (!terminated_) {
        terminated_ = true;
        saveEverything();
        editorRecovery_->flush();
        emit willTerminate();
    }
    QCoreApplication::quit();
}

void KRApplicationLifecycle::saveEverything() {
    // The settings store writes each change as it is made, so the open file is what is left to save.
    window_.editorScreen().session().saveCurrentFile();
    // A saved text needs its recovery copy no longer.
    editorRecovery_->tick();
}

bool KRApplicationLifecycle::eventFilter(QObject* watched, QEvent* event) {
    // Comparing with minimised_ ignores state changes such as maximising, which leave the
    // minimised flag as it was. Every event is still passed on.
    if (watched == &window_ && event->type() == QEvent::WindowStateChange) {
        const bool minimised = window_.windowState().testFlag(Qt::WindowMinimized);
        if (minimised != minimised_) windowVisibilityDidChange(minimised);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kr
