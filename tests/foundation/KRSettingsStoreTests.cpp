/*
 * Exercises the JSON-backed settings store. Values set through setObject survive in a fresh store
 * opened on the same file. Failed writes (a file-size limit, a read-only folder, a folder sitting
 * at the file's path) log one line, leave the old file as it was and leave no temporary file
 * behind. A corrupt file reads as empty and is copied aside to settings.json.corrupt on the first
 * change. Concurrent writers and a reader lose no change, and the standard store lives under the
 * KRPaths root.
 */
#include "foundation/KRSettingsStore.h"

#include "foundation/KRJSON.h"
#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"

#include "KRFoundationTestSupport.h"

#include "KRCapturedLog.h"
#include "KRFileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kr;
using namespace kr::test;

namespace {

using LogCapture = kr::test::KRCapturedLog;

// The names in a folder, to see that no temporary file is left behind.
std::vector<std::string> entries(const std::filesystem::path& folder) {
    // Collects only the file names so that the expectations can compare them with plain strings.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // Sorted so that the comparison does not depend on the order in which the directory is
    // iterated.
    std::sort(names.begin(), names.end());
    return names;
}

// "passive" is stored as the text YES through yesNo, so boolForKey has to read a boolean from a
// text.
KRValue sampleConnection() {
    return KRValue(KRValue::Dictionary{
        {"host", KRValue("example.org")}, {"port", KRValue(21)}, {"passive", KRValue::yesNo(true)}});
}

TEST(KRSettingsStoreTest, ValuesSurviveANewStoreOnTheSameFile) {
    TemporaryFolder folder;
    // The Preferences subfolder does not exist yet, so the first successful write has to create
    // it.
    const std::filesystem::path file = folder / "Preferences" / "settings.json";
    {
        KRSettingsStore store(file);
        EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written before the first change";
        KRError error;
        ASSERT_TRUE(store.setObject(KRValue("Vintage"), "Theme", &error)) << error.description;
        ASSERT_TRUE(store.setObject(KRValue(14), "FontSize", &error)) << error.description;
        ASSERT_TRUE(store.setObject(KRValue(1.25), "LineSpacing", &error)) << error.description;
        ASSERT_TRUE(store.setObject(KRValue(true), "ShowInvisibles", &error)) << error.description;
        ASSERT_TRUE(
            store.setObject(KRValue(KRValue::Array{sampleConnection()}), "RemoteConnections", &error));
        ASSERT_TRUE(store.setObject(KRValue(KRValue::Dictionary{{"mini", KRValue("source.mini")}}),
                                    "SyntaxNodeFileExtensionOverrides", &error));
        ASSERT_TRUE(store.setObject(KRValue("temporary"), "Removed", &error));
        ASSERT_TRUE(store.removeObject("Removed", &error)) << error.description;
        // Removing a key that was never set still counts as success.
        EXPECT_TRUE(store.removeObject("NeverSet", &error));
        EXPECT_EQ(store.stringForKey("Theme"), "Vintage");
    }
    KRSettingsStore reopened(file);
    EXPECT_EQ(reopened.stringForKey("Theme"), "Vintage");
    EXPECT_EQ(reopened.integerForKey("FontSize"), 14);
    EXPECT_EQ(reopened.doubleForKey("LineSpacing"), 1.25);
    EXPECT_EQ(reopened.boolForKey("ShowInvisibles"), true);
    ASSERT_TRUE(reopened.arrayForKey("RemoteConnections"));
    EXPECT_EQ(*reopened.arrayForKey("RemoteConnections"), KRValue::Array{sampleConnection()});
    EXPECT_EQ(reopened.arrayForKey("RemoteConnections")->front().boolForKey("passive"), true);
    ASSERT_TRUE(reopened.dictionaryForKey("SyntaxNodeFileExtensionOverrides"));
    EXPECT_EQ(reopened.objectForKey("Removed"), std::nullopt);
    // Six keys remain: Theme, FontSize, LineSpacing, ShowInvisibles, RemoteConnections and the
    // overrides; "Removed" is gone.
    EXPECT_EQ(reopened.dictionaryRepresentation().size(), 6u);
    // Typed getters treat a wrong type as absent; numeric texts still read as numbers.
    EXPECT_EQ(reopened.stringForKey("FontSize"), std::nullopt);
    EXPECT_EQ(reopened.dictionaryForKey("Theme"), std::nullopt);
    // An array has no integer reading, so the answer is nullopt rather than 0.
    EXPECT_EQ(reopened.integerForKey("RemoteConnections"), std::nullopt);

    // The file is plain, stable JSON: writing the same settings again gives the same bytes.
    std::string text = readFile(file);
    KRError error;
    std::optional<KRValue> parsed = KRJSON::read(text, &error);
    ASSERT_TRUE(parsed) << error.description;
    // The file holds exactly the in-memory dictionary and nothing else.
    EXPECT_EQ(*parsed->asDictionary(), reopened.dictionaryRepresentation());
    // Setting the value the store already holds must leave the file byte for byte the same.
    ASSERT_TRUE(reopened.setObject(KRValue("Vintage"), "Theme", &error));
    EXPECT_EQ(readFile(file), text);
    // No temporary file remains after the writes.
    EXPECT_EQ(entries(file.parent_path()), std::vector<std::string>{"settings.json"});
}

TEST(KRSettingsStoreTest, FailedWriteLeavesTheOldFileIntact) {
    // A file-size limit makes the write itself fail, whoever runs the test (root included).
    TemporaryFolder folder;
    const std::filesystem::path file = folder / "settings.json";
    KRSettingsStore store(file);
    KRError error;
    ASSERT_TRUE(store.setObject(KRValue("small"), "a", &error)) << error.description;
    const std::string before = readFile(file);

    LogCapture log;
    bool written;
    {
        // The limit holds only inside this scope. The 100,000-byte value pushes the file past 4096
        // bytes, so the write itself fails with EFBIG.
        const KRFileSizeLimit full(4096);
        ASSERT_TRUE(full.active());
        written = store.setObject(KRValue(std::string(100'000, 'x')), "large", &error);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(error.domain, KRPOSIXErrorDomain);
    EXPECT_EQ(error.code, EFBIG) << error.description;
    // Exactly one log line is written for the failed save.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("settings not saved"), std::string::npos) << log.lines()[0];
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"settings.json"})
        << "temporary file left behind";
    // The change holds for this run and reaches the file with the next successful write.
    EXPECT_TRUE(store.stringForKey("large"));
    ASSERT_TRUE(store.setObject(KRValue(1), "b", &error)) << error.description;
    // The write of "b" also carries the earlier unsaved "large" value, so a fresh store reads all
    // 100,000 characters.
    EXPECT_EQ(KRSettingsStore(file).stringForKey("large")->size(), 100'000u);
}

TEST(KRSettingsStoreTest, AnUnchangedValueIsWrittenAgainOnlyWhileTheFileLacksAChange) {
    TemporaryFolder folder;
    const std::filesystem::path file = folder / "settings.json";
    // Every write puts a new file in place: another inode, while the old one still exists.
    const auto inode = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        return info.st_ino;
    };
    KRSettingsStore store(file);
    // Storing an equal value again does not rewrite the file, so the inode stays the same.
    ASSERT_TRUE(store.setObject(sampleConnection(), "connection"));
    const ino_t written = inode();
    ASSERT_TRUE(store.setObject(sampleConnection(), "connection"));
    EXPECT_EQ(inode(), written);
    // A different value under the same key replaces the file, giving a new inode.
    ASSERT_TRUE(store.setObject(KRValue(21), "connection"));
    EXPECT_NE(inode(), written);

    const std::string large(100'000, 'x');
    {
        LogCapture log;
        const KRFileSizeLimit full(4096);
        ASSERT_TRUE(full.active());
        // The write fails under the size limit, so the store now holds a value the file lacks.
        EXPECT_FALSE(store.setObject(KRValue(large), "large"));
    }
    // The same value again: this time it has to reach the file.
    ASSERT_TRUE(store.setObject(KRValue(large), "large"));
    EXPECT_EQ(KRSettingsStore(file).stringForKey("large"), large);
}

TEST(KRSettingsStoreTest, ReadOnlyFolderLeavesTheOldFileIntact) {
    TemporaryFolder folder;
    const std::filesystem::path file = folder / "settings.json";
    KRSettingsStore store(file);
    KRError error;
    ASSERT_TRUE(store.setObject(KRValue("before"), "a", &error)) << error.description;
    const std::string before = readFile(file);

    // Mode 0555 removes write permission on the folder, so no new file can be created in it.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    LogCapture log;
    bool written = store.setObject(KRValue("after"), "a", &error);
    ::chmod(folder.path().c_str(), 0755);
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";

    EXPECT_FALSE(written);
    EXPECT_EQ(error.code, EACCES) << error.description;
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"settings.json"});
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("settings not saved"), std::string::npos);
}

TEST(KRSettingsStoreTest, CorruptFileIsKeptAsideOnTheFirstChange) {
    struct Case {
        const char* label;
        std::string contents;
    };
    // Three kinds of corrupt content. The binary case is built with an explicit length of 12 so
    // that its leading NUL byte is kept.
    const Case cases[] = {
        {"not JSON", "{ \"Theme\": \"Vint"},
        {"not a dictionary", "[1, 2, 3]"},
        {"binary garbage", std::string("\0\xFF\xFE garbage", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TemporaryFolder folder;
        const std::filesystem::path file = folder / "settings.json";
        // An older .corrupt file already exists; after the first change it must hold the new
        // corrupt contents instead.
        writeFile(folder / "settings.json.corrupt", "an older corrupt file");
        writeFile(file, c.contents);

        LogCapture log;
        KRSettingsStore store(file);
        EXPECT_TRUE(store.dictionaryRepresentation().empty());
        // Reading logs one line that names the file, and leaves the file untouched.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(file.string()), std::string::npos) << log.lines()[0];
        EXPECT_EQ(readFile(file), c.contents) << "reading must not replace the file";

        KRError error;
        // The first change copies the corrupt contents to .corrupt and writes a new file holding
        // only FontSize.
        ASSERT_TRUE(store.setObject(KRValue(12), "FontSize", &error)) << error.description;
        EXPECT_EQ(readFile(folder / "settings.json.corrupt"), c.contents);
        EXPECT_EQ(KRSettingsStore(file).dictionaryRepresentation(),
                  (KRValue::Dictionary{{"FontSize", KRValue(12)}}));
        // Kept once: later changes leave the kept copy alone.
        ASSERT_TRUE(store.setObject(KRValue(13), "FontSize", &error)) << error.description;
        EXPECT_EQ(readFile(folder / "settings.json.corrupt"), c.contents);
    }
}

TEST(KRSettingsStoreTest, UnusablePathIsNeverReplaced) {
    // A folder where the file should be: it cannot be read, kept aside or replaced.
    TemporaryFolder folder;
    const std::filesystem::path file = folder / "settings.json";
    // A directory with an entry inside it sits at the settings path, so the path can be neither
    // read nor replaced.
    std::filesystem::create_directory(file);
    writeFile(file / "inside", "keep me");
    LogCapture log;
    KRSettingsStore store(file);
    EXPECT_EQ(log.lines().size(), 1u);
    KRError error;
    EXPECT_FALSE(store.setObject(KRValue(1), "a", &error));
    EXPECT_FALSE(error.description.empty());
    EXPECT_EQ(readFile(file / "inside"), "keep me");
}

TEST(KRSettingsStoreTest, ConcurrentChangesAllReachTheFile) {
    TemporaryFolder folder;
    const std::filesystem::path file = folder / "settings.json";
    KRSettingsStore store(file);
    // Each writer runs 40 rounds. In each round it sets its own key, sets "shared", and removes
    // its own key when i is a multiple of 4. That removes 10 keys and keeps 30 per thread, so the
    // final dictionary has 61 entries.
    constexpr int perThread = 40;
    std::atomic<bool> failed = false;
    auto writer = [&](int thread) {
        for (int i = 0; i < perThread; ++i) {
            KRError error;
            std::string key = "thread" + std::to_string(thread) + "." + std::to_string(i);
            if (!store.setObject(KRValue(i), key, &error)) failed = true;
            if (!store.setObject(KRValue(thread), "shared", &error)) failed = true;
            if (i % 4 == 0 && !store.removeObject(key, &error)) failed = true;
        }
    };
    std::atomic<bool> stop = false;
    // Reads run alongside the writes until both writers have finished.
    std::thread reader([&] {
        while (!stop) {
            (void)store.integerForKey("shared");
            (void)store.dictionaryRepresentation();
        }
    });
    std::thread first(writer, 0), second(writer, 1);
    first.join();
    second.join();
    stop = true;
    reader.join();

    EXPECT_FALSE(failed);
    KRValue::Dictionary expected;
    for (int thread = 0; thread < 2; ++thread) {
        for (int i = 0; i < perThread; ++i) {
            if (i % 4 != 0)
                expected["thread" + std::to_string(thread) + "." + std::to_string(i)] = KRValue(i);
        }
    }
    // Which thread wrote "shared" last is unknown, so the expected value is whatever the store
    // holds, 0 or 1.
    expected["shared"] = *store.objectForKey("shared");
    EXPECT_EQ(store.dictionaryRepresentation(), expected);
    // A fresh store reading the file sees the same state as the in-memory store.
    EXPECT_EQ(KRSettingsStore(file).dictionaryRepresentation(), expected)
        << "the last file written is the last state";
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"settings.json"});
}

TEST(KRSettingsStoreTest, StandardStoreLivesUnderTheRoot) {
    TemporaryFolder folder;
    // standard() has to build its path from this root: Preferences/settings.json under it.
    KRPaths::setRoot(folder.path());
    KRSettingsStore& store = KRSettingsStore::standard();
    EXPECT_EQ(&store, &KRSettingsStore::standard());
    EXPECT_EQ(store.file(), folder / "Preferences" / "settings.json");
    KRError error;
    EXPECT_TRUE(store.setObject(KRValue("x"), "key", &error)) << error.description;
    EXPECT_TRUE(std::filesystem::exists(folder / "Preferences" / "settings.json"));
    // Clears the root set above.
    KRPaths::setRoot({});
}

} // namespace
