/*
 * Keeps per-file settings and linked remote connections in an SQLite database, with every use of
 * database_ going through queue_. The constructor ensures the folder exists, opens the file, and
 * leaves a database with a newer schema closed. It then brings the schema up to kSchemaVersion and
 * copies the old FileSettings dictionary from the settings store into the tables. The dictionary
 * is removed from the store only when that import reports success. fileDatabaseQueue hands out one
 * shared instance on a fixed path.
 */
#include "files/KRFileSettingsDatabase.h"

#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"
#include "foundation/KRSettingsStore.h"

#include <string>

namespace kr {

// The tables of schema version kSchemaVersion. The unique indexes allow each FilePath once and
// each UUID once per FileSettingsID, which the INSERT OR REPLACE in the import relies on.
const char* const KRFileSettingsDatabase::kSchema =
    "CREATE TABLE FileSettings (ID INTEGER PRIMARY KEY, FilePath TEXT, LastSelectedRange TEXT, "
    "CustomSyntaxScopeName TEXT, ShowingRemotePreview BOOL, LocalPreviewPath TEXT, RemotePreviewURL TEXT);\n"
    "CREATE TABLE LinkedConnections (ID INTEGER PRIMARY KEY, FileSettingsID INTEGER, RemotePath TEXT, UUID "
    "TEXT);\n"
    "CREATE UNIQUE INDEX FileSettings_FilePath ON FileSettings (FilePath);\n"
    "CREATE UNIQUE INDEX LinkedConnections_FileSettingsID_UUID ON LinkedConnections (FileSettingsID, "
    "UUID);\n";

KRFileSettingsDatabase::KRFileSettingsDatabase(const std::filesystem::path& file, KRSettingsStore* settings)
    : file_(file) {
    // When the folder cannot be made, database_ is never opened, and the isOpen check below then
    // ends the constructor.
    queue_.sync([&] {
        KRError error;
        if (!KRPaths::ensureFolder(file_.parent_path(), &error)) {
            KRLog("settings database not opened: %s", error.description.c_str());
            return;
        }
        database_.open(file_, nullptr);
    });
    if (!isOpen()) return;
    const std::optional<int64_t> version = queue_.sync([&] { return schemaVersion(database_); });
    if (version && *version > kSchemaVersion) {
        // Written by a newer program: this one neither changes its layout nor fills it in a form that may
        // not be the newer one's. Settings then answer their defaults, and the older form stays in the store.
        KRLog("settings database %s has schema version %lld, newer than %d; it is left alone", file_.c_str(),
              static_cast<long long>(*version), kSchemaVersion);
        queue_.sync([&] { database_.close(); });
        return;
    }
    // Runs before the import, so the tables exist when it inserts.
    inTransaction([](KRSQLiteDatabase& database) { return updateDatabase(database); });
    queue_.sync([&] { database_.setShouldCacheStatements(true); });
    if (!settings) return;
    // imported is false both when there is nothing to import and when a step fails; either way the
    // store keeps its entry.
    const bool imported = inTransaction(
        [settings](KRSQLiteDatabase& database) { return importFileSettingsToDB(database, *settings); });
    // The old form goes only once it is safely in the database.
    if (imported) settings->removeObject("FileSettings");
}

KRFileSettingsDatabase::~KRFileSettingsDatabase() {
    queue_.sync([&] { database_.close(); });
}

KRFileSettingsDatabase& KRFileSettingsDatabase::fileDatabaseQueue() {
    // A function-local static, made once on first call and returned by every later call, with the
    // database in the application support folder.
    static KRFileSettingsDatabase database(KRPaths::applicationSupportFolder() / "settings.db",
                                           &KRSettingsStore::standard());
    return database;
}

// user_version is 0 in a new database, so 0 means no tables yet.
std::optional<int64_t> KRFileSettingsDatabase::schemaVersion(KRSQLiteDatabase& database) {
    KRSQLiteStatement query = database.statement("PRAGMA user_version");
    if (!query || !query.step()) return std::nullopt;
    return query.integer(0);
}

bool KRFileSettingsDatabase::updateDatabase(KRSQLiteDatabase& database) {
    const std::optional<int64_t> known = schemaVersion(database);
    if (!known) return false;
    const int64_t version = *known;
    // Any version above 0 is taken as current; the constructor already turned away versions above
    // kSchemaVersion.
    if (version > 0) return true;
    if (version == 0) {
        // A failed batch is logged; the version is set all the same so that it is not tried again.
        database.executeBatch(kSchema, nullptr);
    }
    // Reached for 0 after the batch and for a negative version without it. For 0, the CREATE
    // statements run and then kSchemaVersion is stored.
    return database.executeBatch("PRAGMA user_version = " + std::to_string(kSchemaVersion), nullptr);
}

bool KRFileSettingsDatabase::importFileSettingsToDB(KRSQLiteDatabase& database, KRSettingsStore& settings) {
    // The old form is a dictionary keyed by file path, each value holding that file's settings.
    std::optional<KRValue::Dictionary> old = settings.dictionaryForKey("FileSettings");
    if (!old) return false;
    for (const auto& [path, value] : *old) {
        const std::string* range = value.stringForKey("LastSelectedRange");
        const std::string* scope = value.stringForKey("CustomSyntaxScopeName");
        const KRValue::Array* links = value.arrayForKey("LinkedConnections");
        // An entry with none of the three keys adds no row.
        if (!range && !scope && !links) continue;
        // A missing string becomes an empty optional, which is bound in place of a value.
        const std::optional<std::string> rangeText = range ? std::optional(*range) : std::nullopt;
        const std::optional<std::string> scopeText = scope ? std::optional(*scope) : std::nullopt;

        std::optional<int64_t> id;
        {
            // Looks for an existing row, so that importing a path already present updates it
            // instead of clashing with the unique FilePath index.
            KRSQLiteStatement query = database.statement("SELECT ID FROM FileSettings WHERE FilePath = ?");
            query.bind(1, std::string_view(path));
            if (query.step()) id = query.integer(0);
            // A step that finds no row is fine. A statement that did not prepare, or a failed
            // step, ends the import with false.
            if (query.failed() || !query) return false;
        }
        if (id) {
            if (!database
                     .statement("UPDATE FileSettings SET LastSelectedRange = ?, CustomSyntaxScopeName = ? "
                                "WHERE ID = ?")
                     .bind(1, rangeText)
                     .bind(2, scopeText)
                     .bind(3, *id)
                     .execute()) {
                return false;
            }
        } else {
            if (!database
                     .statement("INSERT INTO FileSettings (FilePath, LastSelectedRange, "
                                "CustomSyntaxScopeName) VALUES "
                                "(?, ?, ?)")
                     .bind(1, std::string_view(path))
                     .bind(2, rangeText)
                     .bind(3, scopeText)
                     .execute()) {
                return false;
            }
            // The new row's ID is what the connections below are linked to.
            id = database.lastInsertRowId();
        }
        if (!links) continue;
        for (const KRValue& link : *links) {
            const std::string* uuid = link.stringForKey("uuid");
            const std::string* remotePath = link.stringForKey("remotePath");
            // A link lacking uuid or remotePath is skipped, not treated as a failure.
            if (!uuid || !remotePath) continue;
            // Through the unique index, a second link with the same UUID for this file replaces
            // the first.
            if (!database
                     .statement(
                         "INSERT OR REPLACE INTO LinkedConnections (FileSettingsID, RemotePath, UUID) VALUES "
                         "(?, ?, ?)")
                     .bind(1, *id)
                     .bind(2, std::string_view(*remotePath))
                     .bind(3, std::string_view(*uuid))
                     .execute()) {
                return false;
            }
        }
    }
    return true;
}

} // namespace kr
