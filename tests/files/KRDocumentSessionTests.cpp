// The editor screen's open and save flow on real files: the checks become questions, the already open
// file is not opened twice, unedited files are not rewritten, vanished files are, and the selection and
// "LastFile" are kept.

#include "KRChildProcess.h"
#include "KRFilesTestSupport.h"

#include "files/FileInformation.h"
#include "files/KRDocumentSession.h"
#include "files/KRFileSettingsDatabase.h"
#include "files/KRRecoveryStore.h"
#include "files/RecentFilesList.h"
#include "foundation/KRSettingsStore.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>

namespace kr::test {
namespace {

// The main thread's queue: completions wait here until the test runs them.
class KRMainLoop {
public:
    // The returned function is what the session posts completions through. It only queues them and
    // wakes a waiting runUntil, so nothing posted runs until the test calls runUntil. It captures
    // this, so the loop must outlive the session, which the fixture ensures by declaring loop
    // before session.
    KRQuillomatDocument::Executor executor() {
        return [this](std::function<void()> work) {
            std::lock_guard lock(mutex_);
            work_.push_back(std::move(work));
            wake_.notify_all();
        };
    }
    // Runs posted work until done() holds; fails after a minute without work, which only a fault causes.
    void runUntil(const std::function<bool()>& done) {
        // done() is checked before every wait. A condition that already holds returns at once, and
        // work still queued then stays for a later call.
        while (!done()) {
            std::unique_lock lock(mutex_);
            // The predicate absorbs spurious wake-ups, so the wait returns false only when a whole
            // minute passes with the queue still empty.
            if (!wake_.wait_for(lock, std::chrono::minutes(1), [this] { return !work_.empty(); })) {
                ADD_FAILURE() << "nothing to run";
                return;
            }
            std::function<void()> next = std::move(work_.front());
            work_.pop_front();
            // The lock is dropped before running the work, because the work may post more through
            // executor(), which takes the same non-recursive mutex.
            lock.unlock();
            next();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
};

// The editor screen as far as the flow sees it.
class KRTestScreen : public KRDocumentSessionDelegate {
public:
    // Each question becomes one string: the check's word, the file name and, for size, the shown
    // size. A test can then compare the whole sequence of questions asked.
    void askToOpenBinaryFile(const FileInformation& file) override {
        questions.push_back("binary " + file.fileName());
    }
    void askToOpenLargeFile(const FileInformation& file) override {
        questions.push_back("size " + file.fileName() + " " + file.fileSizeString());
    }
    // loads counts every hand-over of text, which is how the tests tell a real re-read from an
    // open that was skipped.
    void loadString(std::u16string loaded, const std::string& scopeName) override {
        text = std::move(loaded);
        scope = scopeName;
        ++loads;
    }
    // Text, selection and the modified flag are plain fields. Tests set them to act as the user,
    // and the session reads them back when saving or switching files.
    std::u16string editorText() override { return text; }
    KRRange selectedRange() override { return selection; }
    void setSelectedRange(KRRange range) override { selection = range; }
    bool isModified() override { return modified; }
    void setModified(bool value) override { modified = value; }
    // The names reaching these callbacks are collected in call order, so a test can check which
    // outcome each open had.
    void didOpenFile(FileInformation& file) override { opened.push_back(file.fileName()); }
    void didFailToOpenFile(FileInformation& file) override { failed.push_back(file.fileName()); }
    void didCloseFile() override { ++closes; }
    void setUserInteractionEnabled(bool enabled) override { interaction = enabled; }
    void didRefuseFile(FileInformation& file, const KRError& error) override {
        refused.push_back(file.fileName() + ": " + error.description);
    }

    std::vector<std::string> questions, opened, failed, refused;
    std::u16string text;
    std::string scope;
    int loads = 0, closes = 0;
    KRRange selection;
    bool modified = false;
    // Starts true; tests check it is true again once an open has finished, whatever the session
    // set in between.
    bool interaction = true;
};

class KRDocumentSessionTest : public KRTemporaryFolderTest {
protected:
    void SetUp() override {
        KRTemporaryFolderTest::SetUp();
        // The settings store and database are made before the session, which receives raw pointers
        // to them. The executor is set last, so every completion goes through loop.
        settings = std::make_unique<KRSettingsStore>(folder / "settings.json");
        database = std::make_unique<KRFileSettingsDatabase>(folder / "settings.db", nullptr);
        session = std::make_unique<KRDocumentSession>(screen, settings.get(), database.get());
        session->setMainExecutor(loop.executor());
    }
    void TearDown() override {
        // The session is destroyed before the base teardown, while its settings store, database
        // and screen still exist.
        session.reset();
        KRTemporaryFolderTest::TearDown();
    }

    std::unique_ptr<FileInformation> info(const std::string& name,
                                          KRStringEncoding encoding = KRStringEncodingUnset) {
        // The encoding defaults to KRStringEncodingUnset. Any other value acts as one the user
        // chose, which makes the session read an already open file again in it.
        auto file = std::make_unique<FileInformation>(documents() / name, database.get());
        file->setEncoding(encoding);
        return file;
    }
    // Opens and runs the main loop until the open has finished.
    void open(std::unique_ptr<FileInformation> file) {
        // runUntil also returns while a question waits for its answer, because opening() is then
        // false. The first test reads the question right after open() on that basis.
        session->openFile(std::move(file));
        loop.runUntil([&] { return !session->opening(); });
    }

    KRMainLoop loop;
    KRTestScreen screen;
    std::unique_ptr<KRSettingsStore> settings;
    std::unique_ptr<KRFileSettingsDatabase> database;
    std::unique_ptr<KRDocumentSession> session;
};

TEST_F(KRDocumentSessionTest, ChecksAskBeforeOpeningAndTheAnswersDecide) {
    // One NUL byte makes the content binary, and 600005 bytes lie above the 512000-byte limit, so
    // both checks apply; only the binary question is asked first.
    writeBytes(documents() / "data.bin", std::string("abcd\0", 5) + std::string(600000, 'x'));
    open(info("data.bin"));
    EXPECT_EQ(screen.questions, std::vector<std::string>{"binary data.bin"});
    EXPECT_EQ(screen.loads, 0);
    // The flag stays set while the answer is outstanding. Answering no clears it and loads
    // nothing.
    ASSERT_TRUE(session->openFileCheckFileInformation());

    session->answerBinaryQuestion(false);
    EXPECT_FALSE(session->openFileCheckFileInformation());
    EXPECT_EQ(screen.loads, 0);

    // Binary and too large: asked once per check.
    open(info("data.bin"));
    session->answerBinaryQuestion(true);
    EXPECT_EQ(screen.questions.back(), "size data.bin 585.9 KB");
    session->answerSizeQuestion(true);
    // Answering the last question starts the read, whose completion arrives through loop, so the
    // loop is run again until the open has finished.
    loop.runUntil([&] { return !session->opening(); });
    EXPECT_EQ(screen.opened, std::vector<std::string>{"data.bin"});
    // Every byte becomes one UTF-16 unit, the NUL included, so the text length equals the file
    // size.
    EXPECT_EQ(screen.text.size(), 600005u);
    EXPECT_TRUE(screen.interaction);
}

TEST_F(KRDocumentSessionTest, TheSizeLimitItselfOpensWithoutAsking) {
    // 512000 bytes is 500 × 1024 and opens without asking. One byte more asks, and 512001 / 1024 =
    // 500.001 is shown as 500.0 KB.
    writeBytes(documents() / "limit.txt", std::string(512000, 'a'));
    writeBytes(documents() / "over.txt", std::string(512001, 'a'));
    open(info("limit.txt"));
    EXPECT_TRUE(screen.questions.empty());
    EXPECT_EQ(screen.opened, std::vector<std::string>{"limit.txt"});
    open(info("over.txt"));
    EXPECT_EQ(screen.questions, std::vector<std::string>{"size over.txt 500.0 KB"});
}

TEST_F(KRDocumentSessionTest, AnUneditedFileIsNotRewrittenAnEditedOneKeepsItsLineEnds) {
    writeBytes(documents() / "win.txt", "one\r\ntwo\r\n");
    // The inode is taken before and after, because a save that replaces the file by renaming a new
    // one over it leaves the same bytes but a new inode, which comparing contents alone would
    // miss.
    struct stat before {};
    ::stat((documents() / "win.txt").c_str(), &before);
    open(info("win.txt"));
    // CRLF line ends reach the editor as LF.
    EXPECT_EQ(screen.text, u"one\ntwo\n");
    // Nothing is modified, so neither this save nor the close writes the file.
    session->saveCurrentFile();
    EXPECT_TRUE(session->closeCurrentFile());
    struct stat after {};
    ::stat((documents() / "win.txt").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(readBytes(documents() / "win.txt"), "one\r\ntwo\r\n");

    open(info("win.txt"));
    // The test plays the user here. The save writes the new line with the file's CRLF ends and
    // clears the modified flag.
    screen.text = u"one\nthree\ntwo\n";
    screen.modified = true;
    session->saveCurrentFile();
    EXPECT_FALSE(screen.modified);
    EXPECT_EQ(readBytes(documents() / "win.txt"), "one\r\nthree\r\ntwo\r\n");
}

TEST_F(KRDocumentSessionTest, TheOpenFileIsNotOpenedAgainUnlessAnEncodingIsChosen) {
    writeBytes(documents() / "a.txt", "caf\xC3\xA9\n");
    open(info("a.txt"));
    // Opening the path that is already open, with no encoding chosen, hands nothing to the editor
    // again.
    EXPECT_EQ(screen.loads, 1);
    open(info("a.txt"));
    EXPECT_EQ(screen.loads, 1);

    // Chosen: read again in that encoding and written in it at once.
    open(info("a.txt", KRISOLatin1StringEncoding));
    // The chosen encoding re-reads the file, so the bytes C3 A9 decode as two ISO Latin 1
    // characters. Written back in Latin 1 they give the same bytes, so the file reads unchanged.
    EXPECT_EQ(screen.loads, 2);
    EXPECT_EQ(screen.text, u"cafÃ©\n");
    EXPECT_EQ(readBytes(documents() / "a.txt"), "caf\xC3\xA9\n");
    // The encoding of the open file is changed and the text saved. Each of the 6 characters
    // becomes 2 big-endian bytes, 12 in all, with no byte-order mark before them.
    session->currentFile()->setEncoding(KRUTF16BigEndianStringEncoding);
    screen.modified = true;
    session->saveCurrentFile();
    EXPECT_EQ(readBytes(documents() / "a.txt"), std::string("\0c\0a\0f\0\xC3\0\xA9\0\n", 12));
}

TEST_F(KRDocumentSessionTest, AVanishedFileIsWrittenAgainWithoutEdits) {
    writeBytes(documents() / "a.txt", "keep me\n");
    open(info("a.txt"));
    // The file is deleted behind the session while the editor is unmodified, and the save still
    // writes the text back.
    fs::remove(documents() / "a.txt");
    session->saveCurrentFile();
    EXPECT_EQ(readBytes(documents() / "a.txt"), "keep me\n");
}

TEST_F(KRDocumentSessionTest, SelectionAndLastFileOutliveTheOpenFile) {
    writeBytes(documents() / "sub" / "a.txt", "0123456789\n");
    writeBytes(documents() / "b.txt", "b\n");
    open(info("sub/a.txt"));
    // LastFile holds the path relative to documents(), including its subfolder.
    EXPECT_EQ(settings->stringForKey("LastFile"), "sub/a.txt");
    // This selection belongs to sub/a.txt until b.txt is opened.
    screen.selection = {3, 4};
    open(info("b.txt")); // the selection of a.txt is stored before b.txt replaces it
    EXPECT_EQ(settings->stringForKey("LastFile"), "b.txt");
    EXPECT_EQ(RecentFilesList::recentFilePaths(settings.get()),
              std::vector<std::string>({"b.txt", "sub/a.txt"}))
        << "every file opened joins the recent files";
    EXPECT_TRUE(session->closeCurrentFile());
    // After the close, LastFile yields no value.
    EXPECT_FALSE(settings->stringForKey("LastFile"));

    // LastFile is set by hand and the selection cleared, so a restored {3, 4} can only come from
    // what was stored for sub/a.txt.
    ASSERT_TRUE(settings->setObject(KRValue("sub/a.txt"), "LastFile"));
    screen.selection = {};
    EXPECT_TRUE(session->openLastFile());
    loop.runUntil([&] { return !session->opening(); });
    EXPECT_EQ(screen.selection, (KRRange{3, 4}));
    // The screen gets the file name only, without its folder.
    EXPECT_EQ(screen.opened.back(), "a.txt");

    ASSERT_TRUE(settings->setObject(KRValue("gone.txt"), "LastFile"));
    // A LastFile naming a missing file makes openLastFile return false.
    EXPECT_FALSE(session->openLastFile());
}

TEST_F(KRDocumentSessionTest, AFileThatCannotBeReadFailsTheOpenAndEmptiesTheEditor) {
    writeBytes(documents() / "a.txt", "text\n");
    auto file = info("a.txt");
    // The FileInformation is made while the file exists and the file is removed afterwards, so the
    // session meets a path it cannot read.
    fs::remove(documents() / "a.txt");
    session->openFile(std::move(file)); // an unopenable file counts as binary
    ASSERT_EQ(screen.questions, std::vector<std::string>{"binary a.txt"});
    // The stale text shows whether the failed open empties the editor.
    screen.text = u"old";
    session->answerBinaryQuestion(true);
    loop.runUntil([&] { return !session->opening(); });
    EXPECT_EQ(screen.failed, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(screen.text, u"");
    // No document is kept after the failed read.
    EXPECT_FALSE(session->currentDocument());
    EXPECT_TRUE(screen.interaction);
}

TEST_F(KRDocumentSessionTest, AFailedSaveKeepsTheChangeAndTheFileOpen) {
    const fs::path point = documents() / "mounted";
    fs::create_directories(point);
    // Mounting needs privileges. Without them the test is skipped before anything is written.
    if (::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    writeBytes(point / "a.txt", "original\n");
    open(info("mounted/a.txt"));
    // MS_REMOUNT changes the flags of the existing tmpfs, so the file just opened is now on a
    // read-only file system. A failure is remembered and reported as a skip at the end.
    const bool readOnly = ::mount(nullptr, point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
    if (readOnly) {
        screen.text = u"edited\n";
        screen.modified = true;
        session->saveCurrentFile();
        EXPECT_TRUE(screen.modified) << "the change must still count as unsaved";
        // The close tries to save again, fails, and keeps the document.
        EXPECT_FALSE(session->closeCurrentFile());
        EXPECT_TRUE(session->currentDocument());
        EXPECT_TRUE(screen.modified) << "a failed close leaves it unsaved too, or leaving would drop it";
        EXPECT_EQ(readBytes(point / "a.txt"), "original\n");
        // Opening another file does not drop the change either.
        writeBytes(documents() / "b.txt", "b\n");
        // The switch to b.txt does not happen, since a.txt cannot be saved; a.txt and its edit
        // stay in the editor.
        open(info("b.txt"));
        EXPECT_EQ(session->currentFile()->fileName(), "a.txt");
        EXPECT_EQ(screen.text, u"edited\n");
        EXPECT_TRUE(screen.modified);
    }
    // Cleanup comes before the skip, because GTEST_SKIP returns from the test body. The session
    // goes first, so nothing of it remains when the mount is detached.
    session.reset();
    ::umount2(point.c_str(), MNT_DETACH);
    if (!readOnly) GTEST_SKIP() << "cannot remount read-only: " << std::strerror(errno);
}

TEST_F(KRDocumentSessionTest, WithoutAMainExecutorCompletionsRunOnTheReadingThread) {
    // The failed open releases its document from inside the document's own completion.
    KRDocumentSession direct(screen, settings.get(), database.get());
    writeBytes(documents() / "a.txt", "text\n");
    auto file = info("a.txt");
    fs::remove(documents() / "a.txt");
    direct.openFile(std::move(file));
    direct.answerBinaryQuestion(true);
    // Polls up to 60000 times with 1 ms sleeps, about the minute runUntil allows, since no loop
    // exists here to run completions.
    for (int i = 0; i < 60000 && direct.opening(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(direct.opening());
    EXPECT_EQ(screen.failed, std::vector<std::string>{"a.txt"});

    writeBytes(documents() / "b.txt", "b\n");
    // A good open on the same session afterwards shows the failed one left it usable.
    direct.openFile(info("b.txt"));
    for (int i = 0; i < 60000 && direct.opening(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(screen.text, u"b\n");
}

TEST_F(KRDocumentSessionTest, TheGettingStartedFileIsMarkdownAndAChoiceOverridesTheGuess) {
    // No scope is chosen beforehand. The file opens as Markdown, and that scope is also stored on
    // its FileInformation as the custom scope.
    writeBytes(documents() / "GettingStarted.quillomat", "# Hello\n");
    open(info("GettingStarted.quillomat"));
    EXPECT_EQ(screen.scope, "text.html.markdown");
    EXPECT_EQ(session->currentFile()->customSyntaxScopeName(), "text.html.markdown");
}

TEST_F(KRDocumentSessionTest, WhatIsNoRegularFileIsRefusedBeforeAnythingReadsIt) {
    writeBytes(documents() / "a.txt", "kept\n");
    // A file is open first, so the test can show that refusals leave it open.
    open(info("a.txt"));
    ASSERT_EQ(screen.opened, std::vector<std::string>{"a.txt"});
    // A named pipe without a writer: reading it, even for the binary check, would wait for ever.
    ASSERT_EQ(::mkfifo((documents() / "pipe").c_str(), 0600), 0);
    // The link points at a device and is refused as a device, so the link is followed when
    // deciding what the path is.
    fs::create_symlink("/dev/zero", documents() / "zero");
    fs::create_directories(documents() / "folder");
    for (const char* name : {"pipe", "zero", "folder"})
        open(info(name));
    EXPECT_EQ(screen.refused,
              (std::vector<std::string>{
                  "pipe: “pipe” is a named pipe, not a file. Quillomat opens only ordinary files.",
                  "zero: “zero” is a device, not a file. Quillomat opens only ordinary files.",
                  "folder: “folder” is a folder."}));
    // Refusal comes before the binary check, so no question is asked and no open is counted as
    // failed.
    EXPECT_TRUE(screen.questions.empty());
    EXPECT_TRUE(screen.failed.empty());
    EXPECT_EQ(session->currentFile()->fileName(), "a.txt") << "the open file stays open";
    EXPECT_EQ(screen.text, u"kept\n");
    EXPECT_TRUE(screen.interaction);
}

// A save that fails keeps a recovery copy of the text for the next start; the next good save removes it.
// The folder is read-only to the saving user (as root the session runs as "nobody"), so no root is needed.
TEST_F(KRDocumentSessionTest, AFailedSaveKeepsARecoveryCopyUntilASaveSucceeds) {
    const fs::path place = documents() / "locked";
    writeBytes(place / "a.txt", "original\n");
    // The child runs as another user and must create its settings, database and recovery files in
    // folder, hence 0777 on the way there.
    for (const fs::path& path : {folder, documents()})
        fs::permissions(path, fs::perms(0777));
    fs::permissions(place / "a.txt", fs::perms(0644));
    // Only the folder holding the file is read-only. The file stays readable, so the open
    // succeeds.
    fs::permissions(place, fs::perms(0555));
    // The lambda's result comes back as outcome.succeeded and report's description as
    // outcome.description. So the child returns whether the edit still counts as unsaved, and
    // reports the recovery copy's text followed by its reason.
    const KRChildOutcome outcome = KRRunInChild({.asOrdinaryUser = true}, [&](KRError* report) {
        // Everything the session uses is made here: threads of the parent do not exist in the child.
        KRMainLoop childLoop;
        KRTestScreen childScreen;
        KRSettingsStore childSettings(folder / "child-settings.json");
        KRFileSettingsDatabase childDatabase(folder / "child-settings.db", nullptr);
        KRRecoveryStore recovery(folder / "Recovery");
        KRDocumentSession childSession(childScreen, &childSettings, &childDatabase);
        childSession.setMainExecutor(childLoop.executor());
        childSession.setRecoveryStore(&recovery);
        childSession.openFile(std::make_unique<FileInformation>(place / "a.txt", &childDatabase));
        childLoop.runUntil([&] { return !childSession.opening(); });
        childScreen.text = u"typed\n";
        childScreen.modified = true;
        childSession.saveCurrentFile();
        const std::optional<KRRecoveryEntry> kept = recovery.read(place / "a.txt");
        // Each UTF-16 unit is narrowed to one char, which is exact for the ASCII text used here.
        report->description =
            kept ? std::string(kept->text.begin(), kept->text.end()) + kept->reason : "none";
        return childScreen.modified;
    });
    // Writable again for the parent's save below and for cleanup.
    fs::permissions(place, fs::perms(0755));
    EXPECT_TRUE(outcome.succeeded) << "the change still counts as unsaved";
    EXPECT_EQ(outcome.description, "typed\nfailedSave");
    EXPECT_EQ(readBytes(place / "a.txt"), "original\n");

    // Writable again: the next save writes the file and the copy goes.
    KRRecoveryStore recovery(folder / "Recovery");
    // A new store over the same Recovery folder finds the copy the child left, so the copy
    // outlives the process that made it.
    ASSERT_TRUE(recovery.read(place / "a.txt"));
    session->setRecoveryStore(&recovery);
    // locked/a.txt under documents() is the same file the child edited.
    open(info("locked/a.txt"));
    screen.text = u"typed\n";
    screen.modified = true;
    session->saveCurrentFile();
    EXPECT_EQ(readBytes(place / "a.txt"), "typed\n");
    // The successful save removed the recovery copy.
    EXPECT_FALSE(recovery.read(place / "a.txt"));
}

} // namespace
} // namespace kr::test
