// The file browser's operations on real files: each works, and each failure (a bad name, a taken name, a
// read-only folder, a full disk, a named pipe, a move across file systems that cannot finish) leaves source
// and target as they were and says why in the user's words.

#include "KRChildProcess.h"
#include "KRFilesTestSupport.h"

#include "files/KRFileCopy.h"
#include "files/KRFileCreation.h"
#include "files/KRFileDeletion.h"
#include "files/KRFileMove.h"
#include "files/KRFileNameRule.h"
#include "files/KRFileOperationError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace kr::test {
namespace {

using ::testing::HasSubstr;

// Everything below a folder, as "name" for files (with their bytes), "name/" for folders and "name ->
// target" for links, in name order: two listings are equal exactly when nothing changed.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> result;
    std::error_code code;
    // symlink_status does not follow links, so only a root that is truly absent lists as the
    // single entry "(missing)".
    if (!fs::exists(fs::symlink_status(root, code))) return {"(missing)"};
    // An error ends the walk instead of throwing, and the iterator does not descend through links
    // to folders.
    for (auto it = fs::recursive_directory_iterator(root, code); !code && it != fs::end(it);
         it.increment(code)) {
        const fs::path relative = it->path().lexically_relative(root);
        // The link test comes first, because is_directory and is_regular_file follow links. A link
        // is listed by its target text.
        if (it->is_symlink()) {
            result.push_back(relative.string() + " -> " + fs::read_symlink(it->path()).string());
        } else if (it->is_directory()) {
            result.push_back(relative.string() + "/");
        } else if (it->is_regular_file()) {
            // Files carry their bytes, so changed content shows as a difference, e.g. "c.txt=a".
            result.push_back(relative.string() + "=" + readBytes(it->path()));
        } else {
            // Pipes and other special files are named but never read.
            result.push_back(relative.string() + " (special)");
        }
    }
    // Sorting makes the listing independent of directory order.
    std::sort(result.begin(), result.end());
    return result;
}

class KRFileOperationsTest : public KRTemporaryFolderTest {
protected:
    fs::path docs;
    std::vector<fs::path> lockedFolders;

    void SetUp() override {
        KRTemporaryFolderTest::SetUp();
        // docs is the documents() folder, made here if it is not there yet.
        docs = documents();
        fs::create_directories(docs);
        // "nobody" must reach the folders to be refused by their permissions rather than by the way there.
        fs::permissions(folder, fs::perms(0755));
        fs::permissions(docs, fs::perms(0755));
    }
    void TearDown() override {
        // Locked folders are made writable again so the base teardown can change them.
        for (const fs::path& locked : lockedFolders)
            fs::permissions(locked, fs::perms(0755));
        KRTemporaryFolderTest::TearDown();
    }
    // A folder the user may not change: read-only for its owner, and owned by root when the tests run as
    // root (the work then runs as "nobody").
    void lock(const fs::path& path) {
        // 0555: readable and searchable, not writable.
        fs::permissions(path, fs::perms(0555));
        lockedFolders.push_back(path);
    }
    static KRChildOutcome asOrdinaryUser(const std::function<bool(KRError*)>& work) {
        // The work runs in a child process as an ordinary user. Its result and error come back in
        // the outcome.
        return KRRunInChild({.asOrdinaryUser = true}, work);
    }
    static KRChildOutcome withFullDisk(const std::function<bool(KRError*)>& work) {
        // The child may write no file beyond 16384 bytes, so the 64 KiB writes below fail there.
        return KRRunInChild({.fileSize = 16384}, work);
    }
    // No hidden staging folder or partial copy is left in folder.
    static std::vector<std::string> leftovers(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Only names starting with "._" are counted as such left-overs.
            if (entry.path().filename().string().starts_with("._")) names.push_back(entry.path().filename());
        }
        return names;
    }
};

TEST(KRFileNameRuleTest, NamesThatWouldLeaveTheFolderOrBreakTheRuleAreRefusedWithAMessage) {
    // Leading dots, blanks, repeated dots and non-ASCII names are allowed.
    for (const char* good : {"a.txt", ".hidden", "…", "name with blanks", "a..b", "#Quillomat"})
        EXPECT_TRUE(KRIsValidFileName(good)) << good;
    // The NUL name gets an explicit length of 3, since a C string would end at the NUL and test
    // only "a".
    const std::string bad[] = {"",    ".",   "..",  "a/b", "/", std::string("a\0b", 3), "a\\b", "a:b",
                               "a?b", "a*b", "a|b", "<a",  "a>"};
    for (const std::string& name : bad) {
        KRError error;
        // Every refusal has the same code and a message saying the text cannot be a name.
        EXPECT_FALSE(KRCheckFileName(name, &error)) << name;
        EXPECT_EQ(error.code, KRFileOperationInvalidName);
        EXPECT_THAT(error.description, HasSubstr("cannot be a name")) << name;
    }
}

TEST_F(KRFileOperationsTest, CreatingMakesANewFileOrFolderAndNeverReplacesOne) {
    KRError error;
    // KRCreateFile writes the given contents and returns the new path. KRCreateFolder also makes a
    // missing parent.
    const auto file = KRCreateFile(docs, "notes.txt", "\xEF\xBB\xBF", &error);
    ASSERT_TRUE(file) << error.description;
    EXPECT_EQ(readBytes(*file), "\xEF\xBB\xBF");
    const auto made = KRCreateFolder(docs / "missing parent", "site", &error);
    ASSERT_TRUE(made) << error.description;
    EXPECT_TRUE(fs::is_directory(docs / "missing parent" / "site"));

    writeBytes(docs / "taken.txt", "mine");
    fs::create_directories(docs / "taken");
    // The listing before the refused creations must match the one afterwards.
    const std::vector<std::string> before = tree(docs);
    // A name already used by a file or a folder is refused for both kinds, and the folder case
    // reports EEXIST.
    EXPECT_FALSE(KRCreateFile(docs, "taken.txt", "new", &error));
    EXPECT_EQ(error.description, "There is already an item named “taken.txt” here.");
    EXPECT_FALSE(KRCreateFile(docs, "taken", "", &error));
    EXPECT_FALSE(KRCreateFolder(docs, "taken.txt", &error));
    EXPECT_EQ(error.code, EEXIST);
    // A name leading out of docs is refused as invalid, and nothing appears in the parent.
    EXPECT_FALSE(KRCreateFile(docs, "../escape.txt", "", &error));
    EXPECT_EQ(error.code, KRFileOperationInvalidName);
    EXPECT_FALSE(KRCreateFolder(docs, std::string("a\0b", 3), &error));
    EXPECT_EQ(error.code, KRFileOperationInvalidName);
    EXPECT_EQ(tree(docs), before);
    EXPECT_FALSE(fs::exists(folder / "escape.txt"));
}

TEST_F(KRFileOperationsTest, CreatingInAReadOnlyFolderOrOnAFullDiskLeavesNothing) {
    const fs::path locked = docs / "locked";
    fs::create_directories(locked);
    lock(locked);
    // In the locked folder the child can create neither a file nor a folder. The file error names
    // the item in the user's words, and the folder error keeps EACCES.
    KRChildOutcome outcome =
        asOrdinaryUser([&](KRError* error) { return KRCreateFile(locked, "a.txt", "", error).has_value(); });
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.description, "Quillomat is not allowed to change “a.txt” or the folder it is in.");
    outcome =
        asOrdinaryUser([&](KRError* error) { return KRCreateFolder(locked, "sub", error).has_value(); });
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.code, EACCES);
    EXPECT_TRUE(fs::is_empty(locked));

    // 64 KiB is four times the 16384-byte limit.
    const std::string large(64 * 1024, 'x');
    outcome =
        withFullDisk([&](KRError* error) { return KRCreateFile(docs, "big.txt", large, error).has_value(); });
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_THAT(outcome.description, HasSubstr("“big.txt”"));
    // The failed create leaves no partial file.
    EXPECT_FALSE(fs::exists(docs / "big.txt"));
}

TEST_F(KRFileOperationsTest, RenamingStaysInTheFolderAndKeepsBothItemsWhenTheNameIsTaken) {
    writeBytes(docs / "a.txt", "a");
    writeBytes(docs / "b.txt", "b");
    KRError error;
    ASSERT_TRUE(KRRenameItem(docs / "a.txt", "c.txt", &error)) << error.description;
    EXPECT_EQ(tree(docs), (std::vector<std::string>{"b.txt=b", "c.txt=a"}));
    // Renaming to the current name succeeds and changes nothing.
    EXPECT_TRUE(KRRenameItem(docs / "c.txt", "c.txt", &error)); // the same name: nothing to do

    // A taken name, a leading-out or slashed name, the empty name and one with a NUL are each
    // refused with a message.
    for (const std::string& name :
         std::vector<std::string>{"b.txt", "../c.txt", "sub/c.txt", "", std::string("x\0y", 3)}) {
        EXPECT_FALSE(KRRenameItem(docs / "c.txt", name, &error)) << name;
        EXPECT_FALSE(error.description.empty());
    }
    EXPECT_EQ(tree(docs), (std::vector<std::string>{"b.txt=b", "c.txt=a"}));
    EXPECT_FALSE(fs::exists(folder / "c.txt"));

    EXPECT_FALSE(KRRenameItem(docs / "gone.txt", "new.txt", &error));
    EXPECT_EQ(error.description, "“gone.txt” no longer exists.");

    // Renaming needs a writable folder, so the locked docs refuses it with EACCES.
    lock(docs);
    const KRChildOutcome outcome =
        asOrdinaryUser([&](KRError* failure) { return KRRenameItem(docs / "c.txt", "d.txt", failure); });
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.code, EACCES);
    EXPECT_EQ(tree(docs), (std::vector<std::string>{"b.txt=b", "c.txt=a"}));
}

TEST_F(KRFileOperationsTest, CopyingDuplicatesFilesFoldersAndLinksWithTheirModes) {
    writeBytes(docs / "site" / "index.html", "<p>");
    writeBytes(docs / "site" / "css" / "main.css", "p {}");
    fs::create_directories(docs / "site" / "empty");
    // A relative link inside the copied folder, which tree lists by its target text.
    fs::create_symlink("css/main.css", docs / "site" / "style.css");
    fs::permissions(docs / "site" / "index.html", fs::perms(0750));
    KRError error;
    ASSERT_TRUE(KRCopyItem(docs / "site", docs / "Copy of site", &error)) << error.description;
    // Equal listings mean the same names, link targets and bytes. The copy also keeps mode 0750.
    EXPECT_EQ(tree(docs / "Copy of site"), tree(docs / "site"));
    EXPECT_TRUE(KRItemsAreEqual(docs / "Copy of site", docs / "site"));
    EXPECT_EQ(fs::status(docs / "Copy of site" / "index.html").permissions(), fs::perms(0750));
    // A single file copies the same way.
    ASSERT_TRUE(KRCopyItem(docs / "site" / "index.html", docs / "index copy.html", &error));
    EXPECT_EQ(readBytes(docs / "index copy.html"), "<p>");
    EXPECT_TRUE(leftovers(docs).empty());
}

TEST_F(KRFileOperationsTest, AFailedCopyLeavesNoPartOfItAndTheSourceAsItWas) {
    writeBytes(docs / "site" / "a.txt", "a");
    writeBytes(docs / "site" / "big.bin", std::string(64 * 1024, 'b'));
    writeBytes(docs / "taken", "mine");
    const std::vector<std::string> before = tree(docs);
    KRError error;

    // Each refusal below leaves docs as the before listing.
    EXPECT_FALSE(KRCopyItem(docs / "site", docs / "taken", &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_FALSE(KRCopyItem(docs / "site", docs / "site" / "inner", &error));
    EXPECT_EQ(error.description, "“site” cannot be put inside itself.");
    EXPECT_FALSE(KRCopyItem(docs / "missing", docs / "other", &error));
    EXPECT_EQ(error.code, ENOENT);

    // big.bin is 64 KiB, over the 16384-byte limit, so the copy fails with EFBIG naming that file,
    // and no part of the copy remains.
    const KRChildOutcome outcome =
        withFullDisk([&](KRError* failure) { return KRCopyItem(docs / "site", docs / "copy", failure); });
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.code, EFBIG);
    EXPECT_THAT(outcome.description, HasSubstr("“big.bin”"));
    EXPECT_EQ(tree(docs), before);

    // A named pipe inside: refused with its name, never read (reading it would wait for ever).
    ASSERT_EQ(::mkfifo((docs / "site" / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(KRCopyItem(docs / "site", docs / "copy", &error));
    EXPECT_EQ(error.code, KRFileOperationNotRegularFile);
    EXPECT_THAT(error.description, HasSubstr("“pipe” is not an ordinary file"));
    // Neither the copy nor a staging item remains after the refusal.
    EXPECT_FALSE(fs::exists(docs / "copy"));
    EXPECT_TRUE(leftovers(docs).empty());
}

TEST_F(KRFileOperationsTest, MovingRenamesWithinAFileSystemAndRefusesTakenNamesAndItself) {
    writeBytes(docs / "a.txt", "a");
    writeBytes(docs / "site" / "index.html", "i");
    writeBytes(docs / "dest" / "a.txt", "other");
    KRError error;
    // A move onto a taken name, or into the moved folder itself, is refused and changes nothing.
    EXPECT_FALSE(KRMoveItem(docs / "a.txt", docs / "dest" / "a.txt", &error));
    EXPECT_EQ(error.description, "There is already an item named “a.txt” here.");
    EXPECT_FALSE(KRMoveItem(docs / "site", docs / "site" / "site", &error));
    EXPECT_EQ(error.code, KRFileOperationIntoItself);
    EXPECT_EQ(tree(docs), (std::vector<std::string>{"a.txt=a", "dest/", "dest/a.txt=other", "site/",
                                                    "site/index.html=i"}));
    // Within one file system the folder moves whole with its contents.
    ASSERT_TRUE(KRMoveItem(docs / "site", docs / "dest" / "site", &error)) << error.description;
    EXPECT_EQ(tree(docs), (std::vector<std::string>{"a.txt=a", "dest/", "dest/a.txt=other", "dest/site/",
                                                    "dest/site/index.html=i"}));
}

TEST_F(KRFileOperationsTest, AMoveByCopyingCopiesChecksThenDeletes) {
    writeBytes(docs / "site" / "index.html", "i");
    writeBytes(docs / "site" / "css" / "main.css", "c");
    fs::create_symlink("index.html", docs / "site" / "home.html");
    const std::vector<std::string> source = tree(docs / "site");
    fs::create_directories(docs / "dest");
    KRError error;
    // The copy route is taken although both paths share a file system. Afterwards the source is
    // gone and the target lists exactly as the source did.
    ASSERT_TRUE(KRMoveItemByCopying(docs / "site", docs / "dest" / "site", &error)) << error.description;
    EXPECT_FALSE(fs::exists(docs / "site"));
    EXPECT_EQ(tree(docs / "dest" / "site"), source);
    EXPECT_TRUE(leftovers(docs / "dest").empty());
}

TEST_F(KRFileOperationsTest, AMoveByCopyingThatCannotFinishLeavesBothAsTheyWere) {
    writeBytes(docs / "locked" / "a.txt", "a");
    writeBytes(docs / "big" / "big.bin", std::string(64 * 1024, 'b'));
    fs::create_directories(docs / "dest");
    // dest is writable by everyone, so the locked source folder is the child's only obstacle.
    fs::permissions(docs / "dest", fs::perms(0777));
    lock(docs / "locked");
    const std::vector<std::string> before = tree(docs);

    // The original cannot be deleted: nothing is copied.
    KRChildOutcome outcome = asOrdinaryUser([&](KRError* error) {
        return KRMoveItemByCopying(docs / "locked" / "a.txt", docs / "dest" / "a.txt", error);
    });
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.code, EACCES);
    EXPECT_EQ(tree(docs), before);

    // The disk fills while copying: the original stays, no part of the copy does.
    outcome = withFullDisk(
        [&](KRError* error) { return KRMoveItemByCopying(docs / "big", docs / "dest" / "big", error); });
    // The 64 KiB file cannot be copied under the size limit. big stays, and no partial copy or
    // staging item remains in dest.
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_THAT(outcome.description, HasSubstr("“big.bin”"));
    EXPECT_EQ(tree(docs), before);
    EXPECT_TRUE(leftovers(docs / "dest").empty());
}

TEST_F(KRFileOperationsTest, AMoveToAnotherFileSystemCopiesChecksThenDeletes) {
    // Shared memory is a file system of its own on most machines; where it is not, this case is skipped.
    const fs::path other = "/dev/shm";
    struct stat here {
    }, there{};
    // Skips unless /dev/shm is on another device than docs and is writable.
    if (::stat(docs.c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev || ::access(other.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "no second writable file system at " << other;
    }
    std::string pattern = (other / "quillomat-move-XXXXXX").string();
    // mkdtemp fills in XXXXXX in place, so pattern then names the new folder.
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path target = fs::path(pattern) / "site";
    writeBytes(docs / "site" / "a.txt", "a");
    writeBytes(docs / "site" / "sub" / "b.txt", "b");
    const std::vector<std::string> source = tree(docs / "site");
    KRError error;
    // The plain KRMoveItem is called; crossing file systems is left to it.
    const bool moved = KRMoveItem(docs / "site", target, &error);
    // The listing is taken and the temporary folder removed before the assertion, so a failed move
    // still cleans up.
    const std::vector<std::string> arrived = tree(target);
    fs::remove_all(pattern);
    ASSERT_TRUE(moved) << error.description;
    EXPECT_EQ(arrived, source);
    EXPECT_FALSE(fs::exists(docs / "site"));
}

TEST_F(KRFileOperationsTest, DeletingRemovesWholeItemsOrNothing) {
    writeBytes(docs / "a.txt", "a");
    writeBytes(docs / "site" / "css" / "main.css", "c");
    writeBytes(docs / "outside.txt", "kept");
    // An absolute link from inside site to a file outside it.
    fs::create_symlink(docs / "outside.txt", docs / "site" / "link");
    KRError error;
    ASSERT_TRUE(KRDeleteItem(docs / "a.txt", &error)) << error.description;
    ASSERT_TRUE(KRDeleteItem(docs / "site", &error)) << error.description;
    EXPECT_EQ(tree(docs), std::vector<std::string>{"outside.txt=kept"}); // the link went, not its target
    // Deleting again reports the item as gone.
    EXPECT_FALSE(KRDeleteItem(docs / "a.txt", &error));
    EXPECT_EQ(error.description, "“a.txt” no longer exists.");

    // One folder inside cannot be emptied: nothing at all is deleted.
    writeBytes(docs / "project" / "a.txt", "a");
    writeBytes(docs / "project" / "locked" / "b.txt", "b");
    // Everything but the one folder may be changed by the deleting user.
    fs::permissions(docs, fs::perms(0777));
    fs::permissions(docs / "project", fs::perms(0777));
    lock(docs / "project" / "locked");
    const std::vector<std::string> before = tree(docs);
    // b.txt cannot be removed from locked, and the unchanged listing shows that a.txt in project
    // was kept as well.
    const KRChildOutcome outcome =
        asOrdinaryUser([&](KRError* failure) { return KRDeleteItem(docs / "project", failure); });
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.description, "Quillomat is not allowed to change “locked” or the folder it is in.");
    EXPECT_EQ(tree(docs), before);
}

} // namespace
} // namespace kr::test
