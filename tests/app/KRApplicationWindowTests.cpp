// The window's layout as the user meets it: the documents folder's browser first, the editor pushed over it
// on a phone and beside it on a tablet, and the open file kept in step with what the browser does to it.
#include "app/KRApplicationWindow.h"

#include "KRAppWindowFixture.h"
#include "KRFileSizeLimit.h"
#include "files/KRDocumentSession.h"
#include "screens/KREmptyNote.h"
#include "screens/KRFileBrowserScreen.h"
#include "screens/KRFileListModel.h"
#include "screens/KRNavigationStack.h"

#include <QMessageBox>
#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kr::test {
namespace {

using KRApplicationWindowTest = KRAppWindowFixture;

// Taps the row of path in the root browser, as a finger does.
void choose(KRApplicationWindow& window, const fs::path& path) {
    KRFileBrowserScreen& browser = window.fileBrowser();
    browser.refreshFileListSynchronously();
    const std::optional<int> row = browser.model().rowForPath(path);
    ASSERT_TRUE(row) << path;
    browser.chooseRow(*row);
}

TEST_F(KRApplicationWindowTest, OnAPhoneTheEditorIsPushedOverTheBrowserAndBackSavesAndKeepsIt) {
    KRNavigationStack& stack = window->navigationStack();
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.topScreen(), &window->fileBrowser());
    EXPECT_TRUE(window->fileBrowser().isVisible());
    EXPECT_FALSE(editor().isVisible());

    const fs::path file = KRPaths::documentsFolder() / "notes.txt";
    writeFile(file, "hello\n");
    choose(*window, file);
    EXPECT_EQ(stack.topScreen(), &editor()) << "pushed while the file loads";
    ASSERT_TRUE(waitUntil([&] { return openFilePath() == file; }));
    EXPECT_EQ(window->windowTitle(), "notes.txt");
    model().setSelectedRange(KRRange{0, 0}, false);
    model().insertText(u"typed ");

    QPointer<KREditorScreen> kept = &editor();
    ASSERT_TRUE(stack.pop());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(readFile(file), "typed hello\n") << "going back saves";
    EXPECT_EQ(openFilePath(), file) << "the file stays open behind the browser";
    EXPECT_EQ(stack.topScreen(), &window->fileBrowser());
    EXPECT_EQ(window->windowTitle(), window->fileBrowser().windowTitle());

    // The same file again comes back at once, the same editor with its undo.
    choose(*window, file);
    EXPECT_EQ(stack.topScreen(), &editor());
    EXPECT_EQ(stack.count(), 2);
    EXPECT_TRUE(model().canUndo());
}

TEST_F(KRApplicationWindowTest, OnATabletTheBrowserStaysBesideTheEditor) {
    makeWindow(true);
    EXPECT_NE(&window->navigationStack(), &window->editorStack());
    EXPECT_TRUE(window->fileBrowser().isVisible());
    EXPECT_TRUE(editor().isVisible());
    EXPECT_LT(window->fileBrowser().mapTo(window.get(), QPoint(0, 0)).x(),
              editor().mapTo(window.get(), QPoint(0, 0)).x());
    EXPECT_GE(editor().width(), window->width() / 2);
    ASSERT_NE(editor().shownEmptyNote(), nullptr) << "no file yet: the pane says so";

    const fs::path file = KRPaths::documentsFolder() / "wide.txt";
    writeFile(file, "wide\n");
    choose(*window, file);
    ASSERT_TRUE(waitUntil([&] { return openFilePath() == file; }));
    EXPECT_EQ(editor().shownEmptyNote(), nullptr);
    EXPECT_EQ(window->navigationStack().count(), 1);
    EXPECT_EQ(window->editorStack().count(), 1);
    EXPECT_TRUE(window->fileBrowser().isVisible());
    EXPECT_EQ(window->windowTitle(), "wide.txt");
}

TEST_F(KRApplicationWindowTest, AFileThatCannotOpenLeavesAPhoneOnTheBrowser) {
    const fs::path fifo = KRPaths::documentsFolder() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    window->openFile(fifo);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(window->navigationStack().topScreen(), &window->fileBrowser());

    // A file that vanished between the tap and the read goes back too.
    window->openFile(KRPaths::documentsFolder() / "gone.txt");
    ASSERT_TRUE(waitUntil([&] { return !editor().session().opening(); }));
    ASSERT_TRUE(waitUntil([&] { return window->navigationStack().topScreen() == &window->fileBrowser(); }));
}

// Renaming, moving or deleting the open file (or a folder holding it) in the browser, with unsaved typing in
// the editor beside it.
TEST_F(KRApplicationWindowTest, TheOpenFileIsSavedFirstAndFollowedOrClosedWhenTheBrowserChangesIt) {
    const fs::path documents = KRPaths::documentsFolder();
    struct Case {
        const char* name;
        std::function<bool(KRFileBrowserScreen&, const fs::path& file)> change;
        fs::path expected; // empty: the file is gone and the editor closed
    } cases[] = {
        {"rename", [](KRFileBrowserScreen& b, const fs::path& f) { return b.renameItem(f, "renamed.txt"); },
         documents / "box" / "renamed.txt"},
        {"rename its folder",
         [&](KRFileBrowserScreen& b, const fs::path&) { return b.renameItem(documents / "box", "crate"); },
         documents / "crate" / "open.txt"},
        {"move", [&](KRFileBrowserScreen& b, const fs::path& f) { return b.moveItems({f}, documents); },
         documents / "open.txt"},
        {"rename onto a taken name",
         [](KRFileBrowserScreen& b, const fs::path& f) { return !b.renameItem(f, "taken.txt"); },
         documents / "box" / "open.txt"},
        {"delete", [](KRFileBrowserScreen& b, const fs::path& f) { return b.deleteItems({f}); }, fs::path()},
        {"delete its folder",
         [&](KRFileBrowserScreen& b, const fs::path&) { return b.deleteItems({documents / "box"}); },
         fs::path()},
    };
    makeWindow(true);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        ASSERT_TRUE(editor().session().closeCurrentFile());
        std::error_code error;
        fs::remove_all(documents, error);
        const fs::path file = documents / "box" / "open.txt";
        writeFile(file, "0123456789\n");
        writeFile(documents / "box" / "taken.txt", "taken\n");
        KRFileBrowserScreen& browser = window->fileBrowser();
        openAndWait(file);
        model().setSelectedRange(KRRange{2, 0}, false);
        model().insertText(u"typed ");
        const KRRange selection = model().selectedRange();
        editor().session().currentFile()->setCustomSyntaxScopeName("source.c");

        ASSERT_TRUE(entry.change(browser, file));
        for (QMessageBox* box : browser.findChildren<QMessageBox*>())
            delete box;
        if (entry.expected.empty()) {
            EXPECT_EQ(editor().session().currentFile(), nullptr);
            EXPECT_EQ(model().text(), u"");
            EXPECT_EQ(window->windowTitle(), "");
            // Nothing to type into where no file would keep it.
            const KREmptyNote* note = editor().shownEmptyNote();
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->title(), "No File Open");
            EXPECT_EQ(note->geometry(), editor().rect());
            continue;
        }
        EXPECT_EQ(editor().shownEmptyNote(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return openFilePath() == entry.expected; }));
        EXPECT_EQ(readFile(entry.expected), "01typed 23456789\n") << "saved before it went";
        EXPECT_EQ(model().text(), u"01typed 23456789\n");
        EXPECT_EQ(model().selectedRange(), selection);
        EXPECT_EQ(editor().session().currentFile()->customSyntaxScopeName(), "source.c") << "its grammar too";
        EXPECT_EQ(window->windowTitle().toStdString(), entry.expected.filename().string());
        EXPECT_EQ(KRSettingsStore::standard().stringForKey("LastFile"),
                  fs::relative(entry.expected, documents).string());
    }
}

// The browser leaves the item as it is, and says why, when the open file cannot let it go: renamed or deleted
// under unsaved text, a later save would bring the old file back beside the new one.
TEST_F(KRApplicationWindowTest, AnItemTheOpenFileCannotLetGoOfIsLeftAsItIs) {
    const fs::path documents = KRPaths::documentsFolder();
    const fs::path file = documents / "box" / "open.txt";
    writeFile(file, "small\n");
    makeWindow(true);
    KRFileBrowserScreen& browser = window->fileBrowser();
    auto takeAlert = [&] {
        QString shown;
        for (QMessageBox* box : browser.findChildren<QMessageBox*>()) {
            shown += box->text() + ": " + box->informativeText();
            delete box;
        }
        return shown.toStdString();
    };

    // Still opening: the read would end at the old path.
    window->openFile(file);
    ASSERT_TRUE(editor().session().opening());
    EXPECT_FALSE(browser.renameItem(file, "renamed.txt"));
    EXPECT_NE(takeAlert().find("still opening"), std::string::npos);
    ASSERT_TRUE(waitUntil([&] { return openFilePath() == file; }));
    EXPECT_TRUE(fs::exists(file));

    // Changes that cannot be written (a file-size limit gives a full disk to any user).
    model().setSelectedRange(KRRange{0, 0}, false);
    const std::u16string typed(100'000, u'x');
    model().insertText(typed);
    struct Case {
        const char* name;
        std::function<bool()> change;
    } cases[] = {
        {"rename", [&] { return browser.renameItem(file, "renamed.txt"); }},
        {"rename its folder", [&] { return browser.renameItem(documents / "box", "crate"); }},
        {"move", [&] { return browser.moveItems({file}, documents); }},
        {"delete", [&] { return browser.deleteItems({file}); }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        bool changed;
        {
            const KRFileSizeLimit full(4096);
            ASSERT_TRUE(full.active());
            changed = entry.change();
        }

        EXPECT_FALSE(changed);
        EXPECT_NE(takeAlert().find("could not be saved"), std::string::npos);
        EXPECT_EQ(readFile(file), "small\n");
        EXPECT_FALSE(fs::exists(documents / "box" / "renamed.txt"));
        EXPECT_FALSE(fs::exists(documents / "crate"));
        EXPECT_FALSE(fs::exists(documents / "open.txt"));
        EXPECT_EQ(openFilePath(), file);
        EXPECT_EQ(model().text(), typed + u"small\n");
        EXPECT_TRUE(model().isModified());
    }
    // With room again the text is written where it always was.
    ASSERT_TRUE(editor().saveBeforeLeaving());
    EXPECT_EQ(readFile(file).size(), typed.size() + 6);
}

TEST_F(KRApplicationWindowTest, OnAPhoneTheLaunchPutsTheLastFileOverTheBrowsersOfItsFolders) {
    // Not the first launch: the getting-started document is there already.
    writeFile(KRPaths::documentsFolder() / KRGettingStartedFile::kFileName, "# welcome\n");
    const fs::path file = KRPaths::documentsFolder() / "work" / "draft.txt";
    writeFile(file, "draft\n");
    openAndWait(file);
    ASSERT_TRUE(window->close());

    makeWindow();
    lifecycle->finishLaunching(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return openFilePath() == file; }));
    KRNavigationStack& stack = window->navigationStack();
    ASSERT_EQ(stack.count(), 3);
    EXPECT_EQ(stack.topScreen(), &editor());
    // The bar names the reopened file, as it does a file opened by a tap.
    EXPECT_EQ(editor().windowTitle(), "draft.txt");
    const auto* title = stack.bar()->findChild<QToolButton*>("titleButton");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "draft.txt");
    ASSERT_TRUE(stack.pop());
    EXPECT_EQ(stack.topScreen()->windowTitle(), "work");
    EXPECT_EQ(stack.count(), 2);
}

TEST_F(KRApplicationWindowTest, AHandedOverFileOpensInTheEditorOnTop) {
    const fs::path outside = KRPaths::root() / "elsewhere" / "given.txt";
    writeFile(outside, "given\n");
    lifecycle->finishLaunching(outside);
    ASSERT_TRUE(waitUntil([&] { return openFilePath() == outside; }));
    EXPECT_EQ(window->navigationStack().topScreen(), &editor());
    EXPECT_EQ(window->navigationStack().count(), 2) << "the browser of the documents folder stays below";

    // A later one (a second start handing over its file) replaces it.
    const fs::path later = KRPaths::root() / "elsewhere" / "later.txt";
    writeFile(later, "later\n");
    ASSERT_TRUE(window->navigationStack().pop());
    window->openFile(later);
    ASSERT_TRUE(waitUntil([&] { return openFilePath() == later; }));
    EXPECT_EQ(window->navigationStack().topScreen(), &editor());
}

} // namespace
} // namespace kr::test
