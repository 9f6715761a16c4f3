#pragma once

#include "foundation/KRError.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kr {

class KRSQLiteDatabase;

// One prepared statement in use: bind values (1-based, always as parameters, never spliced into the SQL
// text), step through the rows, read columns (0-based). Returning it to the database resets it.
class KRSQLiteStatement {
public:
    KRSQLiteStatement(KRSQLiteStatement&& other) noexcept;
    KRSQLiteStatement& operator=(KRSQLiteStatement&&) = delete;
    ~KRSQLiteStatement();

    explicit operator bool() const { return statement_ != nullptr; }

    KRSQLiteStatement& bind(int index, int64_t value);
    KRSQLiteStatement& bind(int index, std::string_view value);
    KRSQLiteStatement& bind(int index, const std::optional<std::string>& value); // none binds NULL
    KRSQLiteStatement& bindNull(int index);

    // True while a row is there to read; false at the end or on an error (then failed() is true).
    bool step();
    // Runs a statement that answers no rows; true when it succeeded.
    bool execute();
    bool failed() const { return failed_; }

    bool isNull(int column) const;
    int64_t integer(int column) const;
    std::optional<std::string> text(int column) const; // none for NULL

private:
    friend class KRSQLiteDatabase;
    KRSQLiteStatement(KRSQLiteDatabase* database, sqlite3_stmt* statement, bool cached)
        : database_(database), statement_(statement), cached_(cached) {}

    KRSQLiteDatabase* database_;
    sqlite3_stmt* statement_;
    bool cached_;
    bool failed_ = false;
};

// An SQLite connection. Not thread-safe: its owner keeps every use on one thread or queue. Failures are
// logged with the statement and SQLite's message.
class KRSQLiteDatabase {
public:
    KRSQLiteDatabase() = default;
    ~KRSQLiteDatabase();
    KRSQLiteDatabase(const KRSQLiteDatabase&) = delete;
    KRSQLiteDatabase& operator=(const KRSQLiteDatabase&) = delete;

    // Opens the database file, creating it when missing.
    bool open(const std::filesystem::path& file, KRError* error);
    void close();
    bool isOpen() const { return database_ != nullptr; }

    // Keeps prepared statements by their SQL text for reuse.
    void setShouldCacheStatements(bool cache) { cacheStatements_ = cache; }

    // Runs several statements given as one text. On failure logs "Error executing statement" with the
    // text and SQLite's message; the error's domain is that message and its code SQLite's result code.
    bool executeBatch(const std::string& batch, KRError* error);

    // A statement for sql; test it for success before use (a failed preparation is logged).
    KRSQLiteStatement statement(const std::string& sql);

    bool beginTransaction();
    bool commit();
    void rollback();

    int64_t lastInsertRowId() const;
    std::string lastErrorMessage() const;
    sqlite3* handle() const { return database_; }

private:
    sqlite3* database_ = nullptr;
    bool cacheStatements_ = false;
    std::map<std::string, sqlite3_stmt*, std::less<>> cache_;
};

} // namespace kr
