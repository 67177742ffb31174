#pragma once
// The served databases (every <name>.sqlite of the data folder is database
// <name>) and one connection's view of them: the current database and the
// statements SQLite runs there, with SQLite's failures told as SQL Server
// tells them.
//
// Everything is served read-only: the files are opened read-only, and a
// statement that would write anywhere (a table, the schema, a temporary
// table, another file through ATTACH or VACUUM INTO, a setting through
// PRAGMA) is refused with SQL Server's permission error before it runs; so
// is a call of any function but SQLite's ordinary ones (none may reveal or
// change the server process).

#include "Tokens.h"
#include "Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora::tds {

struct SqlError : std::runtime_error {
    int number;
    int severity;
    SqlError(int n, int sev, const std::string& text) : std::runtime_error(text), number(n), severity(sev) {}
};

class Catalog {
public:
    struct Entry {
        std::string name;
        std::filesystem::path path;
    };
    explicit Catalog(const std::filesystem::path& dataDir);
    const std::vector<Entry>& databases() const { return entries_; }
    // Database names compare without regard to case, as on SQL Server.
    const Entry* find(std::string_view name) const;

private:
    std::vector<Entry> entries_;
};

struct BoundParam {
    std::string name;  // "@P1", or empty for the next positional "?"
    Value value;
};

class ResultSink {
public:
    virtual ~ResultSink() = default;
    // The columns of the rows that follow; the vector stays as it is until
    // done().
    virtual void columns(const std::vector<Column>& columns) = 0;
    virtual void row(const std::vector<Value>& values) = 0;
    // End of one statement: its rows (selected or changed).
    virtual void done(std::uint64_t rows, bool hadColumns) = 0;
};

// Why a running statement stopped before its end.
enum class Interruption { None, Cancel, ClientGone, TimeLimit, Shutdown };

// Thrown when the client cancelled the statement or went away; the other
// reasons end it with an SqlError.
struct StatementInterrupted {
    Interruption why;
};

class DatabaseSession {
public:
    explicit DatabaseSession(const Catalog& catalog);
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    // The database's name as served; "master" at first.
    const std::string& current() const { return current_; }
    // Makes a database current; throws SqlError 911 when it is not served.
    void use(std::string_view name);

    // Runs SQLite text (one or more statements) on the current database;
    // with `metadataOnly` a result's columns go out without its rows. With
    // `keep`, a text of one statement stays compiled for its next run in the
    // same database (a prepared statement runs again and again): SQLite
    // compiles it again by itself when the schema changes.
    void run(const std::string& sql, const std::vector<BoundParam>& params, ResultSink& sink,
             bool metadataOnly = false, bool keep = false);

    // The compiled statements one session keeps; the least recently used
    // beyond them are finalized.
    static constexpr std::size_t kMaxKept = 64;
    std::size_t keptCount() const { return kept_.size(); }

    // Ends every running statement of every session, now and from now on
    // (the server is stopping).
    static void interruptAll();

    // Ends a statement that works longer than this (0: no limit); the time
    // its client takes to read the rows does not count.
    void setTimeLimit(int milliseconds) { timeLimitMs_ = milliseconds; }

    // Asked about every kWatchIntervalMs while a statement runs, whatever it
    // is doing: Cancel or ClientGone stop it (StatementInterrupted).
    void setWatch(std::function<Interruption()> watch) { watch_ = std::move(watch); }
    static constexpr int kWatchIntervalMs = 50;

    // Asked while a row is being sent (between the chunks of a long value):
    // ends the statement, as it would end while it runs, when it is cancelled,
    // its client has gone, the server is stopping, or its own work is past the
    // time limit (the time spent waiting for a client that does not read is
    // not counted).
    void checkWhileSending();

private:
    sqlite3* handle();
    static std::int64_t nowMs();
    bool shouldStop();
    static std::int64_t threadCpuMs();
    // How long the row being sent has waited on its client so far.
    std::int64_t sendingBlockedMs() const;
    // Ends the statement for `why` (StatementInterrupted or SqlError).
    [[noreturn]] void stopFor(Interruption why);
    // A write or another refused action met while preparing a statement.
    int authorize(int action, const char* a, const char* b);
    [[noreturn]] void fail(sqlite3* db);

    // A statement kept compiled, with the description of its columns while
    // that holds: every column is a table column (an expression's type is
    // read from its first row) and SQLite has not compiled it again since.
    struct Kept {
        std::string database;
        std::string sql;
        sqlite3_stmt* stmt = nullptr;
        std::vector<Column> columns;
        int describedAt = -1;  // SQLite's count of recompiles when described; -1: not kept
    };
    Kept* findKept(const std::string& sql);
    Kept& keep(const std::string& sql, sqlite3_stmt* stmt);

    const Catalog& catalog_;
    std::string current_ = "master";
    std::map<std::string, sqlite3*> open_;
    int timeLimitMs_ = 0;
    std::int64_t deadline_ = 0;  // steady-clock milliseconds
    std::function<Interruption()> watch_;
    std::int64_t nextWatch_ = 0;
    Interruption interrupted_ = Interruption::None;
    std::int64_t sendingSinceMs_ = 0;     // when the row being sent started
    std::int64_t sendingSinceCpuMs_ = 0;  // and the thread's processor time then
    std::optional<SqlError> refused_;
    std::vector<Kept> kept_;  // the most recently used last
};

// A SQLite message as SQL Server's error number and text.
SqlError translateSqliteError(const std::string& message);

// A text that reads as a date-time, in the shared date-time form; other
// values unchanged. SQL Server reads such a text as a date-time when it
// meets a date-time column.
Value normalizeParameter(const Value& v);

} // namespace velmora::tds
