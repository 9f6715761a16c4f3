/*
 * Drives KRApplicationLifecycle through application state changes, window state, closing and
 * launching, and checks the saves and signals that follow. Spies on the lifecycle's signals are
 * created only after a first ApplicationActive, so they count just the transitions under test.
 * Launch tests rebuild the window with makeWindow between runs and call finishLaunching with or
 * without a handed-over path to see which file opens and with what selection.
 */
#include "app/KRApplicationLifecycle.h"

#include "KRAppWindowFixture.h"
#include "app/KRApplicationWindow.h"
#include "app/KRGettingStartedFile.h"
#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "files/KRDocumentSession.h"
#include "foundation/KRSettingsStore.h"
#include "screens/KREditorScreen.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace kr::test {
namespace {

using KRApplicationLifecycleTest = KRAppWindowFixture;

TEST_F(KRApplicationLifecycleTest, ResigningActiveSavesTheEditedFile) {
    const fs::path file = KRPaths::documentsFolder() / "notes.txt";
    writeFile(file, "hello\n");
    openAndWait(file);
    model().insertText(u"typed ");
    // Becoming active first sets the starting state, so the inactive change below counts as
    // resigning.
    lifecycle->applicationStateDidChange(Qt::ApplicationActive);
    QSignalSpy resigned(lifecycle.get(), &KRApplicationLifecycle::willResignActive);
    QSignalSpy background(lifecycle.get(), &KRApplicationLifecycle::didEnterBackground);
    lifecycle->applicationStateDidChange(Qt::ApplicationInactive);
    // Checked right after the call: the save happens within applicationStateDidChange, with the
    // text typed at the caret before "hello".
    EXPECT_EQ(readFile(file), "typed hello\n");
    EXPECT_EQ(resigned.count(), 1);
    // Losing the focus is not going to the background: the server keeps running.
    EXPECT_EQ(background.count(), 0);
    EXPECT_FALSE(lifecycle->isInBackground());
}

TEST_F(KRApplicationLifecycleTest, HidingGoesToTheBackgroundAndActivationComesBack) {
    const fs::path file = KRPaths::documentsFolder() / "hidden.txt";
    writeFile(file, "hello\n");
    openAndWait(file);
    lifecycle->applicationStateDidChange(Qt::ApplicationActive);
    QSignalSpy resigned(lifecycle.get(), &KRApplicationLifecycle::willResignActive);
    QSignalSpy background(lifecycle.get(), &KRApplicationLifecycle::didEnterBackground);
    QSignalSpy foreground(lifecycle.get(), &KRApplicationLifecycle::willEnterForeground);
    QSignalSpy active(lifecycle.get(), &KRApplicationLifecycle::didBecomeActive);

    model().insertText(u"1");
    // Hidden brings both resign and background and saves on the way.
    lifecycle->applicationStateDidChange(Qt::ApplicationHidden);
    EXPECT_EQ(readFile(file), "1hello\n");
    EXPECT_EQ(resigned.count(), 1);
    EXPECT_EQ(background.count(), 1);
    // A further suspension while already hidden must not signal the background again.
    lifecycle->applicationStateDidChange(Qt::ApplicationSuspended);
    EXPECT_EQ(background.count(), 1) << "once per stay in the background";
    lifecycle->applicationStateDidChange(Qt::ApplicationActive);
    EXPECT_EQ(foreground.count(), 1);
    EXPECT_EQ(active.count(), 1);
    EXPECT_FALSE(lifecycle->isInBackground());

    // A minimised window counts as hidden, and is saved first.
    model().insertText(u"2");
    // This time the change comes through the window itself; processEvents lets the lifecycle see
    // it.
    window->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_TRUE(lifecycle->isInBackground());
    EXPECT_EQ(background.count(), 2);
    // "2" lands after "1" because the caret moved past the first insertion.
    EXPECT_EQ(readFile(file), "12hello\n");
    window->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_FALSE(lifecycle->isInBackground());
    EXPECT_EQ(foreground.count(), 2);
}

TEST_F(KRApplicationLifecycleTest,
       TheFirstLaunchInstallsAndOpensTheGettingStartedDocumentLaterOnesTheLastFile) {
    // SetUp removed the LastFile setting and any welcome file, so this counts as the first launch.
    lifecycle->finishLaunching(std::nullopt);
    const fs::path welcome = KRPaths::documentsFolder() / KRGettingStartedFile::kFileName;
    ASSERT_TRUE(waitUntil([&] { return openFilePath() == welcome; }));
    // The installed copy must match the resource byte for byte.
    EXPECT_EQ(readFile(welcome), readFile(KRPaths::resourceFolder() / KRGettingStartedFile::kFileName));

    // The user edits the welcome document; the next start keeps the edit.
    model().insertText(u"mine ");
    // Closing the window saves the edit to the welcome document.
    window->close();
    EXPECT_TRUE(readFile(welcome).starts_with("mine "));

    const fs::path other = KRPaths::documentsFolder() / "folder/other.txt";
    writeFile(other, "0123456789\n");
    makeWindow();
    openAndWait(other);
    // Selects "456" of "0123456789", which the relaunch must bring back.
    model().setSelectedRange(KRRange{4, 3}, false);
    ASSERT_TRUE(window->close());

    makeWindow();
    // The welcome file already exists, so this launch restores the last file rather than
    // reinstalling over the edit.
    lifecycle->finishLaunching(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return openFilePath() == other; }));
    EXPECT_EQ(model().selectedRange(), (KRRange{4, 3}));
    EXPECT_TRUE(readFile(welcome).starts_with("mine "));
}

TEST_F(KRApplicationLifecycleTest, WithoutALastFileTheLaunchOpensNothing) {
    // A welcome file already there means no first launch, and SetUp cleared LastFile, so there is
    // nothing to reopen.
    writeFile(KRPaths::documentsFolder() / KRGettingStartedFile::kFileName, "# mine\n");
    lifecycle->finishLaunching(std::nullopt);
    // Twenty passes of the event loop give any open that the launch might start a chance to show
    // up.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(editor().session().currentFile(), nullptr);
}

TEST_F(KRApplicationLifecycleTest, AHandedOverFileOpensWhereItIsInsteadOfTheLastFile) {
    const fs::path last = KRPaths::documentsFolder() / "last.txt";
    writeFile(last, "last\n");
    openAndWait(last);
    ASSERT_TRUE(window->close());

    // Outside the documents folder, under KRPaths::root().
    const fs::path outside = KRPaths::root() / "elsewhere/handed.txt";
    writeFile(outside, "handed\n");
    makeWindow();
    lifecycle->finishLaunching(outside);
    ASSERT_TRUE(waitUntil([&] { return openFilePath() == outside; }));
    model().insertText(u"edited ");
    // Terminating saves the edit straight into the handed-over file.
    lifecycle->terminate();
    EXPECT_EQ(readFile(outside), "edited handed\n");
    // The file is edited where it lies; no copy appears in the documents folder.
    EXPECT_FALSE(fs::exists(KRPaths::documentsFolder() / "handed.txt"));
}

} // namespace
} // namespace kr::test
