/*
 * Serves read-only SQL over SQLite files to a client that expects SQL Server. Catalog lists the
 * .sqlite files of a folder. DatabaseSession opens one connection per database on first use; it
 * compiles, binds and steps each statement of a text and passes columns, rows and counts to a
 * ResultSink. Each connection has an authorizer that refuses writes, schema changes and unlisted
 * functions while statements compile. Its progress handler lets a shutdown, the time limit or the
 * session's watch stop a running statement. Failures come back as SqlError with SQL Server's
 * numbers, and the first refusal takes precedence over SQLite's own message.
 */
#include "Database.h"

#include "SqlText.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace velmora::tds {

// Each regular file ending in .sqlite directly in dataDir becomes a database named by its file
// name without extension, e.g. "sales.sqlite" becomes "sales". With the error_code form, a folder
// that cannot be opened leaves the catalog empty instead of throwing.
Catalog::Catalog(const std::filesystem::path& dataDir)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dataDir, ec)) {
        if (e.path().extension() == ".sqlite" && e.is_regular_file())
            entries_.push_back({e.path().stem().string(), e.path()});
    }
    // The comparison is case-sensitive and bytewise, so databases() has a fixed order, and find
    // returns the first in that order when two names differ only in case.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

// This is a linear search that returns a pointer into entries_, which is filled only by the
// constructor and so stays valid while the Catalog lives.
const Catalog::Entry* Catalog::find(std::string_view name) const
{
    for (const auto& e : entries_)
        if (equalsIgnoreCase(e.name, name))
            return &e;
    // Null tells the caller the name is not served; use and handle turn it into error 911.
    return nullptr;
}

namespace {

// Every session in the process shares this flag. interruptAll sets it, only ever to true, and the
// threads running statements read it in shouldStop and checkWhileSending.
std::atomic<bool> stopping{false};

// SQL Server's refusal of an action that no grant allows (a schema change,
// a setting, another file).
SqlError notPermitted()
{
    return SqlError(297, 16, "The user does not have permission to perform this action.");
}

// The functions a statement may call: SQLite's ordinary scalar, aggregate,
// date and time, mathematical and window functions. Any other (one that
// tells an address inside this process, loads code, reads the build or the
// file layout) is no function of this server.
bool isServedFunction(std::string_view name)
{
    // Names are compared case-insensitively one by one, so "UPPER" and "upper" both pass. A name
    // absent here makes authorize deny the statement with error 195 while it compiles.
    static const char* const served[] = {
        "abs", "changes", "char", "coalesce", "concat", "concat_ws", "format", "glob", "hex", "ifnull", "iif",
        "instr", "last_insert_rowid", "length", "like", "likelihood", "likely", "lower", "ltrim", "max", "min",
        "nullif", "octet_length", "printf", "quote", "random", "randomblob", "replace", "round", "rtrim", "sign",
        "soundex", "substr", "substring", "total_changes", "trim", "typeof", "unhex", "unicode", "unlikely",
        "upper", "zeroblob",
        // aggregates
        "avg", "count", "group_concat", "string_agg", "sum", "total",
        // date and time
        "date", "datetime", "julianday", "strftime", "time", "timediff", "unixepoch",
        // mathematics
        "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "ceil", "ceiling", "cos", "cosh", "degrees",
        "exp", "floor", "ln", "log", "log10", "log2", "mod", "pi", "pow", "power", "radians", "sin", "sinh", "sqrt",
        "tan", "tanh", "trunc",
        // window functions
        "cume_dist", "dense_rank", "first_value", "lag", "last_value", "lead", "nth_value", "ntile", "percent_rank",
        "rank", "row_number"};
    for (const char* f : served)
        if (equalsIgnoreCase(name, f))
            return true;
    return false;
}

} // namespace

// This only sets the shared flag. Each running statement sees it at its next progress callback or
// sending check, and since nothing clears it, statements started later are stopped at their first
// callback too.
void DatabaseSession::interruptAll()
{
    stopping = true;
}

std::int64_t DatabaseSession::nowMs()
{
    // These are steady-clock milliseconds, so deadlines are unaffected by changes to the wall
    // clock; the values are only compared with each other.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

DatabaseSession::DatabaseSession(const Catalog& catalog) : catalog_(catalog) {}

// Statements are finalized before their connections are closed, because sqlite3_close refuses to
// close a connection that still has unfinalized statements.
DatabaseSession::~DatabaseSession()
{
    for (Kept& k : kept_)
        sqlite3_finalize(k.stmt);
    for (auto& [name, db] : open_)
        sqlite3_close(db);
}

// The search starts from the most recently used end and matches both the text and the current
// database, because the same text compiled in another database refers to other tables.
DatabaseSession::Kept* DatabaseSession::findKept(const std::string& sql)
{
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        if (it->sql == sql && it->database == current_) {
            // The most recently used goes last.
            std::rotate(std::prev(it.base()), it.base(), kept_.end());
            return &kept_.back();
        }
    }
    return nullptr;
}

DatabaseSession::Kept& DatabaseSession::keep(const std::string& sql, sqlite3_stmt* stmt)
{
    // At kMaxKept the front element, the least recently used, is finalized and dropped before the
    // new one is added.
    if (kept_.size() >= kMaxKept) {
        sqlite3_finalize(kept_.front().stmt);
        kept_.erase(kept_.begin());
    }
    // describedAt starts at -1, which no recompile count equals, so the first run always describes
    // the columns.
    kept_.push_back(Kept{current_, sql, stmt, {}, -1});
    return kept_.back();
}

void DatabaseSession::use(std::string_view name)
{
    // "master" is accepted in any case without the catalog. Every other name is replaced by the
    // catalog's spelling, so open_ and kept_ see one key per database.
    if (equalsIgnoreCase(name, "master")) {
        current_ = "master";
        return;
    }
    const auto* e = catalog_.find(name);
    if (!e)
        throw SqlError(911, 16, "Database '" + std::string(name)
                                    + "' does not exist. Make sure that the name is entered correctly.");
    current_ = e->name;
}

sqlite3* DatabaseSession::handle()
{
    // Connections are opened on first use and stay in open_, one per database name, until the
    // session ends.
    auto it = open_.find(current_);
    if (it != open_.end())
        return it->second;
    sqlite3* db = nullptr;
    int rc;
    // NOMUTEX leaves locking to the caller, so a connection must be used only by the thread
    // running this session.
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    if (current_ == "master") {
        // master has no file; it is an empty in-memory database, opened read-only like the others.
        rc = sqlite3_open_v2(":memory:", &db, flags, nullptr);
    } else {
        const auto* e = catalog_.find(current_);
        if (!e)
            throw SqlError(911, 16, "Database '" + current_ + "' does not exist. Make sure that the name is entered correctly.");
        rc = sqlite3_open_v2(e->path.c_str(), &db, flags, nullptr);
    }
    if (rc != SQLITE_OK) {
        // A failed open may still return a handle that carries the message and must be closed; a
        // null handle means none could be allocated.
        const std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw SqlError(4060, 11, "Cannot open database \"" + current_ + "\": " + msg);
    }
    // No other file may be reached from here, and the schema stays as it is.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    // Defensive mode blocks features that could corrupt the database file, and the next line turns
    // off extension loading.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // The authorizer runs while each statement is prepared and receives this session as its data.
    // The session must therefore outlive the connection, and the destructor closes connections
    // before the session is gone.
    sqlite3_set_authorizer(
        db,
        [](void* self, int action, const char* a, const char* b, const char*, const char*) {
            return static_cast<DatabaseSession*>(self)->authorize(action, a, b);
        },
        this);
    // A read waits up to 5000 ms for a lock held by another writer of the file before it fails as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    // SQLite calls shouldStop every 1000 virtual machine instructions. A nonzero return ends the
    // statement with SQLITE_INTERRUPT, which fail maps to the reason stored in interrupted_.
    sqlite3_progress_handler(
        db, 1000, [](void* self) -> int { return static_cast<DatabaseSession*>(self)->shouldStop() ? 1 : 0; }, this);
    open_[current_] = db;
    return db;
}

bool DatabaseSession::shouldStop()
{
    // The checks run in order: shutdown, then the deadline, then the watch. The first that applies
    // is recorded in interrupted_ for fail to read.
    if (stopping) {
        interrupted_ = Interruption::Shutdown;
        return true;
    }
    const std::int64_t now = nowMs();
    // A deadline_ of 0 means no limit; run sets it from timeLimitMs_ at the start of each text.
    if (deadline_ != 0 && now > deadline_) {
        interrupted_ = Interruption::TimeLimit;
        return true;
    }
    // The watch is asked at most once per kWatchIntervalMs, however often SQLite calls back. With
    // nextWatch_ at 1050, a callback at 1020 skips it, and one at 1060 asks and moves nextWatch_
    // to 1110.
    if (watch_ && now >= nextWatch_) {
        nextWatch_ = now + kWatchIntervalMs;
        const Interruption seen = watch_();
        if (seen != Interruption::None) {
            interrupted_ = seen;
            return true;
        }
    }
    return false;
}

int DatabaseSession::authorize(int action, const char* a, const char* b)
{
    // Asked for every table and column a statement reads while it compiles:
    // nothing is built here unless the action is refused.
    auto refuse = [&](SqlError e) {
        // Only the first refusal of a statement is kept, and fail throws it ahead of SQLite's own
        // message; run clears it before each statement.
        if (!refused_)
            refused_ = std::move(e);
        return SQLITE_DENY;
    };
    const std::string_view object = a ? a : "";
    auto denied = [&](const char* what) {
        return refuse(SqlError(229, 14, std::string("The ") + what + " permission was denied on the object '"
                                            + std::string(object) + "', database '" + current_ + "', schema 'dbo'."));
    };
    auto createDenied = [&](const char* what) {
        return refuse(SqlError(262, 14, std::string(what) + " permission denied in database '" + current_ + "'."));
    };
    // CREATE, DROP and ALTER first ask to change the schema table: let them
    // come to their own refusal, which names what was asked.
    const bool schemaTable = object == "sqlite_master" || object == "sqlite_temp_master" || object == "sqlite_schema"
        || object == "sqlite_temp_schema";
    // Writes to the schema table pass here so that the CREATE, DROP or ALTER action that comes
    // with them is the one refused, with its own message.
    if (schemaTable && (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE))
        return SQLITE_OK;
    switch (action) {
    // Plain data writes get error 229, which names the table as the object whose permission is
    // missing.
    case SQLITE_INSERT: return denied("INSERT");
    case SQLITE_UPDATE: return denied("UPDATE");
    case SQLITE_DELETE: return denied("DELETE");
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_VTABLE: return createDenied("CREATE TABLE");
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW: return createDenied("CREATE VIEW");
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX: return createDenied("CREATE INDEX");
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER: return createDenied("CREATE TRIGGER");
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_REINDEX:
    // Any action that would change the schema, reach another file, or rebuild indexes or
    // statistics gets the general error 297.
    case SQLITE_ANALYZE: return refuse(notPermitted());
    case SQLITE_FUNCTION: {
        // For this action SQLite passes the function name in b, and a is null.
        const std::string_view function = b ? b : "";
        if (isServedFunction(function))
            return SQLITE_OK;
        return refuse(SqlError(195, 15, "'" + std::string(function) + "' is not a recognized built-in function name."));
    }
    case SQLITE_PRAGMA: {
        // A pragma that only describes the schema may be read; one that sets
        // anything may not.
        static const char* const readers[] = {"table_info", "table_xinfo", "index_list", "index_info",
                                              "index_xinfo", "foreign_key_list"};
        if (!b)
            return SQLITE_OK;
        for (const char* r : readers)
            if (equalsIgnoreCase(object, r))
                return SQLITE_OK;
        return refuse(notPermitted());
    }
    // Reads, SELECT, transactions and every other action not named above pass.
    default: return SQLITE_OK;
    }
}

void DatabaseSession::stopFor(Interruption why)
{
    // The reason is cleared before throwing, so a later statement in this session starts without a
    // stale one.
    interrupted_ = Interruption::None;
    switch (why) {
    case Interruption::Cancel:
    // These two leave as StatementInterrupted, not as an SqlError.
    case Interruption::ClientGone: throw StatementInterrupted{why};
    case Interruption::TimeLimit:
        throw SqlError(3617, 16, "The statement ran longer than this server allows (" + std::to_string(timeLimitMs_)
                                     + " ms) and was ended.");
    case Interruption::Shutdown:
    // Shutdown and None both fall through to error 6005.
    case Interruption::None: break;
    }
    throw SqlError(6005, 16, "SHUTDOWN is in progress.");
}

void DatabaseSession::fail(sqlite3* db)
{
    const int code = sqlite3_errcode(db);
    if (refused_)  // the statement failed because we refused a part of it
        throw *refused_;
    // An interrupt the session did not cause is translated like any other SQLite message.
    if (code == SQLITE_INTERRUPT && interrupted_ != Interruption::None)
        stopFor(interrupted_);
    throw translateSqliteError(sqlite3_errmsg(db));
}

std::int64_t DatabaseSession::threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // For example, 2 s and 345678901 ns give 2345 ms; the part below a millisecond is dropped.
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::int64_t DatabaseSession::sendingBlockedMs() const
{
    // This is wall time minus processor time since the row began to be sent. If 300 ms passed and
    // the thread used 40 ms, 260 ms were spent waiting on the client; the result is floored at 0
    // because the two clocks round separately.
    return std::max<std::int64_t>(0, (nowMs() - sendingSinceMs_) - (threadCpuMs() - sendingSinceCpuMs_));
}

void DatabaseSession::checkWhileSending()
{
    // This path throws directly instead of returning a flag, since no SQLite call is running here
    // to be interrupted.
    if (stopping)
        stopFor(Interruption::Shutdown);
    const std::int64_t now = nowMs();
    // The deadline moves by how long this row has waited so far. With a deadline of 1000, sending
    // begun at 900 with 20 ms of processing, and now at 1300, the wait is 380; 1300 is not past
    // 1380, so the statement goes on.
    if (deadline_ != 0 && now > deadline_ + sendingBlockedMs())
        stopFor(Interruption::TimeLimit);
    if (watch_ && now >= nextWatch_) {
        nextWatch_ = now + kWatchIntervalMs;
        const Interruption seen = watch_();
        if (seen != Interruption::None)
            stopFor(seen);
    }
}

SqlError translateSqliteError(const std::string& message)
{
    // The lambda matches a prefix at the start of the message and puts the remainder in rest.
    auto after = [&](const std::string& prefix, std::string& rest) {
        if (message.compare(0, prefix.size(), prefix) != 0)
            return false;
        rest = message.substr(prefix.size());
        return true;
    };
    std::string rest;
    if (after("no such table: ", rest)) {
        return SqlError(208, 16, "Invalid object name '" + rest + "'.");
    }
    if (after("no such column: ", rest)) {
        // Only the part after the last dot is kept, e.g. "no such column: t.price" gives "Invalid
        // column name 'price'."
        const auto dot = rest.rfind('.');
        if (dot != std::string::npos)
            rest = rest.substr(dot + 1);
        return SqlError(207, 16, "Invalid column name '" + rest + "'.");
    }
    if (after("ambiguous column name: ", rest))
        return SqlError(209, 16, "Ambiguous column name '" + rest + "'.");
    // near "FROM": syntax error gives "Incorrect syntax near 'FROM'."; a near message of another
    // shape falls through to the later checks.
    if (after("near \"", rest)) {
        const auto q = rest.find("\": syntax error");
        if (q != std::string::npos)
            return SqlError(102, 15, "Incorrect syntax near '" + rest.substr(0, q) + "'.");
    }
    if (message == "incomplete input")
        return SqlError(102, 15, "Incorrect syntax near the end of the statement.");
    if (message.find("readonly database") != std::string::npos)
        return SqlError(3906, 16, "Failed to update database because the database is read-only.");
    if (after("no such function: ", rest))
        return SqlError(195, 15, "'" + rest + "' is not a recognized built-in function name.");
    // Any other message keeps SQLite's text under error 50000.
    return SqlError(50000, 16, message);
}

Value normalizeParameter(const Value& v)
{
    // Only text of 8 to 40 bytes is tried as a date-time; numbers, nulls and binary values come
    // back unchanged.
    if (v.kind != Value::Kind::Text || v.s.size() < 8 || v.s.size() > 40)
        return v;
    if (const auto dt = parseDateTime(v.s))
        return Value::text(formatDateTime(*dt));
    return v;
}

namespace {

// Ends a statement's run however it ends: a kept statement is reset for its
// next run (a statement left stepping would hold its read transaction), any
// other is finalized.
struct StmtGuard {
    sqlite3_stmt* s = nullptr;
    bool kept = false;
    ~StmtGuard()
    {
        if (!kept) {
            sqlite3_finalize(s);
            return;
        }
        // clear_bindings sets every parameter back to null, so no value bound for this run reaches
        // the next one.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

// Whether nothing but blanks and semicolons is left of a text.
bool onlyBlanks(const char* p, const char* end)
{
    // run uses this to tell whether the first statement was the whole text, i.e. whether what
    // follows it is only blanks and semicolons.
    for (; p < end; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';')
            return false;
    return true;
}

// Whether a column of that name in one of the tables the statement reads
// from is declared as a date or time.
bool isDateColumn(sqlite3* db, const std::vector<Token>& tokens, const std::string& column)
{
    // Only the name right after each FROM or JOIN, past any spaces, is looked up. Any of those
    // tables that declares the column with DATE or TIME in its type gives true.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::Word ||
            !(equalsIgnoreCase(tokens[i].text, "from") || equalsIgnoreCase(tokens[i].text, "join")))
            continue;
        std::size_t t = i + 1;
        while (t < tokens.size() && tokens[t].kind == Token::Space)
            ++t;
        if (t >= tokens.size() || (tokens[t].kind != Token::Word && tokens[t].kind != Token::Quoted))
            continue;
        const std::string table = identifierName(tokens[t]);
        const char* type = nullptr;
        // A missing table or column, or a column with no declared type, is skipped rather than
        // treated as an error.
        if (sqlite3_table_column_metadata(db, nullptr, table.c_str(), column.c_str(), &type, nullptr, nullptr, nullptr,
                                          nullptr) != SQLITE_OK || !type)
            continue;
        std::string upper(type);
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // After upper-casing, "datetime", "DATE" and "timestamp" all match.
        if (upper.find("DATE") != std::string::npos || upper.find("TIME") != std::string::npos)
            return true;
    }
    return false;
}

// Whether the statement's parameter `index` (1-based) is compared with a date
// or time column ("날짜>=@P1", "@P1 < 날짜"): SQL Server then converts the
// text to a date and refuses one that is none.
bool comparedWithDateColumn(sqlite3_stmt* s, int index)
{
    const char* sql = sqlite3_sql(s);
    if (!sql)
        return false;
    // The text is tokenized again on each call, which bindValue makes only for text that is
    // neither blank nor a date-time.
    const std::vector<Token> tokens = tokenize(sql);
    const char* name = sqlite3_bind_parameter_name(s, index);
    int positional = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& tok = tokens[i];
        bool here = false;
        // A named parameter matches a variable token of the same name in any case. Otherwise the
        // "?" tokens are counted, and the index-th one is the parameter.
        if (name && name[0] != '?')
            here = tok.kind == Token::Variable && equalsIgnoreCase(tok.text, name);
        else if (tok.kind == Token::Punct && tok.text == "?")
            here = ++positional == index;
        if (!here)
            continue;
        const auto isOperator = [](const Token& t) {
            return t.kind == Token::Punct && t.text.size() == 1 && std::strchr("<>=!", t.text[0]);
        };
        // From the parameter, columnAt moves by step past spaces, requires a one-character
        // comparison operator, then skips further operators and spaces and returns the name found
        // there. Going right from @P1 in "@P1 < 날짜", it passes " ", "<", " " and returns 날짜. It
        // returns empty when no operator is next to the parameter.
        const auto columnAt = [&](std::ptrdiff_t at, int step) -> std::string {
            while (at >= 0 && std::size_t(at) < tokens.size() && tokens[std::size_t(at)].kind == Token::Space)
                at += step;
            if (at < 0 || std::size_t(at) >= tokens.size() || !isOperator(tokens[std::size_t(at)]))
                return {};
            while (at >= 0 && std::size_t(at) < tokens.size() &&
                   (isOperator(tokens[std::size_t(at)]) || tokens[std::size_t(at)].kind == Token::Space))
                at += step;
            if (at < 0 || std::size_t(at) >= tokens.size())
                return {};
            const Token& c = tokens[std::size_t(at)];
            return c.kind == Token::Word || c.kind == Token::Quoted ? identifierName(c) : std::string();
        };
        // Both sides are tried, so the column may stand before or after the operator.
        for (const std::string& column : {columnAt(std::ptrdiff_t(i) - 1, -1), columnAt(std::ptrdiff_t(i) + 1, 1)})
            if (!column.empty() && isDateColumn(sqlite3_db_handle(s), tokens, column))
                return true;
    }
    return false;
}

void bindValue(sqlite3_stmt* s, int index, const Value& raw)
{
    // Normalization comes first, so a text that parses as a date-time is bound in the shared form
    // and passes the check below.
    const Value v = normalizeParameter(raw);
    // A date text was written in the stored form above; any other text set
    // against a date column is refused as SQL Server refuses it (blanks
    // alone convert, to 1900-01-01).
    const bool blank = std::all_of(v.s.begin(), v.s.end(), [](char c) { return c == ' '; });
    if (v.kind == Value::Kind::Text && !blank && !parseDateTime(v.s) && comparedWithDateColumn(s, index))
        throw SqlError(241, 16, "Conversion failed when converting date and/or time from character string.");
    switch (v.kind) {
    case Value::Kind::Null: sqlite3_bind_null(s, index); break;
    case Value::Kind::Int: sqlite3_bind_int64(s, index, v.i); break;
    case Value::Kind::Float: sqlite3_bind_double(s, index, v.f); break;
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because v is a local that ends with this call.
    case Value::Kind::Text: sqlite3_bind_text(s, index, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT); break;
    case Value::Kind::Binary: sqlite3_bind_blob(s, index, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT); break;
    }
}

void bindParams(sqlite3_stmt* s, const std::vector<BoundParam>& params)
{
    // Each slot from 1 to count is filled; supplied parameters that no slot asks for are ignored.
    const int count = sqlite3_bind_parameter_count(s);
    std::size_t positional = 0;
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(s, i);
        const BoundParam* found = nullptr;
        if (name && name[0] != '?') {
            // The supplied name may carry @, : or no prefix, and names compare ignoring case, so a
            // supplied "@p1" fills :P1 in the text. Among duplicate supplied names, the first
            // wins.
            const std::string_view wanted = name + 1;  // without @, : or $
            for (const auto& p : params) {
                std::string_view pn = p.name;
                if (!pn.empty() && (pn[0] == '@' || pn[0] == ':'))
                    pn.remove_prefix(1);
                if (equalsIgnoreCase(pn, wanted)) {
                    found = &p;
                    break;
                }
            }
        } else {
            // Positional slots take the unnamed supplied parameters in order and skip named ones.
            // With @a, x, @b, y supplied, two "?" slots get x and then y.
            while (positional < params.size() && !params[positional].name.empty())
                ++positional;
            if (positional < params.size())
                found = &params[positional++];
        }
        // A slot with nothing to fill it fails with 8178 and names the slot.
        if (!found)
            throw SqlError(8178, 16, std::string("The parameterized query expects the parameter '")
                                         + (name ? name : "?") + "', which was not supplied.");
        bindValue(s, i, found->value);
    }
}

ColumnType typeFromDeclaration(const char* decl)
{
    std::string d = decl;
    for (auto& c : d)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&](const char* w) { return d.find(w) != std::string::npos; };
    // The order matters: BIGINT is tested before INT, which it contains, and text types before
    // DATE. "VARCHAR(10)" stops at CHAR, "DATETIME" reaches the date test, and "BIT" counts as
    // Int.
    if (has("BIGINT"))
        return ColumnType::BigInt;
    if (has("INT") || has("BIT"))
        return ColumnType::Int;
    if (has("CHAR") || has("TEXT") || has("CLOB"))
        return ColumnType::NVarChar;
    if (has("REAL") || has("FLOA") || has("DOUB") || has("NUMERIC") || has("DECIMAL") || has("MONEY"))
        return ColumnType::Float;
    if (has("DATE") || has("TIME"))
        return ColumnType::DateTime;
    if (has("BLOB") || has("BINARY") || has("IMAGE"))
        return ColumnType::VarBinary;
    // An unrecognized declaration is served as NVarChar.
    return ColumnType::NVarChar;
}

// Reads a column of the current row into `v`, whose text keeps its room from
// the row before (a row of many text and date-time columns allocates nothing).
void readColumn(sqlite3_stmt* s, int i, Value& v)
{
    // clear keeps the string's capacity, which lets the next row reuse it.
    v.s.clear();
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
        v.kind = Value::Kind::Int;
        v.i = sqlite3_column_int64(s, i);
        break;
    case SQLITE_FLOAT:
        v.kind = Value::Kind::Float;
        v.f = sqlite3_column_double(s, i);
        break;
    case SQLITE_TEXT: {
        // The text first, then its length (SQLite's order).
        v.kind = Value::Kind::Text;
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        v.s.assign(p, std::size_t(sqlite3_column_bytes(s, i)));
        break;
    }
    case SQLITE_BLOB: {
        v.kind = Value::Kind::Binary;
        // A zero-length blob may come back as a null pointer, and the value then stays empty.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
        if (p)
            v.s.assign(p, std::size_t(sqlite3_column_bytes(s, i)));
        break;
    }
    default: v.kind = Value::Kind::Null; break;
    }
}

// Column types: the declared type where there is one; for an expression the
// type of its value in the first row. `declared` tells whether every column
// has a declared type (the description then holds for every run).
std::vector<Column> describe(sqlite3_stmt* s, bool hasRow, bool& declared)
{
    const int n = sqlite3_column_count(s);
    std::vector<Column> cols(static_cast<std::size_t>(n));
    declared = true;
    for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(s, i);
        cols[std::size_t(i)].name = name ? name : "";
        if (const char* decl = sqlite3_column_decltype(s, i)) {
            auto& col = cols[std::size_t(i)];
            col.type = typeFromDeclaration(decl);
            // NVARCHAR(50) keeps its length; TEXT, BLOB, NVARCHAR(MAX) and
            // lengths beyond what the type holds are (max).
            const std::size_t most = col.type == ColumnType::VarBinary ? kMaxVarBinaryBytes : kMaxNVarCharUnits;
            col.length = kLengthMax;
            if (const char* open = std::strchr(decl, '(')) {
                // "NVARCHAR(50)" gives 50. "NVARCHAR(MAX)" parses as 0, so it keeps kLengthMax, as
                // does a number above most.
                const long n = std::strtol(open + 1, nullptr, 10);
                if (n > 0 && std::size_t(n) <= most)
                    col.length = std::size_t(n);
            }
            continue;
        }
        declared = false;
        ColumnType t = ColumnType::NVarChar;
        // Without a first row there is no value to look at, so NVarChar is used.
        if (hasRow) {
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER: {
                const auto v = sqlite3_column_int64(s, i);
                // For example, 5 gives Int and 3000000000 gives BigInt.
                t = v >= INT32_MIN && v <= INT32_MAX ? ColumnType::Int : ColumnType::BigInt;
                break;
            }
            case SQLITE_FLOAT: t = ColumnType::Float; break;
            case SQLITE_BLOB: t = ColumnType::VarBinary; break;
            case SQLITE_TEXT: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                const std::string_view text(p, std::size_t(sqlite3_column_bytes(s, i)));
                // A text is called a date-time only when it has at least 16 bytes, holds a colon
                // and parses, so a date without a time stays NVarChar.
                if (text.size() >= 16 && text.find(':') != std::string_view::npos && parseDateTime(text))
                    t = ColumnType::DateTime;
                break;
            }
            default: break;
            }
        }
        cols[std::size_t(i)].type = t;
        cols[std::size_t(i)].length = kLengthMax;  // an expression's text may be of any length
    }
    return cols;
}

} // namespace

void DatabaseSession::run(const std::string& sql, const std::vector<BoundParam>& params, ResultSink& sink,
                          bool metadataOnly, bool keep)
{
    sqlite3* db = handle();
    // One deadline covers the whole text, all of its statements together.
    deadline_ = timeLimitMs_ > 0 ? nowMs() + timeLimitMs_ : 0;
    nextWatch_ = nowMs() + kWatchIntervalMs;
    interrupted_ = Interruption::None;
    const char* tail = sql.c_str();
    const char* const end = tail + sql.size();
    while (tail < end) {
        StmtGuard st;
        refused_.reset();
        // A kept statement is looked up only for the first statement of the text, and one found
        // stands for the whole text, so tail jumps to the end.
        Kept* kept = keep && tail == sql.c_str() ? findKept(sql) : nullptr;
        if (kept) {
            st.s = kept->stmt;
            st.kept = true;
            tail = end;
        } else {
            const char* next = nullptr;
            if (sqlite3_prepare_v2(db, tail, int(end - tail), &st.s, &next) != SQLITE_OK)
                fail(db);
            if (!st.s)
                break;  // only blanks or comments were left
            // What the authorizer cannot see: VACUUM (also INTO another file) and
            // the journal mode.
            if (!sqlite3_stmt_readonly(st.s))
                throw notPermitted();
            // A statement is kept only when it is first and nothing but blanks and semicolons
            // follows, so a kept text is always exactly one statement.
            if (keep && tail == sql.c_str() && onlyBlanks(next, end)) {
                kept = &this->keep(sql, st.s);
                st.kept = true;
            }
            tail = next;
        }
        // Every statement of a text is bound from the same parameter list.
        bindParams(st.s, params);
        // The first step happens before the columns are described, so describe can read the first
        // row's values.
        int rc = sqlite3_step(st.s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail(db);
        // Counted after the first step: a kept statement whose schema changed
        // is compiled again there, perhaps with other columns.
        const int ncols = sqlite3_column_count(st.s);
        if (ncols == 0) {
            // A statement without columns reports sqlite3_changes, the count from the connection's
            // most recent insert, update or delete.
            sink.done(std::uint64_t(sqlite3_changes(db)), false);
            continue;
        }
        std::vector<Column> described;
        const std::vector<Column>* cols = &described;
        // A recompile count different from the stored one means SQLite compiled the statement
        // again, and the stored columns may no longer fit.
        const int compiles = kept ? sqlite3_stmt_status(st.s, SQLITE_STMTSTATUS_REPREPARE, 0) : -1;
        if (kept && kept->describedAt == compiles) {
            cols = &kept->columns;
        } else {
            bool declared = false;
            described = describe(st.s, rc == SQLITE_ROW, declared);
            // A description is stored only when every column has a declared type, because an
            // expression's type came from one row and may differ on the next run.
            if (kept && declared) {
                kept->columns = std::move(described);
                kept->describedAt = compiles;
                cols = &kept->columns;
            }
        }
        sink.columns(*cols);
        if (metadataOnly) {
            // The first step has already run, but its row is not sent.
            sink.done(0, true);
            continue;
        }
        std::uint64_t rows = 0;
        // This vector is allocated once per statement; readColumn reuses each value's storage row
        // after row.
        std::vector<Value> values(cols->size());
        while (rc == SQLITE_ROW) {
            for (int i = 0; i < ncols; ++i)
                readColumn(st.s, i, values[std::size_t(i)]);
            // The time limit is for the statement's own work: the time its
            // client takes to read the rows does not count.
            if (deadline_ != 0) {
                // Time spent inside sink.row counts against the limit only as processor time; any
                // wait on the client moves the deadline back by that amount.
                sendingSinceMs_ = nowMs();
                sendingSinceCpuMs_ = threadCpuMs();
                sink.row(values);
                deadline_ += sendingBlockedMs();
            } else {
                sink.row(values);
            }
            ++rows;
            rc = sqlite3_step(st.s);
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail(db);
        sink.done(rows, true);
    }
}

} // namespace velmora::tds
