// The per-file settings of FileInformation: its row in settings.db and the values kept there.

#include "files/FileInformation.h"
#include "files/KRFileSettingsDatabase.h"
#include "foundation/KRLog.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace kr {

namespace fs = std::filesystem;

KRFileSettingsDatabase& FileInformation::database() const {
    // Without a database given at construction, every settings call uses the process-wide queue.
    return database_ ? *database_ : KRFileSettingsDatabase::fileDatabaseQueue();
}

std::optional<int64_t> FileInformation::fileSettingsId() {
    // A found or made row ID is kept until setCompleteFilePath clears it; a failed lookup is not
    // kept, so the next call tries again.
    if (fileSettingsId_) return fileSettingsId_;
    // Rows are keyed by the path relative to documents, so every object for the same file shares
    // one row.
    const std::string path = pathRelativeToDocumentDirectory();
    fileSettingsId_ = database().inTransaction([&](KRSQLiteDatabase& db) -> std::optional<int64_t> {
        {
            KRSQLiteStatement query = db.statement("SELECT ID FROM FileSettings WHERE FilePath = ?");
            query.bind(1, std::string_view(path));
            if (query.step()) return query.integer(0);
            // A query that could not be prepared or failed while stepping answers none instead of
            // inserting; only a missing row falls through to the insert.
            if (!query || query.failed()) return std::nullopt;
        }
        // Lookup and insert run in the same transaction, so no other caller on the queue can add
        // the same path in between.
        if (!db.statement("INSERT INTO FileSettings (FilePath) VALUES (?)")
                 .bind(1, std::string_view(path))
                 .execute())
            return std::nullopt;
        return db.lastInsertRowId();
    });
    return fileSettingsId_;
}

std::optional<std::string> FileInformation::textColumn(const char* sql) {
    std::optional<int64_t> id = fileSettingsId();
    if (!id) return std::nullopt;
    // The outer optional is none when the query failed and the inner one holds what the column
    // held, none without a row; value_or folds both into one none.
    return database()
        .inTransaction([&](KRSQLiteDatabase& db) -> std::optional<std::optional<std::string>> {
            KRSQLiteStatement query = db.statement(sql);
            // The SQL must take the row ID as its only parameter.
            query.bind(1, *id);
            if (query.step()) return query.text(0);
            if (!query || query.failed()) return std::nullopt;
            return std::optional<std::string>();
        })
        .value_or(std::nullopt);
}

void FileInformation::setTextColumn(const char* sql, const std::optional<std::string>& value) {
    std::optional<int64_t> id = fileSettingsId();
    if (!id) return;
    // The SQL takes the value first and the row ID second; the outcome of execute is not passed
    // on, so a failed write just leaves the old value.
    database().inTransaction(
        [&](KRSQLiteDatabase& db) { return db.statement(sql).bind(1, value).bind(2, *id).execute(); });
}

KRRange FileInformation::lastSelectedRange() {
    std::optional<std::string> text = textColumn("SELECT LastSelectedRange FROM FileSettings WHERE ID = ?");
    // No row, no text or a failed query gives a default KRRange.
    return text ? rangeFromString(*text) : KRRange{};
}

void FileInformation::setLastSelectedRange(KRRange range) {
    setTextColumn("UPDATE FileSettings SET LastSelectedRange = ? WHERE ID = ?", stringFromRange(range));
}

std::optional<std::string> FileInformation::customSyntaxScopeName() {
    return textColumn("SELECT CustomSyntaxScopeName FROM FileSettings WHERE ID = ?");
}

void FileInformation::setCustomSyntaxScopeName(const std::optional<std::string>& scopeName) {
    setTextColumn("UPDATE FileSettings SET CustomSyntaxScopeName = ? WHERE ID = ?", scopeName);
}

bool FileInformation::isShowingRemotePreview() {
    std::optional<int64_t> id = fileSettingsId();
    if (!id) return false;
    return database().inTransaction([&](KRSQLiteDatabase& db) {
        KRSQLiteStatement query = db.statement("SELECT ShowingRemotePreview FROM FileSettings WHERE ID = ?");
        query.bind(1, *id);
        // No row or a failed query reads as false; any nonzero value reads as true.
        return query.step() && query.integer(0) != 0;
    });
}

void FileInformation::setShowingRemotePreview(bool showing) {
    std::optional<int64_t> id = fileSettingsId();
    if (!id) return;
    database().inTransaction([&](KRSQLiteDatabase& db) {
        return db.statement("UPDATE FileSettings SET ShowingRemotePreview = ? WHERE ID = ?")
            .bind(1, int64_t{showing ? 1 : 0})
            .bind(2, *id)
            .execute();
    });
}

std::optional<std::string> FileInformation::localPreviewPath() {
    return textColumn("SELECT LocalPreviewPath FROM FileSettings WHERE ID = ?");
}

void FileInformation::setLocalPreviewPath(const std::optional<std::string>& path) {
    setTextColumn("UPDATE FileSettings SET LocalPreviewPath = ? WHERE ID = ?", path);
}

std::optional<std::string> FileInformation::remotePreviewURL() {
    return textColumn("SELECT RemotePreviewURL FROM FileSettings WHERE ID = ?");
}

void FileInformation::setRemotePreviewURL(const std::optional<std::string>& url) {
    setTextColumn("UPDATE FileSettings SET RemotePreviewURL = ? WHERE ID = ?", url);
}

void FileInformation::addLinkedConnection(const FILinkedConnection& connection) {
    std::optional<int64_t> id = fileSettingsId();
    if (!id) return;
    // The unique index on (FileSettingsID, UUID) makes a second link to the same connection replace the
    // first.
    database().inTransaction([&](KRSQLiteDatabase& db) {
        return db
            .statement("INSERT OR REPLACE INTO LinkedConnections (FileSettingsID, RemotePath, UUID) VALUES "
                       "(?, ?, ?)")
            .bind(1, *id)
            .bind(2, std::string_view(connection.remotePath()))
            .bind(3, std::string_view(connection.uuid()))
            .execute();
    });
}

// Links are matched by connection UUID only; the remote path of the argument plays no part.
void FileInformation::removeLinkedConnection(const FILinkedConnection& connection) {
    std::optional<int64_t> id = fileSettingsId();
    if (!id) return;
    database().inTransaction([&](KRSQLiteDatabase& db) {
        return db.statement("DELETE FROM LinkedConnections WHERE FileSettingsId = ? AND UUID = ?")
            .bind(1, *id)
            .bind(2, std::string_view(connection.uuid()))
            .execute();
    });
}

std::vector<FILinkedConnection> FileInformation::linkedConnections() {
    std::optional<int64_t> id = fileSettingsId();
    if (!id) return {};
    return database()
        .inTransaction([&](KRSQLiteDatabase& db) -> std::optional<std::vector<FILinkedConnection>> {
            KRSQLiteStatement query =
                db.statement("SELECT UUID, RemotePath FROM LinkedConnections WHERE FileSettingsID = ?");
            query.bind(1, *id);
            std::vector<FILinkedConnection> result;
            while (query.step())
                result.emplace_back(query.text(0).value_or(""), query.text(1).value_or(""));
            // A failure after some rows drops them all, so the caller gets an empty list.
            if (!query || query.failed()) return std::nullopt;
            return result;
        })
        .value_or(std::vector<FILinkedConnection>{});
}

size_t FileInformation::cleanupFileSettingsDictionary() {
    return cleanupFileSettingsDictionary(KRFileSettingsDatabase::fileDatabaseQueue(), documentsDirectory());
}

size_t FileInformation::cleanupFileSettingsDictionary(KRFileSettingsDatabase& database,
                                                      const fs::path& documents) {
    KRLog("cleanupFileSettingsDictionary: start");
    using Rows = std::vector<std::pair<std::string, int64_t>>;
    // All rows are read in one transaction first and the file system is scanned outside it, so the
    // queue is not held during the scan.
    const Rows rows = database
                          .inTransaction([](KRSQLiteDatabase& db) -> std::optional<Rows> {
                              KRSQLiteStatement query = db.statement("SELECT ID, FilePath FROM FileSettings");
                              Rows result;
                              while (query.step())
                                  result.emplace_back(query.text(1).value_or(""), query.integer(0));
                              if (!query || query.failed()) return std::nullopt;
                              return result;
                          })
                          .value_or(Rows{});
    // A failed read also ends here, answering 0.
    if (rows.empty()) return 0;
    // A missing or unreadable documents folder (an unmounted card, a moved root) would make every file
    // look vanished; nothing is removed then.
    std::error_code error;
    if (!fs::is_directory(documents, error)) {
        KRLog("cleanupFileSettingsDictionary: no documents folder %s, nothing removed", documents.c_str());
        return 0;
    }
    std::vector<int64_t> vanished;
    for (const auto& [path, id] : rows) {
        // symlink_status keeps a dangling symbolic link counted as present, and only a definite
        // not_found marks a row; other errors keep it.
        const fs::file_status status = fs::symlink_status(documents / path, error);
        if (status.type() == fs::file_type::not_found) vanished.push_back(id);
    }
    if (vanished.empty()) {
        KRLog("cleanupFileSettingsDictionary: no file settings to remove");
        return 0;
    }
    KRLog("cleanupFileSettingsDictionary: need to remove %d file settings",
          static_cast<int>(vanished.size()));
    // All deletes run in one transaction; the first failing statement stops the loop, and the
    // count answered is then 0.
    const bool removed = database.inTransaction([&](KRSQLiteDatabase& db) {
        for (int64_t id : vanished) {
            // A row's links are deleted before the row itself, so no link is left pointing at a
            // removed ID.
            if (!db.statement("DELETE FROM LinkedConnections WHERE FileSettingsID = ?")
                     .bind(1, id)
                     .execute() ||
                !db.statement("DELETE FROM FileSettings WHERE ID = ?").bind(1, id).execute()) {
                return false;
            }
        }
        return true;
    });
    KRLog("cleanupFileSettingsDictionary: done");
    return removed ? vanished.size() : 0;
}

std::string FileInformation::stringFromRange(KRRange range) {
    char text[32];
    // Location 12 and length 3 give "{12, 3}".
    std::snprintf(text, sizeof text, "{%u, %u}", range.location, range.length);
    return text;
}

KRRange FileInformation::rangeFromString(const std::string& text) {
    uint32_t values[2] = {0, 0};
    size_t found = 0;
    // Any non-digit separates numbers, so "{12, 3}" and "12;3" both read as (12, 3); a minus sign
    // is skipped, so "-5" reads as 5, and a single number leaves the length 0.
    for (size_t i = 0; i < text.size() && found < 2;) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        uint64_t value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Each number is clamped at UINT32_MAX instead of wrapping: "99999999999" reads as
            // 4294967295.
            value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[i] - '0'), UINT32_MAX);
            ++i;
        }
        values[found++] = static_cast<uint32_t>(value);
    }
    return {values[0], values[1]};
}

} // namespace kr
