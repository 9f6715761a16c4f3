// Text that has not reached its file: the journal's copy while typing, and the offer at the next start.
#include "KRAppWindowFixture.h"
#include "app/KREditorRecovery.h"
#include "files/KRRecoveryStore.h"

namespace kr::test {
namespace {

using KRRecoveryTest = KRAppWindowFixture;

// Makes a new store over the default folder on each call, so each read goes to the folder as it is
// then.
KRRecoveryStore store() {
    return KRRecoveryStore(KRRecoveryStore::defaultFolder());
}

TEST_F(KRRecoveryTest, TypingIsCopiedWithinSecondsAndTheCopyGoesOnceSaved) {
    const fs::path file = KRPaths::documentsFolder() / "typed.txt";
    writeFile(file, "hello\n");
    openAndWait(file);
    model().insertText(u"abc");
    // Polls until the copy holds the typed "abc" in front of the file's "hello\n".
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<KRRecoveryEntry> copy = store().read(file);
        return copy && copy->text == u"abchello\n";
    }));
    EXPECT_EQ(readFile(file), "hello\n") << "the journal never writes the file itself";

    editor().session().saveCurrentFile();
    // Each round ticks and flushes the recovery by hand until the saved file's copy is gone.
    EXPECT_TRUE(waitUntil([&] {
        lifecycle->editorRecovery().tick();
        lifecycle->editorRecovery().flush();
        return !store().read(file);
    }));
}

TEST_F(KRRecoveryTest, TheNextStartOffersTheTextBackAndYesPutsItInTheEditor) {
    const fs::path file = KRPaths::documentsFolder() / "offered.txt";
    writeFile(file, "on disk\n");
    KRRecoveryEntry entry;
    entry.documentPath = file;
    entry.text = u"recovered\ntext\n";
    entry.reason = "journal";
    // A copy as an earlier run would have left it, written before launching.
    ASSERT_TRUE(store().write(entry));

    // Launching without a file to open asks one question for the copy, naming the file. The
    // fixture's answer is left as it stands, which this test takes as yes.
    lifecycle->finishLaunching(std::nullopt);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains("offered.txt")) << questions[0].toStdString();
    ASSERT_TRUE(waitUntil([&] { return openFilePath() == file && model().text() == u"recovered\ntext\n"; }));
    // The recovered text counts as unsaved until saveEverything writes it over "on disk\n".
    EXPECT_TRUE(model().isModified());
    lifecycle->saveEverything();
    EXPECT_EQ(readFile(file), "recovered\ntext\n");
}

TEST_F(KRRecoveryTest, NoRemovesTheCopyAndACopyEqualToItsFileIsNotOffered) {
    const fs::path declined = KRPaths::documentsFolder() / "declined.txt";
    const fs::path same = KRPaths::documentsFolder() / "same.txt";
    writeFile(declined, "on disk\n");
    writeFile(same, "same\n");
    KRRecoveryEntry entry;
    entry.documentPath = declined;
    entry.text = u"other\n";
    ASSERT_TRUE(store().write(entry));
    entry.documentPath = same;
    entry.text = u"same\n";
    ASSERT_TRUE(store().write(entry));

    // With the answer no, only declined.txt is asked about, because same.txt's copy equals its
    // file. Both copies are removed, as the empty entries() shows, and declined.txt keeps its own
    // text.
    answer = false;
    lifecycle->finishLaunching(std::nullopt);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(store().entries().empty());
    EXPECT_EQ(readFile(declined), "on disk\n");
}

// No file exists at the path; the copy is the only text. Closing the window writes the file again
// from it.
TEST_F(KRRecoveryTest, TheTextOfAFileThatIsGoneIsPutIntoTheFileMadeAgain) {
    const fs::path file = KRPaths::documentsFolder() / "gone.txt";
    KRRecoveryEntry entry;
    entry.documentPath = file;
    entry.text = u"only copy\n";
    ASSERT_TRUE(store().write(entry));
    lifecycle->finishLaunching(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return openFilePath() == file && model().text() == u"only copy\n"; }));
    ASSERT_TRUE(window->close());
    EXPECT_EQ(readFile(file), "only copy\n");
}

} // namespace
} // namespace kr::test
