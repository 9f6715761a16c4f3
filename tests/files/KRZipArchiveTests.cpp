// Zipping and unzipping with archives the tests make themselves, hostile ones included: entries that climb
// out, absolute names, links pointing out, zip bombs that declare or deliver more than there is room for.
// Nothing is ever written outside the new folder, and a failure leaves nothing of it.

#include "KRChildProcess.h"
#include "KRFilesTestSupport.h"

#include "files/KRUnzipArchive.h"
#include "files/KRZipArchive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unzip.h>
#include <zip.h>

#include <sys/stat.h>

namespace kr::test {
namespace {

using ::testing::HasSubstr;

// One entry of an archive made by a test.
struct TestEntry {
    std::string name;
    std::string data;
    bool link = false; // a Unix symbolic link whose target is data
    // When set, the data is stored as it is and the archive claims this uncompressed size (a lie).
    std::optional<uint64_t> declaredSize = std::nullopt;
};

void makeArchive(const fs::path& path, const std::vector<TestEntry>& entries) {
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(archive);
    for (const TestEntry& entry : entries) {
        zip_fileinfo information{};
        if (entry.link) information.external_fa = static_cast<uLong>(S_IFLNK | 0777) << 16;
        const bool raw = entry.declaredSize.has_value();
        ASSERT_EQ(zipOpenNewFileInZip4_64(archive, entry.name.c_str(), &information, nullptr, 0, nullptr, 0,
                                          nullptr, raw ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION, raw ? 1 : 0,
                                          -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                          (3 << 8) | 20, 0, 1),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(archive, entry.data.data(), static_cast<unsigned>(entry.data.size())),
                  ZIP_OK);
        if (raw) {
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                    static_cast<uInt>(entry.data.size()));
            ASSERT_EQ(zipCloseFileInZipRaw64(archive, *entry.declaredSize, crc), ZIP_OK);
        } else {
            ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
        }
    }
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
}

// The entry names of an archive, in order.
std::vector<std::string> entryNames(const fs::path& path) {
    std::vector<std::string> names;
    unzFile archive = unzOpen64(path.c_str());
    if (!archive) return {"(no archive)"};
    for (int result = unzGoToFirstFile(archive); result == UNZ_OK; result = unzGoToNextFile(archive)) {
        char name[1024];
        unz_file_info64 information{};
        unzGetCurrentFileInfo64(archive, &information, name, sizeof name, nullptr, 0, nullptr, 0);
        names.push_back(name);
    }
    unzClose(archive);
    return names;
}

// Every path under root, relative, with file contents: what is on disk, to compare before and after.
std::vector<std::string> everything(const fs::path& root) {
    std::vector<std::string> result;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string line = entry.path().lexically_relative(root).string();
        if (entry.is_symlink())
            line += " -> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            line += "=" + readBytes(entry.path());
        result.push_back(line);
    }
    std::sort(result.begin(), result.end());
    return result;
}

class KRZipArchiveTest : public KRTemporaryFolderTest {
protected:
    fs::path docs;
    void SetUp() override {
        KRTemporaryFolderTest::SetUp();
        docs = documents() / "inner" / "deeper";
        fs::create_directories(docs);
    }
};

TEST_F(KRZipArchiveTest, ZippedItemsUnzipIntoANewFolderBesideTheArchive) {
    writeBytes(docs / "a.txt", "alpha");
    writeBytes(docs / "site" / "index.html", "<p>");
    writeBytes(docs / "site" / "css" / "main.css", "p {}");
    fs::create_directories(docs / "site" / "empty");
    ASSERT_EQ(::mkfifo((docs / "site" / "pipe").c_str(), 0600), 0); // left out, never read
    EXPECT_EQ(KRZipArchive::archiveNameForItems(docs, {docs / "a.txt"}), "a.txt.zip");
    EXPECT_EQ(KRZipArchive::archiveNameForItems(docs, {docs / "a.txt", docs / "site"}), "Archive.zip");

    KRError error;
    ASSERT_TRUE(KRZipArchive::createArchive(docs / "a.txt.zip", {docs / "a.txt"}, &error))
        << error.description;
    EXPECT_EQ(KRZipArchive::archiveNameForItems(docs, {docs / "a.txt"}), "Archive 2.zip");
    ASSERT_TRUE(KRZipArchive::createArchive(docs / "Archive.zip", {docs / "a.txt", docs / "site"}, &error))
        << error.description;
    EXPECT_EQ(entryNames(docs / "Archive.zip"),
              (std::vector<std::string>{"a.txt", "site/css/main.css", "site/index.html"}));
    EXPECT_TRUE(KRZipArchive::isValidArchive(docs / "Archive.zip"));
    EXPECT_FALSE(KRZipArchive::createArchive(docs / "Archive.zip", {docs / "a.txt"}, &error));
    EXPECT_EQ(error.code, EEXIST);

    fs::create_directories(docs / "Archive"); // taken: the next free name is used
    std::vector<double> progress;
    KRUnzipArchive::Options options;
    options.progress = [&](double value) { progress.push_back(value); };
    const auto unpacked = KRUnzipArchive::unzipArchive(docs / "Archive.zip", &error, options);
    ASSERT_TRUE(unpacked) << error.description;
    EXPECT_EQ(*unpacked, docs / "Archive 2");
    EXPECT_EQ(everything(*unpacked),
              (std::vector<std::string>{"a.txt=alpha", "site", "site/css", "site/css/main.css=p {}",
                                        "site/index.html=<p>"}));
    EXPECT_EQ(progress, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
    for (const auto& entry : fs::directory_iterator(docs))
        EXPECT_FALSE(entry.path().filename().string().starts_with("._")) << entry.path();
}

TEST_F(KRZipArchiveTest, AnArchiveThatWouldReachOutsideItsFolderUnpacksNothing) {
    const std::vector<std::pair<const char*, std::vector<TestEntry>>> cases = {
        {"climbs out", {{"ok.txt", "fine"}, {"../../escaped.txt", "evil"}}},
        {"climbs out later in the name", {{"a/b/../../../escaped.txt", "evil"}}},
        {"absolute", {{"/tmp/quillomat-absolute.txt", "evil"}}},
        {"backslashes", {{"..\\..\\escaped.txt", "evil"}}},
        {"drive letter", {{"C:/escaped.txt", "evil"}}},
        {"link to an absolute path", {{"etc", "/etc", true}, {"etc/escaped.txt", "evil"}}},
        {"link climbing out", {{"up", "../..", true}, {"up/escaped.txt", "evil"}}},
        {"link climbing out through a folder", {{"sub/up", "../../x", true}}},
    };
    for (const auto& [what, entries] : cases) {
        SCOPED_TRACE(what);
        const fs::path archive = docs / "hostile.zip";
        makeArchive(archive, entries);
        const std::vector<std::string> before = everything(folder);
        KRError error;
        EXPECT_FALSE(KRUnzipArchive::unzipArchive(archive, &error));
        EXPECT_THAT(error.description, HasSubstr("outside its folder. Nothing was unpacked."));
        EXPECT_EQ(everything(folder), before);
        EXPECT_FALSE(fs::exists("/tmp/quillomat-absolute.txt"));
        fs::remove(archive);
    }
}

TEST_F(KRZipArchiveTest, LinksThatStayInsideAreMadeButNeverFollowedWhileUnpacking) {
    // The link itself points inside; an entry written "through" it would still land in another folder of
    // the archive, which writing without following links refuses: the whole unzip fails and is removed.
    makeArchive(docs / "links.zip", {{"sub/file.txt", "x"}, {"sub/here", "file.txt", true}});
    KRError error;
    const auto unpacked = KRUnzipArchive::unzipArchive(docs / "links.zip", &error);
    ASSERT_TRUE(unpacked) << error.description;
    EXPECT_EQ(everything(*unpacked),
              (std::vector<std::string>{"sub", "sub/file.txt=x", "sub/here -> file.txt"}));

    makeArchive(docs / "through.zip", {{"other/x", "x"}, {"link", "other", true}, {"link/y.txt", "y"}});
    EXPECT_FALSE(KRUnzipArchive::unzipArchive(docs / "through.zip", &error));
    EXPECT_FALSE(fs::exists(docs / "through"));
    EXPECT_FALSE(error.description.empty());
}

TEST_F(KRZipArchiveTest, AZipBombStopsWithAnErrorAndLeavesNothing) {
    const std::string megabyte(1 << 20, '\0');
    KRUnzipArchive::Options small;
    small.maximumTotalSize = 3 << 20;
    const std::vector<std::string> before = everything(folder);
    KRError error;

    // Declared sizes past the limit: refused before anything is written.
    makeArchive(docs / "bomb.zip", {{"1", megabyte}, {"2", megabyte}, {"3", megabyte}, {"4", megabyte}});
    EXPECT_FALSE(KRUnzipArchive::unzipArchive(docs / "bomb.zip", &error, small));
    EXPECT_EQ(error.description, "The archive would unpack to 4.0 MB or more, more than there is room for. "
                                 "Nothing was kept.");
    fs::remove(docs / "bomb.zip");
    EXPECT_EQ(everything(folder), before);

    // Declared sizes past any free space, whatever the limit: 5,000 entries of almost 4 GiB each.
    std::vector<TestEntry> huge;
    for (int i = 0; i < 5000; ++i)
        huge.push_back({"huge" + std::to_string(i), "tiny", false, 0xFFFFFFFEu});
    makeArchive(docs / "huge.zip", huge);
    EXPECT_FALSE(KRUnzipArchive::unzipArchive(docs / "huge.zip", &error, {.maximumTotalSize = UINT64_MAX}));
    EXPECT_THAT(error.description, HasSubstr("more than there is room for"));
    fs::remove(docs / "huge.zip");

    // Sizes that lie low: what really comes is more than declared, and what was written goes again.
    makeArchive(docs / "liar.zip", {{"first.txt", "fine"}, {"liar.bin", megabyte, false, 10}});
    EXPECT_FALSE(KRUnzipArchive::unzipArchive(docs / "liar.zip", &error));
    EXPECT_FALSE(error.description.empty());
    fs::remove(docs / "liar.zip");
    EXPECT_EQ(everything(folder), before);

    // The disk fills while unpacking: what was written goes again.
    makeArchive(docs / "big.zip", {{"first.txt", "fine"}, {"big.bin", megabyte}});
    const KRChildOutcome outcome = KRRunInChild({.fileSize = 65536}, [&](KRError* failure) {
        return KRUnzipArchive::unzipArchive(docs / "big.zip", failure).has_value();
    });
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_THAT(outcome.description, HasSubstr("“big.bin”"));
    EXPECT_FALSE(fs::exists(docs / "big"));
}

TEST_F(KRZipArchiveTest, AFileThatIsNoArchiveAndAFullDiskWhileZippingAreReported) {
    writeBytes(docs / "fake.zip", "not an archive");
    EXPECT_FALSE(KRZipArchive::isValidArchive(docs / "fake.zip"));
    KRError error;
    EXPECT_FALSE(KRUnzipArchive::unzipArchive(docs / "fake.zip", &error));
    EXPECT_EQ(error.description, "“fake.zip” is not a zip archive.");
    EXPECT_FALSE(fs::exists(docs / "fake"));

    // Random bytes compress badly, so the archive outgrows the limit.
    std::string noise(256 * 1024, '\0');
    uint32_t state = 1;
    for (char& c : noise) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    writeBytes(docs / "noise.bin", noise);
    const std::vector<std::string> before = everything(docs);
    const KRChildOutcome outcome = KRRunInChild({.fileSize = 65536}, [&](KRError* failure) {
        return KRZipArchive::createArchive(docs / "noise.bin.zip", {docs / "noise.bin"}, failure);
    });
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_FALSE(outcome.description.empty());
    EXPECT_EQ(everything(docs), before);
}

} // namespace
} // namespace kr::test
