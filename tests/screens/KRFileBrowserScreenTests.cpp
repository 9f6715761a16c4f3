// The file browser driven as a user drives it, on real folders: each operation through the screen, its
// failure shown in the user's words with source and target left as they were, and hostile archives.
#include "KRFileScreensTestSupport.h"
#include "KRScreenPictures.h"

#include "screens/KREmptyNote.h"
#include "screens/KRFileBrowserScreen.h"
#include "screens/KRFileListView.h"
#include "screens/KRFileNameField.h"
#include "screens/KRFolderChooserDialog.h"
#include "screens/KRNameDialog.h"
#include "screens/KRNavigationStack.h"
#include "screens/KRNewFileDialog.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <unzip.h>
#include <zip.h>

namespace kr::test {
namespace {

using ::testing::HasSubstr;

// Each test starts with a.txt, c.txt and a folder site that holds index.html and an empty css
// folder, listed by a browser at phone size.
class KRFileBrowserScreenTests : public KRFileScreensTest {
protected:
    // A browser shown in a stack, as the application shows it.
    KRNavigationStack stack;
    KRFileBrowserScreen* browser = nullptr;

    void SetUp() override {
        KRFileScreensTest::SetUp();
        writeFile(documents() / "a.txt", "alpha\n");
        writeFile(documents() / "c.txt", "gamma\n");
        fs::create_directories(documents() / "site" / "css");
        writeFile(documents() / "site" / "index.html", "<p>hi</p>\n");
        open();
    }
    void TearDown() override {
        // Pops until the stack is empty or a pop is refused, so a refusal cannot loop forever.
        while (stack.count() > 0 && stack.pop()) {
        }
        KRFileScreensTest::TearDown();
    }
    void open() {
        browser = new KRFileBrowserScreen;
        stack.resize(kPhoneSize);
        stack.push(browser);
        stack.show();
    }
    QStringList names() const { return rowNames(browser->model()); }
    // Clicks the centre of the row's rectangle in the list's viewport, where the view takes its
    // clicks.
    void tapRow(KRFileBrowserScreen& screen, int row) {
        KRFileListView& view = screen.listView();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          view.visualRect(screen.model().index(row, 0)).center());
    }
    // Answers the open question with "Ja".
    void answerYes() {
        QMessageBox* box = browser->findChild<QMessageBox*>();
        ASSERT_NE(box, nullptr);
        // Clicks the button with the accept role, whatever its text.
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::AcceptRole) button->click();
        // Deletes the box now, so a later findChild cannot return this closed one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(KRFileBrowserScreenTests, ListsFoldersFirstAndFollowsChangesOnDisk) {
    // Folders come before files, then names in order, and each row is at least a touch target
    // tall.
    EXPECT_EQ(names(), QStringList({"site", "a.txt", "c.txt"}));
    EXPECT_EQ(browser->windowTitle(), "Documents");
    EXPECT_GE(browser->listView().visualRect(browser->model().index(0, 0)).height(),
              KRNavigationStack::kMinimumTouchSize);
    // Another program adds a file: the list follows without being asked.
    writeFile(documents() / "b.md", "# b\n");
    // The browser notices the change on disk by itself, so the list is polled for up to five
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList({"site", "a.txt", "b.md", "c.txt"}), 5000);
}

TEST_F(KRFileBrowserScreenTests, AnEmptyFolderSaysSoAndHowToFillIt) {
    EXPECT_FALSE(browser->emptyNote().isVisible());
    EXPECT_TRUE(browser->listView().isVisible());
    // Row 0 is site; in site, row 0 is css, the empty folder.
    tapRow(*browser, 0);
    auto* site = qobject_cast<KRFileBrowserScreen*>(stack.topScreen());
    ASSERT_NE(site, nullptr);
    tapRow(*site, 0);
    auto* css = qobject_cast<KRFileBrowserScreen*>(stack.topScreen());
    ASSERT_NE(css, nullptr);
    EXPECT_EQ(css->windowTitle(), "css");
    EXPECT_TRUE(css->emptyNote().isVisible());
    EXPECT_FALSE(css->listView().isVisible());
    EXPECT_EQ(css->emptyNote().title(), "No Files");
    EXPECT_THAT(css->emptyNote().hint().toStdString(), HasSubstr("+"));
    // The first file made there brings the list back.
    ASSERT_TRUE(css->createItem({false, "main.css", std::nullopt}));
    EXPECT_FALSE(css->emptyNote().isVisible());
    EXPECT_TRUE(css->listView().isVisible());
}

TEST_F(KRFileBrowserScreenTests, TappingAFolderPushesItsListAndAFileThereIsChosenThroughTheRoot) {
    // The spy is on the root, although the file is tapped one screen deeper.
    QSignalSpy chosen(browser, &KRFileBrowserScreen::fileChosen);
    tapRow(*browser, 0);
    auto* inner = qobject_cast<KRFileBrowserScreen*>(stack.topScreen());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->windowTitle(), "site");
    EXPECT_EQ(rowNames(inner->model()), QStringList({"css", "index.html"}));
    // Row 1 of site is index.html, after the css folder.
    tapRow(*inner, 1);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString().toStdString(), (documents() / "site" / "index.html").string());
}

TEST_F(KRFileBrowserScreenTests, EachChangeOfAnItemIsAnnouncedBeforeAndWhereItWentAfter) {
    // d.txt is for the delete, and site/c.txt takes the name that the second move needs.
    writeFile(documents() / "d.txt", "delta\n");
    writeFile(documents() / "site" / "c.txt", "taken\n");
    const QString a = QString::fromStdString((documents() / "a.txt").string());
    const QString b = QString::fromStdString((documents() / "b.txt").string());
    const QString site = QString::fromStdString((documents() / "site").string());
    const QString c = QString::fromStdString((documents() / "c.txt").string());
    const QString d = QString::fromStdString((documents() / "d.txt").string());
    struct Case {
        const char* name;
        std::function<bool()> run;
        QString item;
        QString newItem; // empty: gone
        bool succeeds;
    } cases[] = {
        {"rename", [&] { return browser->renameItem(a.toStdString(), "b.txt"); }, a, b, true},
        {"rename onto a taken name", [&] { return browser->renameItem(b.toStdString(), "c.txt"); }, b, b,
         false},
        {"move", [&] { return browser->moveItems({b.toStdString()}, documents() / "site"); }, b,
         site + "/b.txt", true},
        {"move onto a taken name",
         [&] { return browser->moveItems({c.toStdString()}, documents() / "site"); }, c, c, false},
        {"delete", [&] { return browser->deleteItems({d.toStdString()}); }, d, QString(), true},
    };
    // The cases run in order on shared files: a.txt becomes b.txt, the refused rename leaves
    // b.txt, b.txt moves into site, c.txt fails to move because site/c.txt exists, and d.txt is
    // deleted. Each case must give one announcement before and one after, naming the old path and
    // the new one; on failure the new one is the same path, and it is empty when the item is gone.
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        QSignalSpy before(browser, &KRFileBrowserScreen::itemWillChange);
        QSignalSpy after(browser, &KRFileBrowserScreen::itemDidChange);
        // The item is still where it was when the change is announced.
        QObject::connect(browser, &KRFileBrowserScreen::itemWillChange, browser,
                         [](const QString& path) { EXPECT_TRUE(fs::exists(path.toStdString())); });
        EXPECT_EQ(entry.run(), entry.succeeds);
        // Disconnected each time, so the check does not pile up across cases.
        QObject::disconnect(browser, &KRFileBrowserScreen::itemWillChange, browser, nullptr);
        (void)takeAlert(*browser);
        ASSERT_EQ(before.count(), 1);
        EXPECT_EQ(before[0][0].toString(), entry.item);
        ASSERT_EQ(after.count(), 1);
        EXPECT_EQ(after[0][0].toString(), entry.item);
        EXPECT_EQ(after[0][1].toString(), entry.newItem);
        // The old path is gone exactly when the change succeeded.
        EXPECT_EQ(fs::exists(entry.item.toStdString()), !entry.succeeds);
    }
}

TEST_F(KRFileBrowserScreenTests, TheHierarchyOfAFileIsPushedFolderByFolder) {
    writeFile(documents() / "site" / "css" / "main.css", "p {}\n");
    // Pushes one screen for site and one for css above the root.
    browser->openHierarchyForFile(documents() / "site" / "css" / "main.css");
    ASSERT_EQ(stack.count(), 3);
    EXPECT_EQ(stack.screenAt(1)->windowTitle(), "site");
    EXPECT_EQ(stack.screenAt(2)->windowTitle(), "css");
    // A file chosen down there comes through the root.
    QSignalSpy chosen(browser, &KRFileBrowserScreen::fileChosen);
    // Row 0 of css is main.css.
    tapRow(*qobject_cast<KRFileBrowserScreen*>(stack.topScreen()), 0);
    EXPECT_EQ(chosen.count(), 1);
    // Back to the root before the cases that must push nothing.
    ASSERT_TRUE(stack.popTo(browser));

    // A file of the documents folder itself, and one outside it, push nothing.
    browser->openHierarchyForFile(documents() / "a.txt");
    browser->openHierarchyForFile(documents().parent_path() / "elsewhere" / "x.txt");
    // Only the root is left.
    EXPECT_EQ(stack.count(), 1);
}

TEST_F(KRFileBrowserScreenTests, NewFileFromATemplateNewFolderAndANameTaken) {
    QSignalSpy chosen(browser, &KRFileBrowserScreen::fileChosen);
    browser->showNewItemForm();
    auto* form = browser->findChild<KRNewFileDialog*>();
    ASSERT_NE(form, nullptr);
    // A "/" is refused with a message before Done can be tapped.
    form->nameField().setText("web/index");
    EXPECT_FALSE(form->doneButton()->isEnabled());
    EXPECT_THAT(form->nameField().message().toStdString(), HasSubstr("cannot be a name"));
    form->nameField().setText("index.txt");
    EXPECT_TRUE(form->doneButton()->isEnabled());
    // An HTML template gives the name its extension and the file its text.
    const int html = static_cast<int>(form->templateNames().indexOf("HTML – HTML5 Page"));
    ASSERT_GT(html, 0) << form->templateNames().join(", ").toStdString();
    form->chooseTemplate(html);
    // The .txt typed earlier is replaced by .html.
    EXPECT_EQ(form->nameField().text(), "index.html");
    // Finishing writes the file and, because it is new, chooses it.
    form->finish();
    EXPECT_THAT(readFile(documents() / "index.html"), HasSubstr("<html"));
    ASSERT_EQ(chosen.count(), 1) << "a new file opens in the editor";
    EXPECT_EQ(chosen[0][0].toString().toStdString(), (documents() / "index.html").string());
    EXPECT_TRUE(names().contains("index.html"));

    EXPECT_TRUE(browser->createItem({true, "notes", std::nullopt}));
    EXPECT_TRUE(fs::is_directory(documents() / "notes"));
    // The new folder sorts first among the folders, ahead of site.
    EXPECT_EQ(names().first(2), QStringList({"notes", "site"}));

    // a.txt exists already, so the creation fails with an alert naming it and the old text is
    // kept.
    EXPECT_FALSE(browser->createItem({false, "a.txt", std::nullopt}));
    EXPECT_THAT(takeAlert(*browser).toStdString(), HasSubstr("a.txt"));
    EXPECT_EQ(readFile(documents() / "a.txt"), "alpha\n");
}

TEST_F(KRFileBrowserScreenTests, RenameAndDuplicateWithTheirFailures) {
    QSignalSpy changing(browser, &KRFileBrowserScreen::itemWillChange);
    // false renames; true, further down, duplicates and proposes a "Copy of" name.
    browser->showRenameForm(documents() / "a.txt", false);
    auto* form = browser->findChild<KRNameDialog*>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->nameField().text(), "a.txt");
    form->nameField().setText("b.txt");
    form->finish();
    EXPECT_FALSE(fs::exists(documents() / "a.txt"));
    EXPECT_EQ(readFile(documents() / "b.txt"), "alpha\n");
    EXPECT_EQ(changing.count(), 1) << "the open file is closed before it is renamed";
    EXPECT_EQ(names(), QStringList({"site", "b.txt", "c.txt"}));

    struct Case {
        const char* name;
        const char* newName;
        const char* shown;
    } cases[] = {
        {"taken", "c.txt", "Name Taken"},
        {"slash", "x/y.txt", "cannot be a name"},
        {"NUL", "x\0y", "cannot be a name"},
    };
    // Each bad name is refused with its alert, and both files and the list stay as they were.
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The NUL case passes its length, 3, since the literal would otherwise end at the NUL and
        // leave just x.
        const QString newName = QString::fromUtf8(entry.newName, entry.name == std::string("NUL") ? 3 : -1);
        EXPECT_FALSE(browser->renameItem(documents() / "b.txt", newName));
        EXPECT_THAT(takeAlert(*browser).toStdString(), HasSubstr(entry.shown));
        EXPECT_EQ(readFile(documents() / "b.txt"), "alpha\n");
        EXPECT_EQ(readFile(documents() / "c.txt"), "gamma\n");
        EXPECT_EQ(names(), QStringList({"site", "b.txt", "c.txt"}));
    }

    // Deletes the finished rename form now, so findChild below finds the duplicate form and not
    // the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    browser->showRenameForm(documents() / "site", true);
    form = browser->findChild<KRNameDialog*>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->nameField().text(), "Copy of site");
    form->finish();
    // The duplicate of a folder holds copies of its files, and the original stays.
    EXPECT_EQ(readFile(documents() / "Copy of site" / "index.html"), "<p>hi</p>\n");
    EXPECT_TRUE(fs::exists(documents() / "site" / "index.html"));
    // Copying onto a taken name is refused and leaves c.txt as it was.
    EXPECT_FALSE(browser->copyItem(documents() / "b.txt", "c.txt"));
    EXPECT_THAT(takeAlert(*browser).toStdString(), HasSubstr("Name Taken"));
    EXPECT_EQ(readFile(documents() / "c.txt"), "gamma\n");
}

TEST_F(KRFileBrowserScreenTests, MoveIntoAChosenFolderSkipsTheFolderItselfAndStopsAtAFailure) {
    // Through the row's menu and the folder chooser.
    browser->listView().selectionModel()->select(browser->model().index(0, 0), QItemSelectionModel::Select);
    browser->listView().selectionModel()->select(browser->model().index(1, 0), QItemSelectionModel::Select);
    EXPECT_EQ(browser->itemsForRow(1),
              KRFileBrowserScreen::Paths({documents() / "site", documents() / "a.txt"}));
    browser->showMoveForm(browser->itemsForRow(1));
    auto* chooser = browser->findChild<KRFolderChooserDialog*>();
    ASSERT_NE(chooser, nullptr);
    // site itself is the destination, so it must be skipped while a.txt moves into it.
    ASSERT_TRUE(chooser->chooseFolder(documents() / "site"));
    chooser->finish();
    // QTRY_VERIFY polls until a.txt appears in site.
    QTRY_VERIFY(fs::exists(documents() / "site" / "a.txt"));
    EXPECT_TRUE(fs::is_directory(documents() / "site" / "css")) << "the folder is not moved into itself";
    EXPECT_EQ(names(), QStringList({"site", "c.txt"}));
    // Skipping the folder raises no alert.
    EXPECT_TRUE(takeAlert(*browser).isEmpty());

    // A name taken in the destination stops the move there and leaves both.
    writeFile(documents() / "d.txt", "delta\n");
    writeFile(documents() / "site" / "c.txt", "other gamma\n");
    // c.txt comes first and meets site/c.txt, so the move stops before d.txt.
    EXPECT_FALSE(browser->moveItems({documents() / "c.txt", documents() / "d.txt"}, documents() / "site"));
    EXPECT_THAT(takeAlert(*browser).toStdString(), HasSubstr("Move Failed"));
    EXPECT_EQ(readFile(documents() / "c.txt"), "gamma\n");
    EXPECT_EQ(readFile(documents() / "site" / "c.txt"), "other gamma\n");
    EXPECT_TRUE(fs::exists(documents() / "d.txt")) << "the items after the failure stay";
}

TEST_F(KRFileBrowserScreenTests, DeleteAsksFirstAndAReadOnlyFolderSaysWhy) {
    QMenu* menu = nullptr;
    // Row 1 is a.txt; the menu and its delete action are found by object name.
    browser->showActions(1, browser->mapToGlobal(QPoint(10, 10)));
    menu = browser->findChild<QMenu*>("fileActions");
    ASSERT_NE(menu, nullptr);
    QAction* remove = menu->findChild<QAction*>("file.delete");
    ASSERT_NE(remove, nullptr);
    // Triggering delete only asks; the menu is closed by hand, as a click on the action would
    // close it.
    remove->trigger();
    menu->close();
    EXPECT_TRUE(fs::exists(documents() / "a.txt")) << "nothing goes before the answer";
    answerYes();
    EXPECT_FALSE(fs::exists(documents() / "a.txt"));
    EXPECT_EQ(names(), QStringList({"site", "c.txt"}));

    const fs::path locked = documents() / "locked";
    writeFile(locked / "kept.txt", "kept\n");
    // Read and enter, but no write, for everyone, so entries in locked can be neither removed nor
    // added.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    KRFileBrowserScreen inner(locked);
    bool deleted = true;
    {
        // The delete runs as an ordinary user inside this scope, because the superuser is not held
        // back by these permissions; with no such user to act as, the test is skipped.
        KRAsOrdinaryUser user;
        if (!user.ordinary()) GTEST_SKIP() << "no ordinary user to act as";
        deleted = inner.deleteItems({locked / "kept.txt"});
    }
    EXPECT_FALSE(deleted);
    EXPECT_THAT(takeAlert(inner).toStdString(), HasSubstr("not allowed"));
    EXPECT_EQ(readFile(locked / "kept.txt"), "kept\n");
    // The list still shows the kept file.
    EXPECT_EQ(rowNames(inner.model()), QStringList({"kept.txt"}));
}

// An archive whose second entry climbs out of its folder.
void makeHostileArchive(const fs::path& path) {
    // A new archive is created, not appended to.
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(archive);
    // Both entries get the same five bytes, and the second name climbs two folders up.
    for (const char* name : {"fine.txt", "../../escaped.txt"}) {
        zip_fileinfo information{};
        ASSERT_EQ(zipOpenNewFileInZip64(archive, name, &information, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(archive, "evil\n", 5), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
    }
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
}

TEST_F(KRFileBrowserScreenTests, ZipThenUnzipAndAHostileArchiveWritesNothing) {
    QSignalSpy finished(browser, &KRFileBrowserScreen::operationFinished);
    // Zipping reports its end through operationFinished, whose first argument is success; each
    // step waits up to 20 seconds.
    browser->zipItems({documents() / "site"});
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.last()[0].toBool());
    EXPECT_TRUE(names().contains("site.zip"));
    EXPECT_EQ(browser->listView().currentIndex().data().toString(), "site.zip") << "the new archive is shown";

    // Tapping the archive asks, and "Ja" unpacks it beside the folder of the same name.
    tapRow(*browser, static_cast<int>(names().indexOf("site.zip")));
    // A site folder already exists, so the archive unpacks into site 2.
    answerYes();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.last()[0].toBool());
    EXPECT_EQ(readFile(documents() / "site 2" / "site" / "index.html"), "<p>hi</p>\n");

    makeHostileArchive(documents() / "hostile.zip");
    // Lists the new archive at once, so names() can find its row.
    browser->refreshFileListSynchronously();
    tapRow(*browser, static_cast<int>(names().indexOf("hostile.zip")));
    answerYes();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(finished.last()[0].toBool());
    EXPECT_THAT(takeAlert(*browser).toStdString(), HasSubstr("outside its folder"));
    // Nothing lands in the temporary root, in the documents folder, or in a hostile folder; the
    // harmless first entry is not kept either.
    EXPECT_FALSE(fs::exists(root / "escaped.txt"));
    EXPECT_FALSE(fs::exists(documents() / "escaped.txt"));
    EXPECT_FALSE(fs::exists(documents() / "hostile"));
}

TEST_F(KRFileBrowserScreenTests, PicturesOfARealisticFolder) {
    // Runs only when a folder for pictures is given in the environment.
    if (!std::getenv("QUILLOMAT_SCREENSHOT_DIR"))
        GTEST_SKIP() << "pictures are made by scripts/screenshots.sh";
    for (const char* folder : {"#Quillomat", "Notes", "Projects", "Website"})
        fs::create_directories(documents() / folder);
    writeFile(documents() / "GettingStarted.quillomat", "Welcome to Quillomat.\n");
    writeFile(documents() / "README.md", std::string(2400, 'r'));
    writeFile(documents() / "index.html", std::string(18300, 'h'));
    writeFile(documents() / "style.css", std::string(3100, 's'));
    writeFile(documents() / "app.js", std::string(51200, 'j'));
    writeFile(documents() / "build.py", std::string(880, 'p'));
    // The length is given as 16, so the zero bytes inside the literal are kept.
    writeFile(documents() / "photo.png",
              std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(2000, '\0'));
    writeFile(documents() / "a very long file name that does not fit on one phone row at all.txt", "x\n");
    fs::remove(documents() / "a.txt");
    fs::remove(documents() / "c.txt");
    fs::remove_all(documents() / "site");
    writeFile(documents() / "Website" / "index.html", std::string(5200, 'w'));
    browser->zipItems({documents() / "Website"});
    QSignalSpy finished(browser, &KRFileBrowserScreen::operationFinished);
    ASSERT_TRUE(finished.wait(20000));
    // Dates a day apart, so the pictures stay the same from run to run.
    int day = 0;
    // Each entry's time is a fixed start plus one more day per entry, at nine in the morning, in
    // the order the folder is listed.
    for (const auto& entry : fs::directory_iterator(documents()))
        fs::last_write_time(entry.path(), fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(
                                              std::chrono::sys_days(std::chrono::year(2026) / 3 / 1) +
                                              std::chrono::days(day++) + std::chrono::hours(9))));
    // Listed again so the new times show, with no selection and scrolled to the top.
    browser->refreshFileListSynchronously();
    browser->listView().clearSelection();
    browser->listView().setCurrentIndex({});
    browser->listView().scrollToTop();
    stack.resize(kPhoneSize);
    saveScreenPicture(stack, "filebrowser-phone");
    stack.resize(kTabletSize);
    saveScreenPicture(stack, "filebrowser-tablet");
    stack.resize(kPhoneSize);
    browser->showNewItemForm();
    auto* form = browser->findChild<KRNewFileDialog*>();
    ASSERT_NE(form, nullptr);
    // A name with a slash, so the picture shows the form's message.
    form->nameField().setText("notes/today");
    QCoreApplication::processEvents();
    saveScreenPicture(*form, "filebrowser-newfile-phone");
    // Closed without making anything.
    form->reject();
}

} // namespace
} // namespace kr::test
