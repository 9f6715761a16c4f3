// The recent-files list in a real settings file: most recent first, no doubles, no empty entries, at most
// 30; missing files and folders are not shown but stay stored.

#include "KRFilesTestSupport.h"

#include "files/RecentFilesList.h"
#include "foundation/KRSettingsStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kr::test {
namespace {

using Paths = std::vector<std::string>;

// Each test gets a settings store on settings.json in the test's temporary folder. The store is
// made in SetUp, after the base fixture's SetUp has run, because its path lies under that folder.
class RecentFilesListTest : public KRTemporaryFolderTest {
protected:
    std::unique_ptr<KRSettingsStore> settings;
    void SetUp() override {
        KRTemporaryFolderTest::SetUp();
        settings = std::make_unique<KRSettingsStore>(folder / "settings.json");
    }
    // An absent list (nullopt) turns into the single entry "(absent)". That way absence compares
    // as an ordinary vector and stays distinct from an empty list.
    Paths stored() { return RecentFilesList::recentFilePaths(settings.get()).value_or(Paths{"(absent)"}); }
    void add(std::string_view path) { RecentFilesList::addRecentFilePath(path, settings.get()); }
    // What a second run of the program reads from the file.
    Paths reread() {
        // A second store opened on the same file sees only what the first one wrote to disk. So
        // comparing it with stored() shows that each change was saved, not just held in memory.
        KRSettingsStore again(folder / "settings.json");
        return RecentFilesList::recentFilePaths(&again).value_or(Paths{"(absent)"});
    }
};

TEST_F(RecentFilesListTest, AddingMovesAPathToTheFrontAndNeverStoresItTwice) {
    EXPECT_EQ(stored(), Paths{"(absent)"});
    add("a.txt");
    add("web/css/main.css");
    add("b.txt");
    add("a.txt");
    add("");
    // Trace of the adds above: a, web, b, then a again moves to the front and is not stored twice.
    // The empty path is ignored, which leaves a, b, web.
    EXPECT_EQ(stored(), (Paths{"a.txt", "b.txt", "web/css/main.css"}));
    add("A.txt"); // paths compare with case
    EXPECT_EQ(stored(), (Paths{"A.txt", "a.txt", "b.txt", "web/css/main.css"}));
    EXPECT_EQ(reread(), stored());
}

TEST_F(RecentFilesListTest, TheThirtyFirstPathPushesOutTheOldest) {
    // Thirty-one adds into a list of 30: file1, the oldest, drops off the end. The newest comes
    // first, so file31 leads and file2 is last.
    for (int i = 1; i <= 31; ++i)
        add("file" + std::to_string(i) + ".txt");
    const Paths paths = stored();
    ASSERT_EQ(paths.size(), 30u);
    EXPECT_EQ(paths.front(), "file31.txt");
    EXPECT_EQ(paths.back(), "file2.txt");
    add("file20.txt"); // already listed: moves, nothing drops out
    EXPECT_EQ(stored().size(), 30u);
    EXPECT_EQ(stored().back(), "file2.txt");
}

TEST_F(RecentFilesListTest, AListWrittenByHandIsMadeWholeAgainByTheNextAdd) {
    // A list as it might be edited by hand: an empty string, a number, x.txt twice and 40 more
    // entries, 44 in all. After the next add, the empty string, the number and the duplicate are
    // gone. That leaves new.txt, x.txt and old0 through old27, which is 30 entries.
    KRValue::Array array = {KRValue(""), KRValue(7), KRValue("x.txt"), KRValue("x.txt")};
    for (int i = 0; i < 40; ++i)
        array.emplace_back("old" + std::to_string(i));
    ASSERT_TRUE(settings->setObject(KRValue(array), "RecentFiles"));
    add("new.txt");
    const Paths paths = stored();
    ASSERT_EQ(paths.size(), 30u);
    EXPECT_EQ((Paths{paths[0], paths[1], paths[2]}), (Paths{"new.txt", "x.txt", "old0"}));
    // Not a list at all: counts as absent and is replaced.
    ASSERT_TRUE(settings->setObject(KRValue("garbage"), "RecentFiles"));
    EXPECT_EQ(stored(), Paths{"(absent)"});
    add("a.txt");
    EXPECT_EQ(stored(), Paths{"a.txt"});
}

TEST_F(RecentFilesListTest, RemovingTakesEveryOccurrenceAndClearingRemovesTheKey) {
    RecentFilesList::removeRecentFilePath("a.txt", settings.get());
    EXPECT_FALSE(settings->objectForKey("RecentFiles")) << "nothing is stored when the key is absent";
    add("a.txt");
    add("b.txt");
    RecentFilesList::removeRecentFilePath("a.txt", settings.get());
    // Removing the empty path changes nothing and leaves b.txt in place.
    RecentFilesList::removeRecentFilePath("", settings.get());
    EXPECT_EQ(stored(), Paths{"b.txt"});
    RecentFilesList::clear(settings.get());
    EXPECT_FALSE(settings->objectForKey("RecentFiles"));
    // Clearing deletes the key itself, so a fresh read finds it absent rather than empty.
    EXPECT_EQ(reread(), Paths{"(absent)"});
    RecentFilesList::clear(settings.get()); // clearing an empty list does nothing
    EXPECT_EQ(stored(), Paths{"(absent)"});
}

TEST_F(RecentFilesListTest, TheScreenShowsExistingFilesOnlyAndLeavesTheStoreAlone) {
    // The stored list ends up as pipe, a.txt, web/css/main.css, deleted.txt, now a folder,
    // ../outside.txt. On screen, the FIFO, the deleted file and the path that is now a folder are
    // left out.
    writeBytes(documents() / "a.txt", "a");
    writeBytes(documents() / "web" / "css" / "main.css", "c");
    writeBytes(documents() / "deleted.txt", "d");
    fs::create_directories(documents() / "now a folder");
    writeBytes(folder / "outside.txt", "o"); // handed over from outside the documents folder
    for (const char* path : {"../outside.txt", "now a folder", "deleted.txt", "web/css/main.css", "a.txt"})
        add(path);
    fs::remove(documents() / "deleted.txt");
    ASSERT_EQ(::mkfifo((documents() / "pipe").c_str(), 0600), 0);
    add("pipe");

    std::vector<std::string> shown;
    for (const auto& file : RecentFilesList::recentFiles(documents(), settings.get())) {
        const std::string relative = file->pathRelativeToDocumentDirectory();
        // The subtitle is the folder part of the relative path with a trailing slash, and "/" for
        // the top level. For example, web/css/main.css gives web/css/ and ../outside.txt gives
        // ../.
        shown.push_back(relative + " " + RecentFilesList::subtitleForRelativePath(relative));
    }
    EXPECT_EQ(shown, (Paths{"a.txt /", "web/css/main.css web/css/", "../outside.txt ../"}));
    EXPECT_EQ(stored().size(), 6u) << "entries that do not show stay stored";
}

} // namespace
} // namespace kr::test
