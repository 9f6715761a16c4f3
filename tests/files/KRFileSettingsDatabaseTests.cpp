// settings.db on a real SQLite file: schema and version, the import of the older settings form, the
// per-file values, one link per connection, and the clean-up of vanished files.

#include "KRFilesTestSupport.h"

#include "files/FileInformation.h"
#include "files/KRFileSettingsDatabase.h"
#include "foundation/KRSettingsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

namespace kr {
// gtest looks up PrintTo by argument-dependent lookup, so it must sit in namespace kr beside
// FILinkedConnection; a failed EXPECT_EQ on links then prints each link's uuid and remote path
// instead of raw bytes.
void PrintTo(const FILinkedConnection& link, std::ostream* out) {
    *out << link.uuid() << " " << link.remotePath();
}
} // namespace kr

namespace kr::test {
namespace {

// Each test runs in its own temporary folder from KRTemporaryFolderTest, which also supplies
// folder, log, documents(), writeBytes and readBytes. The database and the settings store
// therefore never carry over between tests.
class KRFileSettingsDatabaseTest : public KRTemporaryFolderTest {
protected:
    // Tests that open this file through raw SQLite create its parent folder themselves first,
    // since sqlite3_open does not create folders.
    fs::path databaseFile() const { return folder / "Application Support" / "settings.db"; }
    fs::path settingsFile() const { return folder / "Preferences" / "settings.json"; }

    // Rows of a query run on the file directly, each row's columns joined with "|" (NULL written "NULL").
    std::vector<std::string> rows(const std::string& sql) {
        // Read-only, so the check never creates or changes the file that some tests compare byte
        // for byte. EXPECT rather than ASSERT is used because gtest's ASSERT macros only work in
        // functions returning void.
        sqlite3* database = nullptr;
        EXPECT_EQ(sqlite3_open_v2(databaseFile().c_str(), &database, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        std::vector<std::string> result;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sqlite3_errmsg(database);
        // If prepare failed, statement stays null, so the loop is skipped and the result is empty.
        // sqlite3_finalize on a null statement does nothing.
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                if (column) row += '|';
                // sqlite3_column_text gives null only for SQL NULL. Numbers come back as their
                // text, so a BOOL true reads "1" and COUNT(*) reads "3".
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                row += text ? text : "NULL";
            }
            result.push_back(row);
        }
        sqlite3_finalize(statement);
        sqlite3_close(database);
        return result;
    }

    // The file is written with one byte so it exists on disk, which the clean-up tests rely on;
    // the FileInformation is bound to the given database.
    FileInformation file(const std::string& relative, KRFileSettingsDatabase& database) {
        writeBytes(documents() / relative, "x");
        return FileInformation(documents() / relative, &database);
    }
};

// The database lives only inside the braces, so it is closed before rows() opens the file.
// Ordering sqlite_master by rowid gives creation order: both tables, then both unique indexes.
TEST_F(KRFileSettingsDatabaseTest, ANewDatabaseGetsTheSchemaAndVersionOne) {
    { KRFileSettingsDatabase database(databaseFile(), nullptr); }
    EXPECT_EQ(rows("PRAGMA user_version"), std::vector<std::string>{"1"});
    EXPECT_EQ(
        rows("SELECT sql FROM sqlite_master ORDER BY rowid"),
        (std::vector<std::string>{
            "CREATE TABLE FileSettings (ID INTEGER PRIMARY KEY, FilePath TEXT, LastSelectedRange TEXT, "
            "CustomSyntaxScopeName TEXT, ShowingRemotePreview BOOL, LocalPreviewPath TEXT, RemotePreviewURL "
            "TEXT)",
            "CREATE TABLE LinkedConnections (ID INTEGER PRIMARY KEY, FileSettingsID INTEGER, RemotePath "
            "TEXT, "
            "UUID TEXT)",
            "CREATE UNIQUE INDEX FileSettings_FilePath ON FileSettings (FilePath)",
            "CREATE UNIQUE INDEX LinkedConnections_FileSettingsID_UUID ON LinkedConnections (FileSettingsID, "
            "UUID)"}));
}

// This file already claims version 1 but has none of the schema's tables. Afterwards only "Other"
// is listed, so the constructor decides by user_version alone and runs no schema.
TEST_F(KRFileSettingsDatabaseTest, ADatabaseAtVersionOneIsNotTouched) {
    fs::create_directories(databaseFile().parent_path());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(databaseFile().c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(raw, "CREATE TABLE Other (A TEXT); PRAGMA user_version = 1;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(raw);
    { KRFileSettingsDatabase database(databaseFile(), nullptr); }
    EXPECT_EQ(rows("SELECT name FROM sqlite_master"), std::vector<std::string>{"Other"});
    EXPECT_EQ(rows("PRAGMA user_version"), std::vector<std::string>{"1"});
}

// The pre-made FileSettings table makes the schema batch fail at its first CREATE TABLE. The
// failure is logged exactly once, yet user_version is still written as 1.
TEST_F(KRFileSettingsDatabaseTest, AFailedSchemaIsLoggedAndTheVersionStillSet) {
    // A table of the schema's name already there makes the batch fail.
    fs::create_directories(databaseFile().parent_path());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(databaseFile().c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE FileSettings (A TEXT);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    { KRFileSettingsDatabase database(databaseFile(), nullptr); }
    EXPECT_EQ(log.count("Error executing statement \"CREATE TABLE FileSettings"), 1u);
    EXPECT_EQ(rows("PRAGMA user_version"), std::vector<std::string>{"1"});
}

// The first block creates sub/existing.txt with range {1, 1} and scope source.old before any older
// form exists. After the import that row reads {7, 0} with a NULL scope, because its old entry
// holds only a range.
TEST_F(KRFileSettingsDatabaseTest, TheOlderSettingsFormIsImportedOnceAndRemoved) {
    {
        // A row that exists before the import is updated, not doubled.
        KRFileSettingsDatabase database(databaseFile(), nullptr);
        FileInformation existing = file("sub/existing.txt", database);
        existing.setLastSelectedRange({1, 1});
        existing.setCustomSyntaxScopeName("source.old");
    }
    {
        KRSettingsStore settings(settingsFile());
        KRValue::Dictionary old = {
            {"a.txt", KRValue(KRValue::Dictionary{
                          {"LastSelectedRange", "{12, 3}"},
                          {"CustomSyntaxScopeName", "source.js"},
                          {"LinkedConnections",
                           KRValue(KRValue::Array{
                               KRValue(KRValue::Dictionary{{"uuid", "U1"}, {"remotePath", "/www/a.txt"}}),
                               KRValue(KRValue::Dictionary{{"uuid", "U2"}}), // no remote path: left out
                               KRValue(KRValue::Dictionary{{"uuid", "U3"}, {"remotePath", "/b/a.txt"}})})}})},
            {"links only.txt", KRValue(KRValue::Dictionary{
                                   {"LinkedConnections", KRValue(KRValue::Array{KRValue(KRValue::Dictionary{
                                                             {"uuid", "U9"}, {"remotePath", "/x"}})})}})},
            {"nothing.txt", KRValue(KRValue::Dictionary{{"Other", "value"}})},
            {"sub/existing.txt", KRValue(KRValue::Dictionary{{"LastSelectedRange", "{7, 0}"}})},
            {"wrong type.txt", KRValue("not a dictionary")},
        };
        // Storing the old form must succeed first. Passing &settings to the constructor is what
        // triggers the import.
        ASSERT_TRUE(settings.setObject(KRValue(old), "FileSettings"));
        KRFileSettingsDatabase database(databaseFile(), &settings);
        // The key is gone from the store right after the constructor returns.
        EXPECT_FALSE(settings.objectForKey("FileSettings"));
    }
    // Traced per entry: a.txt keeps both values; "links only.txt" gets a row with NULL values only
    // because it has links; nothing.txt has no known key and gets no row. "wrong type.txt" is not
    // a dictionary and is skipped.
    EXPECT_EQ(
        rows("SELECT FilePath, LastSelectedRange, CustomSyntaxScopeName FROM FileSettings ORDER BY FilePath"),
        (std::vector<std::string>{"a.txt|{12, 3}|source.js", "links only.txt|NULL|NULL",
                                  "sub/existing.txt|{7, 0}|NULL"}));
    // The join checks that each link points at its own file's ID. Of a.txt's three links, U2 lacks
    // a remote path, so only U1 and U3 arrive; UUID order then gives U1, U3, U9.
    EXPECT_EQ(rows("SELECT f.FilePath, l.UUID, l.RemotePath FROM LinkedConnections l JOIN FileSettings f ON "
                   "f.ID = l.FileSettingsID ORDER BY l.UUID"),
              (std::vector<std::string>{"a.txt|U1|/www/a.txt", "a.txt|U3|/b/a.txt", "links only.txt|U9|/x"}));
    // The store file itself no longer holds the old form.
    KRSettingsStore reread(settingsFile());
    // A fresh store read from disk shows the removal was saved, not only made in memory.
    EXPECT_FALSE(reread.objectForKey("FileSettings"));
}

TEST_F(KRFileSettingsDatabaseTest, PerFileValuesAreKeptByRelativePath) {
    KRFileSettingsDatabase database(databaseFile(), nullptr);
    // The name carries a single quote, double quotes, a semicolon and SQL words. The stored
    // FilePath equals it exactly and the table still exists, so the path is handled as data.
    FileInformation notes = file("dir/it's \"quoted\"; DROP TABLE FileSettings.txt", database);
    // Reading a file that never had settings makes its row and answers the defaults.
    EXPECT_EQ(notes.lastSelectedRange(), (KRRange{0, 0}));
    EXPECT_EQ(rows("SELECT FilePath FROM FileSettings"),
              std::vector<std::string>{"dir/it's \"quoted\"; DROP TABLE FileSettings.txt"});
    EXPECT_FALSE(notes.customSyntaxScopeName());
    EXPECT_FALSE(notes.isShowingRemotePreview());

    notes.setLastSelectedRange({12, 0});
    notes.setCustomSyntaxScopeName("source.c");
    notes.setShowingRemotePreview(true);
    notes.setLocalPreviewPath("preview/a.html");
    notes.setRemotePreviewURL("https://example.org/a");

    // A second description of the same path finds the same row.
    FileInformation again(notes.completeFilePath(), &database);
    EXPECT_EQ(again.fileSettingsId(), notes.fileSettingsId());
    EXPECT_EQ(again.lastSelectedRange(), (KRRange{12, 0}));
    EXPECT_EQ(again.customSyntaxScopeName(), "source.c");
    EXPECT_TRUE(again.isShowingRemotePreview());
    EXPECT_EQ(again.localPreviewPath(), "preview/a.html");
    EXPECT_EQ(again.remotePreviewURL(), "https://example.org/a");
    // true is stored as the integer 1.
    EXPECT_EQ(rows("SELECT LastSelectedRange, ShowingRemotePreview FROM FileSettings"),
              std::vector<std::string>{"{12, 0}|1"});

    // Passing std::nullopt writes SQL NULL rather than an empty string.
    again.setCustomSyntaxScopeName(std::nullopt);
    EXPECT_EQ(rows("SELECT CustomSyntaxScopeName FROM FileSettings"), std::vector<std::string>{"NULL"});

    // A new path is a new file: the settings stay with the old one.
    again.setCompleteFilePath(documents() / "renamed.txt");
    EXPECT_NE(again.fileSettingsId(), notes.fileSettingsId());
    EXPECT_EQ(again.lastSelectedRange(), (KRRange{0, 0}));
}

TEST_F(KRFileSettingsDatabaseTest, AFileHasOneLinkPerConnection) {
    KRFileSettingsDatabase database(databaseFile(), nullptr);
    FileInformation page = file("page.html", database);
    FileInformation other = file("other.html", database);
    // Adding U1 a second time replaces its remote path instead of adding a row, in line with the
    // unique index on (FileSettingsID, UUID). U1 on "other" is a separate row because its
    // FileSettingsID differs.
    page.addLinkedConnection({"U1", "/old/page.html"});
    page.addLinkedConnection({"U2", "/two/page.html"});
    page.addLinkedConnection({"U1", "/new/page.html"});
    other.addLinkedConnection({"U1", "/other.html"});

    // In the order SQLite answers, which the statement does not fix; compared as a set.
    std::vector<FILinkedConnection> links = page.linkedConnections();
    // Sorting by uuid makes the comparison independent of row order.
    std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.uuid() < b.uuid(); });
    EXPECT_EQ(links, (std::vector<FILinkedConnection>{{"U1", "/new/page.html"}, {"U2", "/two/page.html"}}));

    // Removal matches by UUID only; the remote path given here plays no part.
    page.removeLinkedConnection({"U2", "ignored"});
    EXPECT_EQ(page.linkedConnections(), (std::vector<FILinkedConnection>{{"U1", "/new/page.html"}}));
    EXPECT_EQ(other.linkedConnections(), (std::vector<FILinkedConnection>{{"U1", "/other.html"}}));
}

// "gone" has a range and two links. "folder" is a row for a directory that still exists, and
// "inner" is a file inside it. Only gone.txt is deleted from disk.
TEST_F(KRFileSettingsDatabaseTest, CleanUpRemovesTheSettingsOfVanishedFilesOnly) {
    KRFileSettingsDatabase database(databaseFile(), nullptr);
    FileInformation kept = file("kept.txt", database);
    FileInformation gone = file("sub/gone.txt", database);
    FileInformation inner = file("folder/inner.txt", database);
    inner.setLastSelectedRange({0, 1});
    kept.setLastSelectedRange({1, 2});
    kept.addLinkedConnection({"U1", "/kept"});
    gone.setLastSelectedRange({3, 4});
    gone.addLinkedConnection({"U1", "/gone"});
    gone.addLinkedConnection({"U2", "/gone"});
    FileInformation folderRow(documents() / "folder", &database);
    folderRow.setLastSelectedRange({5, 5});
    fs::remove(documents() / "sub" / "gone.txt");

    // The return value counts removed FileSettings rows: one here, even though two links go with
    // it.
    EXPECT_EQ(FileInformation::cleanupFileSettingsDictionary(database, documents()), 1u);
    EXPECT_EQ(rows("SELECT FilePath FROM FileSettings ORDER BY FilePath"),
              (std::vector<std::string>{"folder", "folder/inner.txt", "kept.txt"}));
    // Both of gone's links are deleted along with its row, and kept's link stays.
    EXPECT_EQ(rows("SELECT RemotePath FROM LinkedConnections"), std::vector<std::string>{"/kept"});
    EXPECT_EQ(log.count("cleanupFileSettingsDictionary: need to remove 1 file settings"), 1u);

    // A second run finds nothing to remove and logs a different message.
    EXPECT_EQ(FileInformation::cleanupFileSettingsDictionary(database, documents()), 0u);
    EXPECT_EQ(log.count("cleanupFileSettingsDictionary: no file settings to remove"), 1u);

    // Without the documents folder every file would look vanished: nothing is removed.
    EXPECT_EQ(FileInformation::cleanupFileSettingsDictionary(database, documents() / "missing"), 0u);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM FileSettings"), std::vector<std::string>{"3"});
}

TEST_F(KRFileSettingsDatabaseTest, AnUnopenableDatabaseGivesDefaultsAndNoCrash) {
    // A folder where the database file should be.
    fs::create_directories(databaseFile());
    KRFileSettingsDatabase database(databaseFile(), nullptr);
    EXPECT_FALSE(database.isOpen());
    FileInformation notes = file("a.txt", database);
    notes.setLastSelectedRange({4, 4});
    EXPECT_EQ(notes.lastSelectedRange(), (KRRange{0, 0}));
    EXPECT_FALSE(notes.fileSettingsId());
    EXPECT_TRUE(notes.linkedConnections().empty());
}

TEST_F(KRFileSettingsDatabaseTest, AFileThatIsNoDatabaseIsLoggedLeftAloneAndGivesDefaults) {
    // The text file is not SQLite, so opening fails and SQLite's "file is not a database" message
    // is logged. Reads answer defaults, writes and the clean-up do nothing, and the file keeps its
    // exact bytes.
    const std::string garbage = "this is not an SQLite database, just text that happens to be here\n";
    writeBytes(databaseFile(), garbage);
    {
        KRFileSettingsDatabase database(databaseFile(), nullptr);
        FileInformation notes = file("a.txt", database);
        notes.setLastSelectedRange({4, 4});
        EXPECT_EQ(notes.lastSelectedRange(), (KRRange{0, 0}));
        EXPECT_TRUE(notes.linkedConnections().empty());
        EXPECT_EQ(FileInformation::cleanupFileSettingsDictionary(database, documents()), 0u);
    }
    EXPECT_GE(log.count("file is not a database"), 1u);
    EXPECT_EQ(readBytes(databaseFile()), garbage);
}

// Each of the next three was checked by breaking the code on purpose: removing the old form whatever the
// import answered, importing into and writing a newer database, and opening the file by URI.

TEST_F(KRFileSettingsDatabaseTest, AnImportThatFailsKeepsTheOlderSettings) {
    // A FileSettings table without the columns the import needs makes its first statement fail.
    fs::create_directories(databaseFile().parent_path());
    // FileSettings here has only column A but is stamped version 1, so the schema is skipped and
    // the import's first statement fails. The old form stays in memory and on disk, and neither
    // a.txt nor b.txt leaves a row.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(databaseFile().c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE FileSettings (A TEXT); PRAGMA user_version = 1;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    const KRValue old(KRValue::Dictionary{
        {"a.txt", KRValue(KRValue::Dictionary{{"LastSelectedRange", "{12, 3}"}})},
        {"b.txt", KRValue(KRValue::Dictionary{{"CustomSyntaxScopeName", "source.c"}})},
    });
    {
        KRSettingsStore settings(settingsFile());
        ASSERT_TRUE(settings.setObject(old, "FileSettings"));
        KRFileSettingsDatabase database(databaseFile(), &settings);
        EXPECT_EQ(settings.objectForKey("FileSettings"), old);
    }
    EXPECT_EQ(KRSettingsStore(settingsFile()).objectForKey("FileSettings"), old) << "kept on disk too";
    EXPECT_EQ(rows("SELECT COUNT(*) FROM FileSettings"), std::vector<std::string>{"0"})
        << "nothing half done";
}

// The version-2 file carries the full schema, an extra column and a row for a.txt with range {5,
// 1}.
TEST_F(KRFileSettingsDatabaseTest, ADatabaseOfANewerSchemaVersionIsLeftAlone) {
    fs::create_directories(databaseFile().parent_path());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(databaseFile().c_str(), &raw), SQLITE_OK);
    // The newer layout still has every column this program knows, so only the version can keep it out.
    ASSERT_EQ(sqlite3_exec(raw,
                           (std::string(KRFileSettingsDatabase::kSchema) +
                            "ALTER TABLE FileSettings ADD COLUMN Bookmarks TEXT;"
                            "INSERT INTO FileSettings (FilePath, LastSelectedRange, Bookmarks) VALUES "
                            "('a.txt', '{5, 1}', '1,7');"
                            "PRAGMA user_version = 2;")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    // The bytes are taken after the raw connection closes, so the whole file can be compared once
    // the program is done with it.
    const std::string before = readBytes(databaseFile());
    const KRValue old(
        KRValue::Dictionary{{"b.txt", KRValue(KRValue::Dictionary{{"LastSelectedRange", "{1, 1}"}})}});
    {
        KRSettingsStore settings(settingsFile());
        ASSERT_TRUE(settings.setObject(old, "FileSettings"));
        KRFileSettingsDatabase database(databaseFile(), &settings);
        // A newer user_version counts as not open. The stored {5, 1} is therefore never read, and
        // writes, links, clean-up and the import all do nothing.
        EXPECT_FALSE(database.isOpen());
        FileInformation a = file("a.txt", database);
        EXPECT_EQ(a.lastSelectedRange(), (KRRange{0, 0}));
        a.setLastSelectedRange({9, 9});
        a.addLinkedConnection({"U1", "/a.txt"});
        // With a.txt deleted it would be a clean-up candidate if the database were open; 0 shows
        // nothing ran.
        fs::remove(documents() / "a.txt");
        EXPECT_EQ(FileInformation::cleanupFileSettingsDictionary(database, documents()), 0u);
        EXPECT_EQ(settings.objectForKey("FileSettings"), old) << "not imported into a layout it may not fit";
    }
    EXPECT_EQ(log.count("newer than 1; it is left alone"), 1u);
    EXPECT_EQ(readBytes(databaseFile()), before);
    EXPECT_EQ(rows("PRAGMA user_version"), std::vector<std::string>{"2"});
}

// The root contains an apostrophe, double quotes, '%', '#', '?' and '='. setRoot moves both
// applicationSupportDirectory and documentsDirectory under it, so every path used below carries
// these characters.
TEST_F(KRFileSettingsDatabaseTest, AllWorksUnderARootWhosePathHoldsQuotesAndURICharacters) {
    const fs::path root = folder / "it's \"quoted\" 100% #1 ?x=y";
    KRPaths::setRoot(root);
    const fs::path databasePath = FileInformation::applicationSupportDirectory() / "settings.db";
    {
        KRFileSettingsDatabase database(databasePath, nullptr);
        ASSERT_TRUE(database.isOpen());
        writeBytes(FileInformation::documentsDirectory() / "a 'b'.txt", "x");
        writeBytes(FileInformation::documentsDirectory() / "gone \"c\".txt", "x");
        FileInformation kept(FileInformation::documentsDirectory() / "a 'b'.txt", &database);
        FileInformation gone(FileInformation::documentsDirectory() / "gone \"c\".txt", &database);
        kept.setLastSelectedRange({3, 4});
        gone.setLastSelectedRange({5, 6});
        // A name with double quotes must still match its row for the clean-up to count it as
        // removed.
        fs::remove(gone.completeFilePath());
        EXPECT_EQ(
            FileInformation::cleanupFileSettingsDictionary(database, FileInformation::documentsDirectory()),
            1u);
    }
    EXPECT_TRUE(fs::exists(databasePath)) << "the file is where its path says, not cut at '?' or '#'";
    // Reopening the same path shows the range written in the first block was saved to this very
    // file.
    KRFileSettingsDatabase reopened(databasePath, nullptr);
    FileInformation kept(FileInformation::documentsDirectory() / "a 'b'.txt", &reopened);
    EXPECT_EQ(kept.lastSelectedRange(), (KRRange{3, 4}));
    // The relative path drops the whole root, odd characters included.
    EXPECT_EQ(kept.pathRelativeToDocumentDirectory(), "a 'b'.txt");
}

TEST(KRFileSettingsRangeTest, TheSelectionIsWrittenInBracesAndReadLeniently) {
    // The range is written as "{location, length}" with a space after the comma.
    EXPECT_EQ(FileInformation::stringFromRange({12, 0}), "{12, 0}");
    // "{3,4}" parses without the space, "{7}" gives length 0, and empty or unparsable text gives
    // {0, 0}. 99999999999 exceeds UINT32_MAX (4294967295), so it is clamped to that value instead
    // of wrapping.
    const std::pair<const char*, KRRange> cases[] = {
        {"{12, 0}", {12, 0}}, {"{3,4}", {3, 4}},   {"{7}", {7, 0}},
        {"", {0, 0}},         {"garbage", {0, 0}}, {"{99999999999, 1}", {UINT32_MAX, 1}},
    };
    for (const auto& [text, range] : cases)
        EXPECT_EQ(FileInformation::rangeFromString(text), range) << text;
}

} // namespace
} // namespace kr::test
