// Another program changes the open file: an unedited text follows it, an edited one is never written over
// it without the user's answer.
#include "KRAppWindowFixture.h"

namespace kr::test {
namespace {

using KRDiskChangeWatcherTest = KRAppWindowFixture;

TEST_F(KRDiskChangeWatcherTest, AnUneditedTextIsReloadedWithoutAsking) {
    const fs::path file = KRPaths::documentsFolder() / "follow.txt";
    writeFile(file, "one\n");
    openAndWait(file);
    writeFile(file, "two, longer\n");
    ASSERT_TRUE(waitUntil([&] { return openFilePath() == file && model().text() == u"two, longer\n"; }));
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(model().isModified());
}

TEST_F(KRDiskChangeWatcherTest, AnEditedTextAsksAndReloadsWhenTold) {
    const fs::path file = KRPaths::documentsFolder() / "reload.txt";
    writeFile(file, "one\n");
    openAndWait(file);
    model().insertText(u"mine ");
    answer = true; // reload
    writeFile(file, "theirs\n");
    ASSERT_TRUE(waitUntil([&] { return !questions.empty(); }));
    EXPECT_TRUE(questions[0].contains("reload.txt"));
    ASSERT_TRUE(waitUntil([&] { return openFilePath() == file && model().text() == u"theirs\n"; }));
    EXPECT_EQ(readFile(file), "theirs\n");
}

TEST_F(KRDiskChangeWatcherTest, KeepingTheEditedTextWritesItOverTheOtherVersionOnlyWhenTold) {
    const fs::path file = KRPaths::documentsFolder() / "keep.txt";
    writeFile(file, "one\n");
    openAndWait(file);
    model().insertText(u"mine ");
    // A save right after the other program's write, before any notice: refused, the other version stays.
    writeFile(file, "theirs\n");
    editor().session().saveCurrentFile();
    EXPECT_EQ(readFile(file), "theirs\n");
    EXPECT_TRUE(model().isModified());

    answer = false; // keep mine
    ASSERT_TRUE(waitUntil([&] { return readFile(file) == "mine one\n"; }));
    EXPECT_FALSE(questions.empty());
    EXPECT_EQ(model().text(), u"mine one\n");
}

} // namespace
} // namespace kr::test
