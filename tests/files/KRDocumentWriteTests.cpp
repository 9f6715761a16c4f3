// Saving never loses the user's text: a failed write leaves the file as it was and the text in the
// editor; a good one keeps the file's permissions and links.

#include "KRChildProcess.h"
#include "KRFilesTestSupport.h"
#include "KRTestDocumentDelegate.h"

#include "files/FileInformation.h"
#include "files/KRQuillomatDocument.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>

namespace kr::test {
namespace {

class KRDocumentWriteTest : public KRTemporaryFolderTest {
protected:
    // One delegate serves every document this fixture opens. As the written files show, the text
    // it gives for saving is its prefix followed by the text it was loaded with.
    KRTestDocumentDelegate delegate;

    std::unique_ptr<KRQuillomatDocument> openDocument(const fs::path& path) {
        // This FileInformation is given no settings database.
        auto document = std::make_unique<KRQuillomatDocument>(std::make_unique<FileInformation>(path));
        document->setDelegate(&delegate);
        KRError error;
        // A failed read is reported, but the document is returned anyway, so the test goes on to
        // its own checks.
        EXPECT_TRUE(document->readFromURL(path, &error)) << error.description;
        return document;
    }

    // A small tmpfs of its own at mountPoint, unmounted at the end; false when this machine does not allow
    // mounting (the test is then skipped with a message).
    bool mountSmallFileSystem(const fs::path& mountPoint, const char* size) {
        fs::create_directories(mountPoint);
        // The errno text of a refused mount becomes the skip message.
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, size) != 0) {
            skipReason = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return false;
        }
        // Recorded only after a successful mount, so TearDown detaches only what was mounted.
        mounted.push_back(mountPoint);
        return true;
    }
    void TearDown() override {
        // MNT_DETACH unmounts even while something inside is still open, and runs before the base
        // teardown.
        for (const fs::path& point : mounted)
            ::umount2(point.c_str(), MNT_DETACH);
        KRTemporaryFolderTest::TearDown();
    }

    // Names in folder other than the given file: left-over temporary files would show here.
    std::vector<std::string> othersIn(const fs::path& folder, const std::string& except) {
        // Used to show that no temporary file remains beside the saved one.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename() != except) names.push_back(entry.path().filename().string());
        }
        return names;
    }

public:
    // Public because the case lambdas reach these through a KRDocumentWriteTest reference, and C++
    // does not let the derived test class use protected members through a base-class reference.
    std::vector<fs::path> mounted;
    std::string skipReason;
};

TEST_F(KRDocumentWriteTest, AFailedWriteLeavesTheFileAndKeepsTheText) {
    struct Case {
        const char* what;
        // Returning false stops the test with a skip, using skipReason.
        std::function<bool(KRDocumentWriteTest&, const fs::path& file)> breakIt; // false: skip
    };
    // The read-only case is a || with a comma expression: a good remount yields true, and a failed
    // one stores the reason and yields false.
    const Case cases[] = {
        {"read-only file system",
         [](KRDocumentWriteTest& test, const fs::path& file) {
             // As root, folder permissions are not enforced; a read-only mount is.
             return ::mount(nullptr, file.parent_path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                            "size=256k") == 0 ||
                    (test.skipReason = std::string("cannot remount read-only: ") + std::strerror(errno),
                     false);
         }},
        {"full file system",
         [](KRDocumentWriteTest&, const fs::path& file) {
             // Fills the rest of the 256 KiB; the edit below needs more than the one page left.
             std::string chunk(4096, 'f');
             std::FILE* filler = std::fopen((file.parent_path() / "filler").c_str(), "wb");
             // Each 4096-byte chunk is flushed at once, so the full disk ends the loop as it
             // happens rather than at fclose. The case returns true either way.
             while (filler && std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size() &&
                    std::fflush(filler) == 0) {
             }
             if (filler) std::fclose(filler);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index in the table, so each case gets its own mount, mount-0 or mount-1.
        const fs::path point = folder / ("mount-" + std::to_string(&c - cases));
        skipReason.clear();
        // The log is cleared so the handled-error count below belongs to this case alone.
        log.clear();
        if (!mountSmallFileSystem(point, "size=256k")) GTEST_SKIP() << skipReason;
        const fs::path file = point / "notes.txt";
        const std::string original = "line one\r\nline two\r\n";
        writeBytes(file, original);

        auto document = openDocument(file);
        // The prefix adds 64 × 1024 + 1 = 65537 characters before the 20-byte original.
        delegate.prefix = std::u16string(64 * 1024, u'x') + u"\n";
        // Marks the document changed, so the save has to write.
        document->updateChangeCount();
        // The file system is broken only after the read, so the read itself worked.
        if (!c.breakIt(*this, file)) GTEST_SKIP() << skipReason;

        KRError error;
        EXPECT_FALSE(document->saveToURL(file, KRSaveOperation::ForOverwriting, &error));
        EXPECT_FALSE(error.description.empty());
        EXPECT_EQ(readBytes(file), original);
        EXPECT_TRUE(document->hasUnsavedChanges()) << "the change must stay to be saved";
        ASSERT_TRUE(delegate.text());
        // The original text, with LF ends, still follows the 65537 prefix characters, so the
        // editor lost nothing.
        EXPECT_EQ(delegate.text()->substr(64 * 1024 + 1), u"line one\nline two\n");
        std::vector<std::string> left = othersIn(point, "notes.txt");
        // The filler is the test's own file; any other name left here would be a temporary file.
        std::erase(left, "filler");
        EXPECT_TRUE(left.empty()) << "temporary file left: " << left.front();
        // Exactly one error is handled per failed save.
        EXPECT_EQ(log.count("KRQuillomatDocument handleError"), 1u);
        // Closing tries once more and fails the same way, leaving the file.
        EXPECT_FALSE(document->close());
        EXPECT_EQ(readBytes(file), original);
    }
}

TEST_F(KRDocumentWriteTest, AFileReplacedByAFolderIsNotTouched) {
    const fs::path file = documents() / "a.txt";
    writeBytes(file, "text\n");
    auto document = openDocument(file);
    // The path becomes a folder with content after the open.
    fs::remove(file);
    fs::create_directories(file / "inner");
    delegate.prefix = u"more ";
    EXPECT_FALSE(document->saveToURL(file, KRSaveOperation::ForOverwriting));
    EXPECT_TRUE(fs::is_directory(file / "inner"));
    // No temporary file is left beside it either.
    EXPECT_EQ(othersIn(documents(), "a.txt").size(), 0u);
}

// Another program's version is never written over unasked; the user's choice to keep theirs lifts that,
// and a file that is gone is simply made again.
TEST_F(KRDocumentWriteTest, AFileAnotherProgramChangedIsNotWrittenOverUntilTheUserKeepsTheText) {
    const fs::path file = documents() / "shared.txt";
    writeBytes(file, "one\n");
    auto document = openDocument(file);
    // Right after a read, the disk copy matches what the document knows.
    EXPECT_FALSE(document->changedOnDisk());
    delegate.prefix = u"mine ";
    ASSERT_TRUE(document->saveToURL(file, KRSaveOperation::ForOverwriting));
    EXPECT_FALSE(document->changedOnDisk()) << "its own save is not another program's change";

    // Another program's write makes changedOnDisk true. The next save fails with
    // KRFileChangedOnDiskError and their text stays.
    writeBytes(file, "theirs\n");
    EXPECT_TRUE(document->changedOnDisk());
    KRError error;
    EXPECT_FALSE(document->saveToURL(file, KRSaveOperation::ForOverwriting, &error));
    EXPECT_EQ(error.code, KRFileChangedOnDiskError);
    EXPECT_EQ(readBytes(file), "theirs\n");

    // adoptDiskVersion accepts the disk's state, so the save writes over it. The text is still the
    // prefix plus the "one\n" read at opening, not "theirs".
    document->adoptDiskVersion();
    EXPECT_FALSE(document->changedOnDisk());
    ASSERT_TRUE(document->saveToURL(file, KRSaveOperation::ForOverwriting, &error)) << error.description;
    EXPECT_EQ(readBytes(file), "mine one\n");

    // A missing file does not count as changed on disk, so the save makes it again.
    fs::remove(file);
    EXPECT_FALSE(document->changedOnDisk());
    ASSERT_TRUE(document->saveToURL(file, KRSaveOperation::ForOverwriting, &error)) << error.description;
    EXPECT_EQ(readBytes(file), "mine one\n");
}

TEST_F(KRDocumentWriteTest, SavingKeepsPermissionsAndWritesThroughLinks) {
    const fs::path target = documents() / "real" / "script.sh";
    writeBytes(target, "echo one\n");
    fs::permissions(target, fs::perms(0750));
    const fs::path link = documents() / "link.sh";
    // A relative link to the real file, whose mode is 0750.
    fs::create_symlink("real/script.sh", link);

    auto document = openDocument(link);
    delegate.prefix = u"#!/bin/sh\n";
    KRError error;
    ASSERT_TRUE(document->saveToURL(link, KRSaveOperation::ForOverwriting, &error)) << error.description;

    // The link stays a link with the same target text, the new content lands in the target, and
    // the target keeps mode 0750.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real/script.sh");
    EXPECT_EQ(readBytes(target), "#!/bin/sh\necho one\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0750));
}

TEST_F(KRDocumentWriteTest, TextOutsideTheEncodingIsWrittenAsUTF8AndTheEncodingStays) {
    const fs::path file = documents() / "latin.txt";
    writeBytes(file, "caf\xE9\n");
    auto document = openDocument(file);
    // The lone byte E9 is read with ISO Latin 1.
    ASSERT_EQ(document->fileInfo().encoding(), KRISOLatin1StringEncoding);
    // € has no ISO Latin 1 form, so the whole text is written as UTF-8, é included as C3 A9, while
    // the file's encoding setting stays Latin 1.
    delegate.prefix = u"€ ";
    ASSERT_TRUE(document->saveToURL(file, KRSaveOperation::ForOverwriting));
    EXPECT_EQ(readBytes(file), "\xE2\x82\xAC caf\xC3\xA9\n");
    EXPECT_EQ(document->fileInfo().encoding(), KRISOLatin1StringEncoding);
}

TEST_F(KRDocumentWriteTest, AnEncodingChosenForTheFileDecodesAndWritesIt) {
    // A file of valid UTF-8 bytes read as ISO Latin 1 because the user chose so, then written in it.
    const fs::path file = documents() / "chosen.txt";
    writeBytes(file, "\xC3\xA9\n");
    KRTestDocumentDelegate chosen;
    auto information = std::make_unique<FileInformation>(file);
    // The encoding is set before reading, so the two bytes C3 A9 decode as two characters.
    information->setEncoding(KRISOLatin1StringEncoding);
    KRQuillomatDocument document(std::move(information));
    document.setDelegate(&chosen);
    ASSERT_TRUE(document.readFromURL(file, nullptr));
    EXPECT_EQ(*chosen.loaded, u"Ã©\n");
    document.fileInfo().setEncoding(0x80000A02); // KOI8-R has neither letter: UTF-8 again
    chosen.prefix = u"";
    ASSERT_TRUE(document.saveToURL(file, KRSaveOperation::ForOverwriting));
    // Each of the two characters becomes two UTF-8 bytes, four in all, and the empty prefix adds
    // nothing.
    EXPECT_EQ(readBytes(file), "\xC3\x83\xC2\xA9\n");
}

TEST_F(KRDocumentWriteTest, MissingTextFailsAndIsLogged) {
    const fs::path file = documents() / "a.txt";
    writeBytes(file, "keep\n");
    // No delegate is set, so there is no text to save. The file keeps its bytes and the log names
    // the missing contents.
    KRQuillomatDocument document(std::make_unique<FileInformation>(file));
    EXPECT_FALSE(document.saveToURL(file, KRSaveOperation::ForOverwriting));
    EXPECT_EQ(readBytes(file), "keep\n");
    EXPECT_EQ(log.count("  contents == nil"), 1u);
}

TEST_F(KRDocumentWriteTest, OpeningReadsInTheBackgroundAndHandsOverBeforeCompleting) {
    const fs::path file = documents() / "a.txt";
    writeBytes(file, "one\r\ntwo\r\n");
    KRQuillomatDocument document(std::make_unique<FileInformation>(file));
    document.setDelegate(&delegate);
    // The promise carries the completion's result to the test thread, which blocks on it.
    std::promise<std::pair<bool, bool>> done; // success, text there at completion
    document.openWithCompletionHandler([&](bool success) {
        // The delegate's mutex guards loaded, which may be set from another thread.
        std::lock_guard lock(delegate.mutex);
        done.set_value({success, delegate.loaded.has_value()});
    });
    const auto [success, textThere] = done.get_future().get();
    EXPECT_TRUE(success);
    // The text was handed over before the completion ran.
    EXPECT_TRUE(textThere);
    EXPECT_EQ(*delegate.loaded, u"one\ntwo\n");
    // The read logged once that it ran off the main thread.
    EXPECT_EQ(log.count("isMainThread: 0"), 1u);
}

TEST_F(KRDocumentWriteTest, AFolderDoesNotOpen) {
    fs::create_directories(documents() / "dir");
    KRQuillomatDocument document(std::make_unique<FileInformation>(documents() / "dir"));
    KRError error;
    // A folder fails to read with KRFileReadUnknownError and one log line.
    EXPECT_FALSE(document.readFromURL(documents() / "dir", &error));
    EXPECT_EQ(error.code, KRFileReadUnknownError);
    EXPECT_EQ(log.count("  could not load file"), 1u);
}

TEST_F(KRDocumentWriteTest, PeriodicSavingWritesChangesAndClosingWritesTheRest) {
    const fs::path file = documents() / "a.txt";
    writeBytes(file, "one\n");
    auto document = openDocument(file);
    // A 1 ms interval makes the periodic save follow the change almost at once.
    document->setAutosaveInterval(std::chrono::milliseconds(1));
    delegate.prefix = u"edited ";
    document->updateChangeCount();
    // Waits for the save itself, however long the machine takes.
    for (int i = 0; i < 20000 && document->hasUnsavedChanges(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(document->hasUnsavedChanges());
    EXPECT_EQ(readBytes(file), "edited one\n");

    // An hour-long interval keeps the periodic save out of the way, so only close can write the
    // second change.
    document->setAutosaveInterval(std::chrono::hours(1));
    delegate.prefix = u"closed ";
    document->updateChangeCount();
    EXPECT_TRUE(document->close());
    EXPECT_EQ(readBytes(file), "closed one\n");
}

// The same failures as above without root: a full disk is a file-size limit on the saving process, a
// read-only folder one the saving user may not change (as root the save runs as "nobody").
TEST_F(KRDocumentWriteTest, AFailedWriteLeavesTheFileAndKeepsTheTextWithoutRoot) {
    struct Case {
        const char* what;
        KRChildLimits limits;
    };
    // The first case lets the child write no file beyond 16384 bytes; the second runs it as an
    // ordinary user against a read-only folder.
    const Case cases[] = {
        {"full disk", {.fileSize = 16384}},
        {"read-only folder", {.asOrdinaryUser = true}},
    };
    // folder must be reachable by the ordinary user.
    fs::permissions(folder, fs::perms(0755));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path place = folder / ("place-" + std::to_string(&c - cases));
        const fs::path file = place / "notes.txt";
        const std::string original = "line one\r\nline two\r\n";
        writeBytes(file, original);
        fs::permissions(file, fs::perms(0644));
        // Only the read-only case locks the folder. The full-disk case leaves it writable, so only
        // the size limit stops the save.
        fs::permissions(place, fs::perms(c.limits.asOrdinaryUser ? 0555 : 0755));

        const KRChildOutcome outcome = KRRunInChild(c.limits, [&](KRError* report) {
            KRTestDocumentDelegate child;
            KRQuillomatDocument document(std::make_unique<FileInformation>(file));
            document.setDelegate(&child);
            // A failed read returns true, so the parent's EXPECT_FALSE fails and the report shows
            // the read error.
            if (!document.readFromURL(file, report)) return true; // reported as a success: fails below
            // 65537 prefix characters plus the original exceed the 16384-byte limit.
            child.prefix = std::u16string(64 * 1024, u'x') + u"\n";
            document.updateChangeCount();
            KRError error;
            const bool saved = document.saveToURL(file, KRSaveOperation::ForOverwriting, &error);
            const bool textKept =
                child.text() && child.text()->substr(64 * 1024 + 1) == u"line one\nline two\n";
            // E.g. "unsaved kept: " followed by the save's error: first whether the edit still
            // counts, then whether the text survived.
            report->description = std::string(document.hasUnsavedChanges() ? "unsaved" : "lost") +
                                  (textKept ? " kept: " : " gone: ") + error.description;
            return saved;
        });
        // Writable again so the parent can read and clean up.
        fs::permissions(place, fs::perms(0755));
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_TRUE(outcome.description.starts_with("unsaved kept: ")) << outcome.description;
        EXPECT_GT(outcome.description.size(), std::string("unsaved kept: ").size()) << "the error says why";
        EXPECT_EQ(readBytes(file), original);
        // The partial write left no temporary file beside the original.
        EXPECT_TRUE(othersIn(place, "notes.txt").empty())
            << "temporary file left: " << othersIn(place, "notes.txt").front();
    }
}

} // namespace
} // namespace kr::test
