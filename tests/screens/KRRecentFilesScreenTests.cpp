// The recent files screen over a real settings store and real files: order, what is left out, choosing,
// removing a row and clearing.
#include "KRFileScreensTestSupport.h"
#include "KRScreenPictures.h"

#include "files/RecentFilesList.h"
#include "foundation/KRSettingsStore.h"
#include "screens/KRFileListModel.h"
#include "screens/KRFileListView.h"
#include "screens/KRNavigationStack.h"
#include "screens/KRRecentFilesScreen.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kr::test {
namespace {

// Each test gets its own settings file under the fixture's root and five stored recent paths:
// three files that exist, a folder, and gone.txt, which is never written. The screen is expected
// to show only the three files.
class KRRecentFilesScreenTests : public KRFileScreensTest {
protected:
    std::unique_ptr<KRSettingsStore> settings;

    void SetUp() override {
        KRFileScreensTest::SetUp();
        settings = std::make_unique<KRSettingsStore>(root / "settings.json");
        writeFile(documents() / "notes.txt", "n\n");
        writeFile(documents() / "web" / "css" / "main.css", "body {}\n");
        writeFile(documents() / "photo.png",
                  std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, '\0'));
        // A stored path that names a folder is one of the two entries the screen leaves out;
        // gone.txt, never written, is the other.
        fs::create_directories(documents() / "now a folder");
        // Added oldest first, so the list reads the other way round.
        for (const char* path : {"now a folder", "gone.txt", "photo.png", "notes.txt", "web/css/main.css"})
            RecentFilesList::addRecentFilePath(path, settings.get());
    }
};

TEST_F(KRRecentFilesScreenTests, ShowsTheExistingFilesMostRecentFirstWithTheirFolders) {
    KRNavigationStack stack;
    stack.resize(kPhoneSize);
    auto* editor = new QWidget;
    editor->setWindowTitle("main.css");
    stack.push(editor);
    auto* screen = new KRRecentFilesScreen(settings.get());
    stack.push(screen);
    stack.show();
    const KRFileListModel& model = screen->model();
    // The paths were added in the order folder, gone.txt, photo.png, notes.txt, main.css. Newest
    // first, without the two left out, that gives main.css, notes.txt, photo.png.
    EXPECT_EQ(rowNames(model), QStringList({"main.css", "notes.txt", "photo.png"}));
    EXPECT_EQ(model.index(0, 0).data(KRFileListModel::SubtitleRole).toString(), "web/css/");
    EXPECT_EQ(model.index(1, 0).data(KRFileListModel::SubtitleRole).toString(), "/");
    EXPECT_TRUE(model.index(2, 0).data(KRFileListModel::DimmedRole).toBool()) << "binary files are grey";
    // Five paths were stored and three rows are shown, so the count proves the left-out entries
    // were not pruned.
    EXPECT_EQ(RecentFilesList::recentFilePaths(settings.get())->size(), 5u)
        << "what is not shown stays stored";
    saveScreenPicture(stack, "recentfiles-phone");
    stack.resize(kTabletSize);
    saveScreenPicture(stack, "recentfiles-tablet");

    // A tap goes back to the editor and opens the file.
    QSignalSpy chosen(screen, &KRRecentFilesScreen::fileChosen);
    KRFileListView& view = screen->listView();
    // Clicks the centre of row 1, which is notes.txt. fileChosen carries the absolute path under
    // Documents, not the stored relative one.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(1, 0)).center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString().toStdString(), (documents() / "notes.txt").string());
    EXPECT_EQ(stack.topScreen(), editor);
}

TEST_F(KRRecentFilesScreenTests, RemovingARowKeepsTheFileAndClearingEmptiesTheStore) {
    KRRecentFilesScreen screen(settings.get());
    // Row 1 is notes.txt. Removing it takes one path out of the store, five to four, and leaves
    // the file itself on disk.
    screen.removeRow(1);
    EXPECT_EQ(rowNames(screen.model()), QStringList({"main.css", "photo.png"}));
    EXPECT_TRUE(fs::exists(documents() / "notes.txt"));
    EXPECT_EQ(RecentFilesList::recentFilePaths(settings.get())->size(), 4u);

    // Files opened while the screen was hidden show when it shows again.
    RecentFilesList::addRecentFilePath("notes.txt", settings.get());
    // The re-added path was stored while the screen was not shown. The test expects showing the
    // screen to read the store again and put notes.txt first.
    screen.show();
    EXPECT_EQ(rowNames(screen.model()).first(), "notes.txt");

    screen.clear();
    EXPECT_EQ(screen.model().rowCount(), 0);
    // Clearing removes the store's recent files key altogether rather than storing an empty list.
    EXPECT_FALSE(settings->objectForKey(RecentFilesList::kKey).has_value());
}

} // namespace
} // namespace kr::test
