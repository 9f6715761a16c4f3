/*
 * Wraps one SQLite connection and the prepared statements it hands out.
 * KRSQLiteDatabase::statement prepares SQL, or with caching on returns the same sqlite3_stmt again
 * for the same text. The KRSQLiteStatement it returns binds parameters, steps rows and reads
 * columns. Its destructor resets and unbinds a cached statement for the next caller, or finalizes
 * an uncached one. A failed bind or step sets failed_, after which step returns false. close
 * finalizes the cached statements before closing the connection.
 */
#include "files/KRSQLiteDatabase.h"

#include "foundation/KRLog.h"

#include <sqlite3.h>

namespace kr {

KRSQLiteStatement::KRSQLiteStatement(KRSQLiteStatement&& other) noexcept
    : database_(other.database_), statement_(other.statement_), cached_(other.cached_),
      failed_(other.failed_) {
    // Clearing the source's pointer keeps the moved-from object's destructor from resetting or
    // finalizing the same statement a second time.
    other.statement_ = nullptr;
}

KRSQLiteStatement::~KRSQLiteStatement() {
    if (!statement_) return;
    if (cached_) {
        // A cached statement stays owned by the database's cache_; resetting it and clearing its
        // bindings lets the next caller start from the first row with no old values.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    } else {
        sqlite3_finalize(statement_);
    }
}

KRSQLiteStatement& KRSQLiteStatement::bind(int index, int64_t value) {
    if (statement_ && sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) failed_ = true;
    return *this;
}

KRSQLiteStatement& KRSQLiteStatement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so value may be a temporary that ends before
    // step runs.
    if (statement_ && sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                          SQLITE_UTF8) != SQLITE_OK) {
        failed_ = true;
    }
    return *this;
}

KRSQLiteStatement& KRSQLiteStatement::bind(int index, const std::optional<std::string>& value) {
    return value ? bind(index, std::string_view(*value)) : bindNull(index);
}

KRSQLiteStatement& KRSQLiteStatement::bindNull(int index) {
    if (statement_ && sqlite3_bind_null(statement_, index) != SQLITE_OK) failed_ = true;
    return *this;
}

bool KRSQLiteStatement::step() {
    // A failed bind makes step refuse to run, so a statement is never executed with a parameter
    // left unbound.
    if (!statement_ || failed_) return false;
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    // SQLITE_DONE is the normal end; any other code is an error and is logged with the SQL text
    // and the connection's message.
    if (result != SQLITE_DONE) {
        failed_ = true;
        KRLog("Error executing statement \"%s\": %s", sqlite3_sql(statement_),
              sqlite3_errmsg(sqlite3_db_handle(statement_)));
    }
    return false;
}

bool KRSQLiteStatement::execute() {
    // Steps until the end or an error, discarding any rows.
    while (step()) {
    }
    return statement_ && !failed_;
}

bool KRSQLiteStatement::isNull(int column) const {
    // The column readers are meant for the row made current by the latest step that returned true.
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int64_t KRSQLiteStatement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::optional<std::string> KRSQLiteStatement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!bytes) return std::nullopt;
    // The byte count is used rather than stopping at the first zero byte, so text holding NUL
    // characters is read whole.
    return std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

KRSQLiteDatabase::~KRSQLiteDatabase() {
    close();
}

bool KRSQLiteDatabase::open(const std::filesystem::path& file, KRError* error) {
    // Opening again first closes any earlier connection and finalizes its cached statements.
    close();
    const int result = sqlite3_open_v2(
        file.c_str(), &database_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result == SQLITE_OK) {
        // Another process holding the file briefly should not fail a settings write.
        sqlite3_busy_timeout(database_, 2000);
        return true;
    }
    // sqlite3_open_v2 can leave a handle even when it fails; its message is more specific than the
    // generic text for the result code, and the handle must still be closed.
    const std::string message = database_ ? sqlite3_errmsg(database_) : sqlite3_errstr(result);
    KRLog("cannot open database %s: %s", file.c_str(), message.c_str());
    if (error) *error = {message, result, "cannot open database " + file.string() + ": " + message};
    sqlite3_close(database_);
    database_ = nullptr;
    return false;
}

void KRSQLiteDatabase::close() {
    // Every cached statement is finalized before sqlite3_close, which refuses to close a
    // connection that still has unfinalized statements.
    for (auto& [sql, statement] : cache_)
        sqlite3_finalize(statement);
    cache_.clear();
    if (database_) sqlite3_close(database_);
    database_ = nullptr;
}

bool KRSQLiteDatabase::executeBatch(const std::string& batch, KRError* error) {
    char* message = nullptr;
    const int result =
        database_ ? sqlite3_exec(database_, batch.c_str(), nullptr, nullptr, &message) : SQLITE_MISUSE;
    if (result == SQLITE_OK) return true;
    const std::string text = message ? message : sqlite3_errstr(result);
    // sqlite3_exec allocates the message; it is copied into text before being freed.
    sqlite3_free(message);
    KRLog("Error executing statement \"%s\": %s", batch.c_str(), text.c_str());
    if (error) *error = {text, result, text};
    return false;
}

KRSQLiteStatement KRSQLiteDatabase::statement(const std::string& sql) {
    if (cacheStatements_) {
        auto found = cache_.find(sql);
        if (found != cache_.end()) {
            sqlite3_stmt* statement = found->second;
            // In use elsewhere would be a caller's fault; a cached statement is handed out once at a time
            // because all work runs on one queue and each statement is released before the next call.
            return KRSQLiteStatement(this, statement, true);
        }
    }
    sqlite3_stmt* statement = nullptr;
    // The length passed counts the terminating zero, so SQLite need not scan for the end of the
    // text.
    if (!database_ || sqlite3_prepare_v2(database_, sql.c_str(), static_cast<int>(sql.size() + 1), &statement,
                                         nullptr) != SQLITE_OK) {
        KRLog("Error preparing statement \"%s\": %s", sql.c_str(),
              database_ ? sqlite3_errmsg(database_) : "no database");
        sqlite3_finalize(statement);
        // A statement holding no sqlite3_stmt tests false; its binds do nothing and step and
        // execute return false.
        return KRSQLiteStatement(this, nullptr, false);
    }
    // The cache keeps the statement until close finalizes it.
    if (cacheStatements_) cache_.emplace(sql, statement);
    return KRSQLiteStatement(this, statement, cacheStatements_);
}

bool KRSQLiteDatabase::beginTransaction() {
    // EXCLUSIVE takes the write lock at BEGIN rather than at the first write.
    return executeBatch("BEGIN EXCLUSIVE TRANSACTION", nullptr);
}

bool KRSQLiteDatabase::commit() {
    return executeBatch("COMMIT TRANSACTION", nullptr);
}

void KRSQLiteDatabase::rollback() {
    // The result is ignored; executeBatch still logs a failure.
    executeBatch("ROLLBACK TRANSACTION", nullptr);
}

int64_t KRSQLiteDatabase::lastInsertRowId() const {
    // 0 without a connection, the same value SQLite gives when no row has been inserted.
    return database_ ? sqlite3_last_insert_rowid(database_) : 0;
}

std::string KRSQLiteDatabase::lastErrorMessage() const {
    return database_ ? sqlite3_errmsg(database_) : "no database";
}

} // namespace kr
