/*
 * Tests the editor screen's controls through the editor fixture, mostly by calling the file menu
 * and the toolbar after a file is opened. The file menu's entries and their enabled state are
 * checked, along with its copies to the clipboard and its hand-off of a file to a mail program
 * found on PATH and to the desktop's file handler. Those hand-offs are checked by what arrives
 * outside the editor: the clipboard, a record written by a script, or a captured URL. The undo and
 * redo segments, the done button, the title button that pushes the recent files, and the toolbar
 * buttons that push search and the symbol list are checked against the editor model and the screen
 * stack.
 */
#include "screens/KREditorScreenControls.h"

#include "KREditorScreenFixture.h"
#include "KRScreenPictures.h"
#include "foundation/KRLocalizedStrings.h"
#include "screens/KREditorToolbar.h"
#include "screens/KRFileListModel.h"
#include "screens/KRFileMenu.h"
#include "screens/KRRecentFilesScreen.h"
#include "screens/KRSearchScreen.h"
#include "screens/KRSymbolListScreen.h"
#include "screens/KRUndoRedoControl.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QUrl>

namespace kr::test {
namespace {

using KREditorScreenControlsTests = KREditorScreenFixture;

// Finds a menu entry by its object name, or null when the menu has none by that key.
QAction* entry(QMenu* menu, const char* key) {
    for (QAction* action : menu->actions())
        if (action->objectName() == key) return action;
    return nullptr;
}

KREditorScreenControls& controls(KREditorScreen* screen) {
    return screen->controls();
}

// Receives what the file menu hands to the desktop.
class OpenedURLs : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The handler is called through the slot named in setUrlHandler, so this must stay a slot
    // called open on a Q_OBJECT class.
    void open(const QUrl& url) { urls.append(url); }
};

TEST_F(KREditorScreenControlsTests, TheFileMenuOffersHTMLOnlyForMarkdownAndTheLinkEntriesDisabled) {
    struct Case {
        const char* file;
        bool markdown;
    };
    for (const Case c : {Case{"notes.txt", false}, Case{"readme.md", true}}) {
        SCOPED_TRACE(c.file);
        open(c.file, "# Title\n\nSome *text*.\n");
        // showMenu returns the menu it shows; the menu is closed at the end of each pass so the
        // next file's menu can show.
        QMenu* menu = controls(screen).fileMenu().showMenu(QPoint(10, 10));
        ASSERT_NE(menu, nullptr);
        for (const char* key : {"main.uploadFile", "main.downloadFile"}) {
            ASSERT_NE(entry(menu, key), nullptr) << key;
            EXPECT_FALSE(entry(menu, key)->isEnabled()) << key << ": no remote connections yet";
        }
        for (const char* key : {"main.sendFile", "main.sendFileContents", "main.openIn", "main.copyAll"}) {
            ASSERT_NE(entry(menu, key), nullptr) << key;
            EXPECT_TRUE(entry(menu, key)->isEnabled()) << key;
        }
        // The HTML entry exists only for the Markdown file.
        EXPECT_EQ(entry(menu, "main.copyMarkdownHTML") != nullptr, c.markdown);
        EXPECT_EQ(menu->actions().last()->objectName(), "Abbrechen");
        // A second tap while it shows does nothing.
        EXPECT_EQ(controls(screen).fileMenu().showMenu(QPoint(10, 10)), nullptr);
        menu->close();
    }
}

TEST_F(KREditorScreenControlsTests, TheActionButtonWaitsForAFileAndTheMenuSavesFirst) {
    QAction* action = controls(screen).fileMenuAction();
    // With no file open, the menu action and the search button are disabled.
    EXPECT_FALSE(action->isEnabled());
    EXPECT_TRUE(screen->actions().contains(action)) << "the action sits in the navigation bar";
    EXPECT_FALSE(controls(screen).toolbar().searchButton()->isEnabled());
    open("notes.txt", "one\n");
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(controls(screen).toolbar().searchButton()->isEnabled());

    content()->setFocus();
    // Places the caret at offset 3, after one, so typing yields one two before the newline.
    model().setSelectedRange({3, 0});
    QTest::keyClicks(content(), " two");
    // Triggering saves the document before showing the menu, as the file on disk shows.
    action->trigger();
    QMenu* menu = controls(screen).fileMenu().menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(content()->hasFocus()) << "opening the menu ends editing";
    QFile saved(QString::fromStdString((KRPaths::documentsFolder() / "notes.txt").string()));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "one two\n");
    menu->close();
}

TEST_F(KREditorScreenControlsTests, CopyAllAndCopyAsHTMLFillTheClipboard) {
    open("readme.md", "# Title\n\nSome *text*.\n");
    // Cleared first so text left by another test cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    controls(screen).fileMenu().copyAll();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "# Title\n\nSome *text*.\n");
    controls(screen).fileMenu().copyMarkdownHTML();
    const QString html = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(html.contains("<h1")) << html.toStdString();
    EXPECT_TRUE(html.contains("<em>text</em>")) << html.toStdString();
}

TEST_F(KREditorScreenControlsTests, MailGoesToTheDesktopsMailProgramWithItsArgumentsAsGiven) {
    // A stand-in mail program that writes its arguments one per line; the record appears whole, by a
    // rename, so the test never reads it half-written.
    QTemporaryDir bin;
    const QString record = bin.filePath("arguments");
    // Named KRFileMenu::kMailProgram so a lookup through PATH finds this script.
    QFile script(bin.filePath(KRFileMenu::kMailProgram));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record +
                  ".part' && mv '" + record + ".part' '" + record + "'\n")
                     .toUtf8());
    script.close();
    // Only the owner may run it, which is enough for the test process.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // This directory goes first on PATH, so it wins over any installed program of that name; PATH
    // is restored at the end.
    qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);

    // A name a shell would act on is just a name here.
    open("a $(touch x); b.txt", "body\n");
    controls(screen).fileMenu().sendFile();
    // The test polls for the record for up to ten seconds while events are processed, rather than
    // taking the program as finished when sendFile returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
    QFile arguments(record);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    const QString path =
        QString::fromStdString((KRPaths::documentsFolder() / "a $(touch x); b.txt").string());
    // Each argument is a line: the subject is the file name as given, and the attachment is the
    // full path, both with the $( ) and ; untouched.
    EXPECT_EQ(QString::fromUtf8(arguments.readAll()),
              "--subject\na $(touch x); b.txt\n--attach\n" + path + "\n");
    arguments.close();
    // The record is removed so the next wait sees only the second run's output.
    QFile::remove(record);

    controls(screen).fileMenu().sendFileContents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    // The body argument is the text body and its newline, and printf adds one more, hence two
    // newlines at the end.
    EXPECT_EQ(QString::fromUtf8(arguments.readAll()), "--subject\na $(touch x); b.txt\n--body\nbody\n\n");
    qputenv("PATH", oldPath);
}

TEST_F(KREditorScreenControlsTests, WithoutAMailProgramTheUserIsTold) {
    QTemporaryDir empty;
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds only an empty directory, so no mail program can be found; it is restored right
    // after sendFile, before any assertion can stop the test.
    qputenv("PATH", empty.path().toUtf8());
    open("notes.txt", "one\n");
    controls(screen).fileMenu().sendFile();
    qputenv("PATH", oldPath);
    // The alert is found by its object name and must carry the localized no-mail message.
    auto* alert = screen->findChild<QMessageBox*>("fileMenuAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text().toStdString(), KRLocalizedString("main.sendFile.noMail.message"));
    alert->close();
}

TEST_F(KREditorScreenControlsTests, OpenInHandsTheFileToTheDesktop) {
    OpenedURLs opened;
    // file URLs go to opened.open instead of the desktop, and the handler is removed straight
    // after the call so no other test is affected.
    QDesktopServices::setUrlHandler("file", &opened, "open");
    open("notes.txt", "one\n");
    controls(screen).fileMenu().openIn();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].toLocalFile().toStdString(),
              (KRPaths::documentsFolder() / "notes.txt").string());
}

TEST_F(KREditorScreenControlsTests, UndoAndRedoSegmentsFollowTheEditorAndAct) {
    open("notes.txt", "one\n");
    KRUndoRedoControl* control = controls(screen).toolbar().undoRedoControl();
    EXPECT_FALSE(control->isUndoEnabled());
    EXPECT_FALSE(control->isRedoEnabled());
    content()->setFocus();
    model().setSelectedRange({3, 0});
    QTest::keyClicks(content(), "!");
    // Polled, since the undo state may update only after the editor's events are handled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return control->isUndoEnabled(); }, 5000));
    EXPECT_FALSE(control->isRedoEnabled());

    // Undo restores the original text and leaves only redo available; redo then reverses it again.
    QTest::mouseClick(control->undoButton(), Qt::LeftButton);
    EXPECT_EQ(model().text(), u"one\n");
    EXPECT_FALSE(control->isUndoEnabled());
    EXPECT_TRUE(control->isRedoEnabled());
    QTest::mouseClick(control->redoButton(), Qt::LeftButton);
    EXPECT_EQ(model().text(), u"one!\n");
    EXPECT_TRUE(control->isUndoEnabled());
    EXPECT_FALSE(control->isRedoEnabled());
}

TEST_F(KREditorScreenControlsTests, DoneEndsEditingAndTheTitleAsksForTheRecentFiles) {
    open("notes.txt", "one\n");
    content()->setFocus();
    QCoreApplication::processEvents();
    QToolButton* done = controls(screen).toolbar().doneButton();
    // Done is visible while the editor has focus, and tapping it ends editing and hides it.
    ASSERT_TRUE(done->isVisible());
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_FALSE(content()->hasFocus());
    EXPECT_FALSE(done->isVisible());

    // The spy is attached before the tap on the title button in the stack's bar.
    QSignalSpy recent(&controls(screen), &KREditorScreenControls::recentFilesRequested);
    QTest::mouseClick(stack->bar()->findChild<QToolButton*>("titleButton"), Qt::LeftButton);
    EXPECT_EQ(recent.count(), 1);
    // The recent files show over the editor, the file just opened first; choosing one goes back to it.
    auto* recentFiles = qobject_cast<KRRecentFilesScreen*>(stack->topScreen());
    ASSERT_NE(recentFiles, nullptr);
    ASSERT_GE(recentFiles->model().rowCount(), 1);
    EXPECT_EQ(recentFiles->model().index(0, 0).data().toString(), "notes.txt");
    // Choosing the first row, the file just opened, brings the editor screen back on top.
    recentFiles->chooseRow(0);
    EXPECT_EQ(stack->topScreen(), screen);
}

TEST_F(KREditorScreenControlsTests, TheToolbarOpensTheSearchAndTheSymbolList) {
    open("notes.txt", "one\n");
    // Each button pushes its screen; popping returns to the editor, which is on top at the end.
    QTest::mouseClick(controls(screen).toolbar().searchButton(), Qt::LeftButton);
    EXPECT_NE(qobject_cast<KRSearchScreen*>(stack->topScreen()), nullptr);
    ASSERT_TRUE(stack->pop());
    QTest::mouseClick(controls(screen).toolbar().symbolListButton(), Qt::LeftButton);
    EXPECT_NE(qobject_cast<KRSymbolListScreen*>(stack->topScreen()), nullptr);
    ASSERT_TRUE(stack->pop());
    EXPECT_EQ(stack->topScreen(), screen);
}

} // namespace
} // namespace kr::test

#include "KREditorScreenControlsTests.moc"
