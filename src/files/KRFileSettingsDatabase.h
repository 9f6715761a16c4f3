#pragma once

#include "files/KRSQLiteDatabase.h"
#include "foundation/KRSerialQueue.h"

#include <filesystem>
#include <optional>
#include <type_traits>

namespace kr {

class KRSettingsStore;

// The per-file settings database "settings.db": the selection to restore, the user's grammar, the preview
// state and the linked remote connections of each file, keyed by the file's path relative to the
// documents folder. All work runs on one serial queue, one transaction at a time; callers on any thread
// wait for theirs.
class KRFileSettingsDatabase {
public:
    static constexpr int kSchemaVersion = 1;
    // The schema of version 1, one statement a line, in this order.
    static const char* const kSchema;

    // Opens (creating) the file, brings an unversioned database to version 1, switches statement caching
    // on and moves the older settings form ("FileSettings" in settings, when given) into the database; that
    // form stays in settings when the move fails. A database of a newer schema version is closed again
    // untouched (isOpen false): nothing is imported into it or written to it.
    KRFileSettingsDatabase(const std::filesystem::path& file, KRSettingsStore* settings);
    ~KRFileSettingsDatabase();
    KRFileSettingsDatabase(const KRFileSettingsDatabase&) = delete;
    KRFileSettingsDatabase& operator=(const KRFileSettingsDatabase&) = delete;

    // The database of the process, in the application-support folder, importing from the standard
    // settings store; made on first use and kept open.
    static KRFileSettingsDatabase& fileDatabaseQueue();

    bool isOpen() const { return database_.isOpen(); }
    const std::filesystem::path& file() const { return file_; }

    // Runs work(database) as one transaction on the queue and answers its result. Work answering false
    // (or an optional without value) rolls the transaction back; anything else commits.
    template <typename Work>
    auto inTransaction(Work&& work) -> std::invoke_result_t<Work, KRSQLiteDatabase&> {
        return queue_.sync([&] {
            using Result = std::invoke_result_t<Work, KRSQLiteDatabase&>;
            if (!database_.isOpen() || !database_.beginTransaction()) return Result{};
            Result result = work(database_);
            if (succeeded(result)) {
                if (!database_.commit()) database_.rollback();
            } else {
                database_.rollback();
            }
            return result;
        });
    }

    // Creates the schema when user_version is 0 (or less) and sets it to 1; a later version is left alone.
    static bool updateDatabase(KRSQLiteDatabase& database);
    // PRAGMA user_version; none when it cannot be read.
    static std::optional<int64_t> schemaVersion(KRSQLiteDatabase& database);
    // Moves the older settings form into the database and removes it from settings.
    static bool importFileSettingsToDB(KRSQLiteDatabase& database, KRSettingsStore& settings);

private:
    template <typename T>
    static bool succeeded(const T& result) {
        if constexpr (std::is_same_v<T, bool>) {
            return result;
        } else if constexpr (requires { result.has_value(); }) {
            return result.has_value();
        } else {
            return true;
        }
    }

    std::filesystem::path file_;
    KRSQLiteDatabase database_;
    KRSerialQueue queue_{"settings.db"};
};

} // namespace kr
