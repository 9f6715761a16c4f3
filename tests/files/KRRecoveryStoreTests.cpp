// The recovery copies: written and read back exactly, replaced whole even when the process is killed in the
// middle of writing, damaged ones skipped; the journal takes a snapshot only when the text changed and the
// interval passed, and a copy goes once the document is saved.

#include "KRFilesTestSupport.h"

#include "files/KRRecoveryJournal.h"
#include "files/KRRecoveryStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace kr::test {
namespace {

class KRRecoveryStoreTest : public KRTemporaryFolderTest {
protected:
    fs::path recoveryFolder() const { return folder / "Application Support" / "Recovery"; }

    static KRRecoveryEntry entry(const std::string& path, std::u16string text, int64_t savedAt = 1) {
        KRRecoveryEntry result;
        result.documentPath = path;
        result.text = std::move(text);
        result.encoding = 4;
        result.lineEndingType = 1;
        result.savedAt = savedAt;
        result.reason = "failedSave";
        return result;
    }
};

TEST_F(KRRecoveryStoreTest, ACopyReadsBackExactlyAndGoesWhenCleared) {
    KRRecoveryStore store(KRRecoveryStore::defaultFolder());
    EXPECT_EQ(store.folder(), recoveryFolder());
    // A lone surrogate, a NUL and a line feed survive as the editor had them.
    const std::u16string text = std::u16string(u"caf\u00e9 \U0001F600\n") + char16_t(0xD800) + u'\0' + u"end";
    const KRRecoveryEntry first = entry("/docs/it's \"a\".txt", text, 100);
    const KRRecoveryEntry second = entry("/docs/b.txt", u"", 200);
    ASSERT_TRUE(store.write(first));
    ASSERT_TRUE(store.write(second));
    EXPECT_EQ(store.read("/docs/it's \"a\".txt"), first);
    EXPECT_EQ(store.read("/docs/b.txt"), second);
    EXPECT_FALSE(store.read("/docs/never.txt"));
    EXPECT_EQ(store.entries(), (std::vector<KRRecoveryEntry>{second, first})) << "the most recent first";

    KRRecoveryEntry newer = first;
    newer.text = u"newer";
    ASSERT_TRUE(store.write(newer));
    EXPECT_EQ(store.read(first.documentPath), newer);
    EXPECT_TRUE(store.clear(first.documentPath));
    EXPECT_FALSE(store.read(first.documentPath));
    EXPECT_EQ(store.entries(), std::vector<KRRecoveryEntry>{second});
}

TEST_F(KRRecoveryStoreTest, DamagedCopiesAreLoggedSkippedAndLeftForAPerson) {
    KRRecoveryStore store(recoveryFolder());
    ASSERT_TRUE(store.write(entry("/docs/good.txt", u"good")));
    ASSERT_TRUE(store.write(entry("/docs/cut.txt", u"this text is cut short")));
    const fs::path cut = store.fileForDocument("/docs/cut.txt");
    const std::string bytes = readBytes(cut);
    writeBytes(cut, bytes.substr(0, bytes.size() - 3));
    writeBytes(recoveryFolder() / "0000000000000001.recovery", "garbage");
    writeBytes(recoveryFolder() / ".0000000000000002.recovery.AbCdEf", "a write cut short");
    EXPECT_EQ(store.entries(), std::vector<KRRecoveryEntry>{entry("/docs/good.txt", u"good")});
    EXPECT_FALSE(store.read("/docs/cut.txt"));
    EXPECT_EQ(log.count("is damaged"), 3u); // twice the cut copy, once the garbage
    EXPECT_TRUE(fs::exists(cut));
}

TEST_F(KRRecoveryStoreTest, TheJournalSnapshotsChangedTextOncePerInterval) {
    KRRecoveryStore store(recoveryFolder());
    KRRecoveryJournal journal(store, std::chrono::seconds(2));
    const auto start = KRRecoveryJournal::Clock::time_point{} + std::chrono::hours(1);
    int snapshots = 0;
    auto snapshot = [&] {
        ++snapshots;
        return entry("/docs/a.txt", u"version " + std::u16string(1, char16_t(u'0' + snapshots)));
    };
    EXPECT_FALSE(journal.snapshotIfDue(snapshot, start)) << "nothing changed";
    journal.textDidChange();
    EXPECT_TRUE(journal.snapshotIfDue(snapshot, start));
    journal.textDidChange();
    EXPECT_FALSE(journal.snapshotIfDue(snapshot, start + std::chrono::milliseconds(1999)));
    EXPECT_TRUE(journal.snapshotIfDue(snapshot, start + std::chrono::seconds(2)));
    EXPECT_FALSE(journal.snapshotIfDue(snapshot, start + std::chrono::seconds(10))) << "no change since";
    journal.flush();
    EXPECT_EQ(snapshots, 2);
    ASSERT_TRUE(store.read("/docs/a.txt"));
    EXPECT_EQ(store.read("/docs/a.txt")->text, u"version 2");
    EXPECT_EQ(store.read("/docs/a.txt")->reason, "journal");

    journal.textDidChange();
    journal.documentSaved("/docs/a.txt");
    journal.flush();
    EXPECT_FALSE(store.read("/docs/a.txt"));
    EXPECT_FALSE(journal.snapshotIfDue(snapshot, start + std::chrono::seconds(20)))
        << "saved: nothing to keep";
}

// The typing process is killed without warning again and again while its journal writes: each time the
// copy found afterwards is whole, and at least as new as the last one the process knew to be written.
TEST_F(KRRecoveryStoreTest, ACopyKilledInTheMiddleOfWritingIsTheOldOrTheNewWhole) {
    auto textOf = [](int version) {
        // Long enough that a write takes a while; every version differs all through.
        return std::u16string(200000, char16_t(u'a' + version % 26)) + u" version " +
               std::u16string(1, char16_t(u'0' + version % 10));
    };
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            KRRecoveryStore store(recoveryFolder());
            KRRecoveryJournal journal(store, std::chrono::milliseconds(0));
            for (int version = 1;; ++version) {
                journal.textDidChange();
                (void)journal.snapshotIfDue(
                    [&] { return entry("/docs/typed.txt", textOf(version), version); });
                journal.flush();
                if (::write(channel[1], &version, sizeof version) != sizeof version) ::_exit(1);
            }
        }
        ::close(channel[1]);
        int version = 0, known = 0;
        // Lets the child write a few copies, more in every round, then kills it wherever it is.
        for (int seen = 0;
             seen < 3 + round * 4 && ::read(channel[0], &version, sizeof version) == sizeof version;)
            known = version, ++seen;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(channel[0]);
        ASSERT_GT(known, 0);

        KRRecoveryStore store(recoveryFolder());
        const std::optional<KRRecoveryEntry> found = store.read("/docs/typed.txt");
        ASSERT_TRUE(found);
        EXPECT_GE(found->savedAt, known);
        EXPECT_EQ(found->text, textOf(static_cast<int>(found->savedAt)));
        EXPECT_EQ(log.count("is damaged"), 0u);
    }
}

} // namespace
} // namespace kr::test
