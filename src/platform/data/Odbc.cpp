// Connection and query over ODBC: wide (UTF-16) calls throughout so that
// Hangul names and values arrive intact, and results fetched in row arrays
// bound column-wise straight into the client-side result.

#include "platform/core/Stamp.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataLayer.h"
#include "platform/data/SqlParams.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>
#include <sys/mman.h>

#include <cmath>
#include <cstring>

namespace velmora::data {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the wide ODBC calls must take UTF-16");

SQLWCHAR* wide(const QString& text)
{
    return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(text.utf16())));
}

QString fromWide(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// The messages of a handle's diagnostic records, without the vendor prefixes
// ("[FreeTDS][SQL Server]"), so that the user reads the server's own words.
QString diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    static const QRegularExpression prefixes(QStringLiteral("^(\\[[^\\]]*\\])+\\s*"));
    QStringList lines;
    for (SQLSMALLINT i = 1; handle && i < 20; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[2048] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text, SQLSMALLINT(std::size(text)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        QString line = fromWide(text, std::min<qsizetype>(length, qsizetype(std::size(text)) - 1)).trimmed();
        line.remove(prefixes);
        if (!line.isEmpty() && !lines.contains(line))
            lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

[[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle, const QString& fallback)
{
    const QString text = diagnostics(handleType, handle);
    throw DbError(text.isEmpty() ? fallback : text);
}

SQLHENV environment()
{
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
            throw DbError("The ODBC driver manager could not be started.");
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    return env;
}

// A statement handle freed however the work ends.
class Statement {
public:
    explicit Statement(SQLHDBC dbc)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h)))
            fail(SQL_HANDLE_DBC, dbc, QStringLiteral("The statement could not be created."));
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT get() const { return h; }
    void check(SQLRETURN rc, const QString& fallback) const
    {
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA)
            fail(SQL_HANDLE_STMT, h, fallback);
    }

private:
    SQLHSTMT h = SQL_NULL_HSTMT;
};

void execute(const Statement& st, const QString& sql)
{
    st.check(SQLExecDirectW(st.get(), wide(sql), SQL_NTS), QStringLiteral("The statement failed."));
}

} // namespace

// ---------------------------------------------------------------- Connection

struct Connection::Impl {
    QString text;
    QString database;
    int loginTimeout = 15;
    SQLHDBC dbc = SQL_NULL_HDBC;

    void release()
    {
        if (dbc) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            dbc = SQL_NULL_HDBC;
        }
    }
    void use(const QString& name)
    {
        Statement st(dbc);
        execute(st, QStringLiteral("USE ") + quoteName(name));
    }
};

Connection::Connection(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    d->release();
}

void Connection::setConnectionString(const QString& text)
{
    if (text == d->text)
        return;
    if (connected())
        throw DbError("Operation is not allowed when the object is open.");
    d->text = text;
}

QString Connection::connectionString() const
{
    return d->text;
}

void Connection::open()
{
    if (connected())
        return;
    const QString odbc = odbcConnectionString(d->text);
    if (odbc.isEmpty())
        throw DbError("The connection names no server to connect to.");
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment(), &dbc)))
        fail(SQL_HANDLE_ENV, environment(), QStringLiteral("The connection could not be created."));
    const auto seconds = static_cast<SQLULEN>(std::max(d->loginTimeout, 1));
    SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, wide(odbc), SQL_NTS, out, SQLSMALLINT(std::size(out)),
                                           &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        const QString text = diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        throw DbError(text.isEmpty() ? QStringLiteral("The server could not be reached.") : text);
    }
    d->dbc = dbc;
    // The default database is the connection's setting: it comes back with
    // every open.
    if (!d->database.isEmpty())
        d->use(d->database);
}

void Connection::close()
{
    d->release();
}

bool Connection::connected() const
{
    return d->dbc != SQL_NULL_HDBC;
}

void Connection::setDefaultDatabase(const QString& name)
{
    if (connected() && !name.isEmpty())
        d->use(name);
    d->database = name;
}

QString Connection::defaultDatabase() const
{
    return d->database;
}

void Connection::setLoginTimeout(int seconds)
{
    d->loginTimeout = seconds;
}

int Connection::loginTimeout() const
{
    return d->loginTimeout;
}

// ---------------------------------------------------------------------- Query

namespace {

struct Param {
    ParamType type = ParamType::Text;
    QVariant value;
};

// A parameter value converted to its ODBC form, kept alive until the
// statement has run.
struct BoundParam {
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN size = 1;
    SQLSMALLINT digits = 0;
    std::vector<char> data;
    SQLLEN indicator = SQL_NULL_DATA;
};

BoundParam bindValue(const QString& name, const Param& p)
{
    BoundParam b;
    const bool null = p.value.isNull() || !p.value.isValid();
    auto invalid = [&](const char* what) {
        return DbError(QStringLiteral("'%1' is not a valid %2 value (parameter %3)")
                           .arg(p.value.toString(), QString::fromLatin1(what), name));
    };
    switch (p.type) {
    case ParamType::Integer: {
        b.cType = SQL_C_SBIGINT;
        b.sqlType = SQL_BIGINT;
        b.size = 19;
        if (null)
            break;
        bool ok = false;
        const qlonglong v = p.value.toLongLong(&ok);
        if (!ok)
            throw invalid("integer");
        b.data.resize(sizeof v);
        std::memcpy(b.data.data(), &v, sizeof v);
        b.indicator = 0;
        break;
    }
    case ParamType::Float: {
        b.cType = SQL_C_DOUBLE;
        b.sqlType = SQL_FLOAT;
        b.size = 53;
        if (null)
            break;
        bool ok = false;
        const double v = p.value.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw invalid("floating point");
        b.data.resize(sizeof v);
        std::memcpy(b.data.data(), &v, sizeof v);
        b.indicator = 0;
        break;
    }
    case ParamType::DateTime: {
        b.cType = SQL_C_TYPE_TIMESTAMP;
        b.sqlType = SQL_TYPE_TIMESTAMP;
        b.size = 23;
        b.digits = 3;
        if (null)
            break;
        const QDateTime t = p.value.toDateTime();
        if (!t.isValid())
            throw invalid("date and time");
        SQL_TIMESTAMP_STRUCT ts{};
        ts.year = SQLSMALLINT(t.date().year());
        ts.month = SQLUSMALLINT(t.date().month());
        ts.day = SQLUSMALLINT(t.date().day());
        ts.hour = SQLUSMALLINT(t.time().hour());
        ts.minute = SQLUSMALLINT(t.time().minute());
        ts.second = SQLUSMALLINT(t.time().second());
        ts.fraction = SQLUINTEGER(t.time().msec()) * 1000000u;
        b.data.resize(sizeof ts);
        std::memcpy(b.data.data(), &ts, sizeof ts);
        b.indicator = 0;
        break;
    }
    case ParamType::Text: {
        if (null)
            break;
        const QString text = p.value.toString();
        b.data.resize(std::size_t(text.size() + 1) * sizeof(char16_t));
        std::memcpy(b.data.data(), text.utf16(), b.data.size());
        b.indicator = SQLLEN(text.size()) * SQLLEN(sizeof(char16_t));
        b.size = SQLULEN(std::max<qsizetype>(text.size(), 1));
        if (text.size() > 4000)
            b.sqlType = SQL_WLONGVARCHAR;
        break;
    }
    }
    return b;
}

// The rows of a result come in batches, bound column-wise into row arrays.
// A result starts with a small batch, and each full batch makes the next one
// eight times larger up to the largest: a one-row result costs one small
// batch, a long one soon arrives in large ones. A wide column caps the batch
// so that no column's row array exceeds its byte cap (every column of a batch
// holds the same rows).
constexpr SQLULEN firstBatchRows = 16;
constexpr SQLULEN largestBatchRows = 1024;
constexpr SQLULEN batchGrowth = 8;
constexpr std::size_t columnArrayBytes = 256 * 1024;
// Text columns up to this many characters are bound; longer ones are read
// piecewise, one row at a time.
constexpr SQLULEN maxBoundChars = 4000;

// Values of one column while the rows arrive; the row count is known only at
// the end. The first values go into a vector that simply becomes the column
// when no more come (a short result is copied nowhere). Past 64 KB the rest
// go into chunks of 1 MB mapped straight from the system, and moving them
// into the exact-size column unmaps each at once, so a long result's peak
// stays near its final size (large heap blocks freed would stay resident).
template <class T>
class Values {
public:
    explicit Values(std::size_t expected = 0) { head.reserve(std::min(expected, headValues)); }
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;
    ~Values()
    {
        for (T* c : chunks)
            munmap(c, chunkValues * sizeof(T));
    }

    void reserve(std::size_t expected) { head.reserve(std::min(expected, headValues)); }

    // Room for the next value.
    T& next()
    {
        if (head.size() < headValues) {
            head.emplace_back();
            return head.back();
        }
        if (at == chunkEnd) {
            void* m = mmap(nullptr, chunkValues * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m == MAP_FAILED)
                throw std::bad_alloc();
            chunks.push_back(static_cast<T*>(m));
            at = chunks.back();
            chunkEnd = at + chunkValues;
        }
        return *at++;
    }

    // Moves every value into `out`, freeing as it goes.
    void moveInto(std::vector<T>& out)
    {
        if (chunks.empty()) {
            out = std::move(head);
            return;
        }
        const std::size_t inChunks = (chunks.size() - 1) * chunkValues + std::size_t(at - chunks.back());
        out.clear();
        out.reserve(head.size() + inChunks);
        out.insert(out.end(), head.begin(), head.end());
        head = std::vector<T>();
        std::size_t left = inChunks;
        for (T*& c : chunks) {
            const std::size_t n = std::min(chunkValues, left);
            out.insert(out.end(), c, c + n);
            left -= n;
            munmap(c, chunkValues * sizeof(T));
        }
        chunks.clear();
        at = chunkEnd = nullptr;
    }

private:
    static constexpr std::size_t headValues = (std::size_t(64) << 10) / sizeof(T);
    static constexpr std::size_t chunkValues = (std::size_t(1) << 20) / sizeof(T);

    std::vector<T> head;
    std::vector<T*> chunks;
    T* at = nullptr;
    T* chunkEnd = nullptr;
};

struct Collector {
    FieldType type = FieldType::Text;
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN width = 0;              // bytes per bound element
    bool bound = true;
    char* buffer = nullptr;        // its row array, in the batch's arena
    SQLLEN* indicators = nullptr;  // likewise
    Values<double> floatValues;
    Values<std::int64_t> intValues;
    std::vector<QString> texts;
    std::vector<bool> nulls;
};

std::int64_t stampOf(const SQL_TIMESTAMP_STRUCT& t)
{
    return stampFromCivil(t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction / 1000000);
}

FieldType fieldTypeOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: return FieldType::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC: return FieldType::Float;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_DATETIME:
    case SQL_TIMESTAMP: return FieldType::DateTime;
    default: return FieldType::Text;
    }
}

// Reads one text cell piecewise (columns too long to bind).
void readLongText(const Statement& st, SQLUSMALLINT column, Collector& c)
{
    QString value;
    bool isNull = false;
    SQLWCHAR piece[4096];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(st.get(), column, SQL_C_WCHAR, piece, sizeof(piece), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        st.check(rc, QStringLiteral("A value could not be read."));
        if (indicator == SQL_NULL_DATA) {
            isNull = true;
            break;
        }
        const qsizetype maxChars = qsizetype(std::size(piece)) - 1;
        const qsizetype chars = indicator == SQL_NO_TOTAL || indicator / 2 > maxChars ? maxChars : indicator / 2;
        value += fromWide(piece, chars);
        if (rc == SQL_SUCCESS)
            break;
    }
    c.texts.push_back(isNull ? QString() : value);
    c.nulls.push_back(isNull);
}

// Gives every bound column a row array of `rows` rows, all in one arena (not
// cleared: the driver fills it), and binds them.
void bindRowArrays(const Statement& st, std::vector<Collector>& cols, SQLULEN rows, std::unique_ptr<char[]>& arena)
{
    std::size_t bytes = 0;
    for (const Collector& c : cols)
        if (c.bound)
            bytes += (std::size_t(c.width) + sizeof(SQLLEN)) * rows + 8;  // 8: room to align the next
    arena.reset(new char[bytes]);
    char* place = arena.get();
    for (std::size_t k = 0; k < cols.size(); ++k) {
        Collector& c = cols[k];
        if (!c.bound)
            continue;
        // Each column starts at a multiple of 8 with its indicators, so that
        // they and 8-byte values stand aligned.
        c.indicators = reinterpret_cast<SQLLEN*>(place);
        place += sizeof(SQLLEN) * rows;
        c.buffer = place;
        place += std::size_t(c.width) * rows;
        place += (8 - std::size_t(place - arena.get()) % 8) % 8;
        st.check(SQLBindCol(st.get(), SQLUSMALLINT(k + 1), c.cType, c.buffer, c.width, c.indicators),
                 QStringLiteral("A column could not be bound."));
        c.nulls.reserve(rows);
        c.floatValues.reserve(c.type == FieldType::Float ? rows : 0);
        c.intValues.reserve(c.type == FieldType::Integer || c.type == FieldType::DateTime ? rows : 0);
        if (c.type == FieldType::Text)
            c.texts.reserve(rows);
    }
    st.check(SQLSetStmtAttrW(st.get(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0),
             QStringLiteral("The row array could not be set."));
}

// Takes the `n` rows of the last batch out of the row arrays.
void collectBatch(const Statement& st, std::vector<Collector>& cols, std::size_t n)
{
    for (std::size_t k = 0; k < cols.size(); ++k) {
        Collector& c = cols[k];
        if (!c.bound) {
            readLongText(st, SQLUSMALLINT(k + 1), c);
            continue;
        }
        const SQLLEN* ind = c.indicators;
        switch (c.type) {
        case FieldType::Float: {
            const auto* v = reinterpret_cast<const double*>(c.buffer);
            for (std::size_t r = 0; r < n; ++r) {
                const bool null = ind[r] == SQL_NULL_DATA;
                c.floatValues.next() = null ? 0.0 : v[r];
                c.nulls.push_back(null);
            }
            break;
        }
        case FieldType::Integer:
        case FieldType::DateTime: {
            for (std::size_t r = 0; r < n; ++r) {
                const bool null = ind[r] == SQL_NULL_DATA;
                c.nulls.push_back(null);
                std::int64_t& slot = c.intValues.next();
                if (null)
                    slot = 0;
                else if (c.type == FieldType::Integer)
                    std::memcpy(&slot, c.buffer + r * sizeof(std::int64_t), sizeof(std::int64_t));
                else
                    slot = stampOf(reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(c.buffer)[r]);
            }
            break;
        }
        case FieldType::Text: {
            const qsizetype maxChars = qsizetype(c.width / SQLLEN(sizeof(SQLWCHAR))) - 1;
            for (std::size_t r = 0; r < n; ++r) {
                const bool null = ind[r] == SQL_NULL_DATA;
                c.nulls.push_back(null);
                if (null) {
                    c.texts.emplace_back();
                    continue;
                }
                const auto* text = reinterpret_cast<const SQLWCHAR*>(c.buffer + r * std::size_t(c.width));
                const qsizetype chars = ind[r] == SQL_NO_TOTAL ? maxChars : std::min<qsizetype>(ind[r] / 2, maxChars);
                c.texts.push_back(fromWide(text, chars));
            }
            break;
        }
        }
    }
}

// Fetches the current result of the statement into `out`.
void fetchAll(const Statement& st, SQLSMALLINT columnCount, ResultSet& out)
{
    std::vector<Collector> cols(static_cast<std::size_t>(columnCount));
    out.columns.assign(std::size_t(columnCount), Column());
    bool anyLong = false;
    SQLLEN widest = 1;
    for (SQLSMALLINT i = 0; i < columnCount; ++i) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        st.check(SQLDescribeColW(st.get(), SQLUSMALLINT(i + 1), name, SQLSMALLINT(std::size(name)), &nameLength,
                                 &sqlType, &size, &decimals, &nullable),
                 QStringLiteral("The columns could not be described."));
        Column& column = out.columns[std::size_t(i)];
        column.name = fromWide(name, std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
        Collector& c = cols[std::size_t(i)];
        c.type = column.type = fieldTypeOf(sqlType);
        switch (c.type) {
        case FieldType::Integer: c.cType = SQL_C_SBIGINT; c.width = sizeof(std::int64_t); break;
        case FieldType::Float: c.cType = SQL_C_DOUBLE; c.width = sizeof(double); break;
        case FieldType::DateTime: c.cType = SQL_C_TYPE_TIMESTAMP; c.width = sizeof(SQL_TIMESTAMP_STRUCT); break;
        case FieldType::Text:
            c.cType = SQL_C_WCHAR;
            if (size == 0 || size > maxBoundChars) {
                c.bound = false;
                anyLong = true;
            } else {
                // Room for the characters (a few more for types shown as text) and the terminator.
                c.width = SQLLEN((std::max<SQLULEN>(size, 64) + 1) * sizeof(SQLWCHAR));
            }
            break;
        }
        widest = std::max(widest, c.width);
    }

    // Row arrays need every column bound; with a long text column the rows
    // come one by one and the long cells piecewise.
    const SQLULEN mostRows =
        anyLong ? 1 : std::clamp<SQLULEN>(columnArrayBytes / std::size_t(widest), 1, largestBatchRows);
    SQLULEN rows = std::min(firstBatchRows, mostRows);
    SQLULEN fetched = 0;
    SQLSetStmtAttrW(st.get(), SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttrW(st.get(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    std::unique_ptr<char[]> arena;
    bindRowArrays(st, cols, rows, arena);

    std::size_t total = 0;
    for (;;) {
        fetched = 0;
        const SQLRETURN rc = SQLFetch(st.get());
        if (rc == SQL_NO_DATA)
            break;
        st.check(rc, QStringLiteral("The rows could not be fetched."));
        collectBatch(st, cols, std::size_t(fetched));
        total += std::size_t(fetched);
        if (fetched == rows && rows < mostRows) {
            rows = std::min(rows * batchGrowth, mostRows);
            bindRowArrays(st, cols, rows, arena);
        }
    }

    // Move the values into the columns one column at a time.
    for (std::size_t k = 0; k < cols.size(); ++k) {
        Collector& c = cols[k];
        Column& column = out.columns[k];
        column.nulls = std::move(c.nulls);
        column.nulls.shrink_to_fit();
        switch (c.type) {
        case FieldType::Float: c.floatValues.moveInto(column.floats); break;
        case FieldType::Integer: c.intValues.moveInto(column.integers); break;
        case FieldType::DateTime: c.intValues.moveInto(column.stamps); break;
        case FieldType::Text: column.texts = std::move(c.texts); break;
        }
    }
    out.order.resize(total);
    for (std::size_t i = 0; i < total; ++i)
        out.order[i] = std::uint32_t(i);
}

} // namespace

struct Query::Impl {
    QPointer<Connection> connection;
    QString sql;
    ParsedSql parsed;
    bool prepared = false;
    QHash<QString, Param> params;  // by lower-case name
    ResultSet result;
    bool active = false;
    int current = -1;
    bool eof = true;

    Connection& openConnection() const
    {
        if (!connection)
            throw DbError("Missing Connection or ConnectionString");
        if (!connection->connected())
            connection->open();
        return *connection;
    }
    SQLHDBC handle() const { return openConnection().impl().dbc; }
    // Every "?" of the text with its value, in order.
    std::vector<BoundParam> values() const
    {
        std::vector<BoundParam> out;
        for (const QString& name : parsed.markers)
            out.push_back(bindValue(name, params.value(name.toLower())));
        return out;
    }
    // Runs the text with its parameters bound.
    void run(const Statement& st, std::vector<BoundParam>& values) const
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            BoundParam& b = values[i];
            st.check(SQLBindParameter(st.get(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, b.cType, b.sqlType, b.size,
                                      b.digits, b.data.empty() ? nullptr : b.data.data(), SQLLEN(b.data.size()),
                                      &b.indicator),
                     QStringLiteral("A parameter could not be bound."));
        }
        execute(st, parsed.text);
    }
    int columnOf(const QString& field) const
    {
        const int i = result.columnIndex(field);
        if (i < 0)
            throw DbError(QStringLiteral("Field '%1' not found").arg(field));
        return i;
    }
    const Column& column(const QString& field) const { return result.columns[std::size_t(columnOf(field))]; }
    std::size_t row() const
    {
        return current < 0 ? std::size_t(-1) : result.order[std::size_t(current)];
    }
};

Query::Query(QObject* owner) : QObject(owner), d(std::make_unique<Impl>()) {}
Query::~Query() = default;

void Query::setConnection(Connection* connection)
{
    d->connection = connection;
}

Connection* Query::connection() const
{
    return d->connection;
}

void Query::setSql(const QString& text)
{
    d->sql = text;
    d->parsed = parseNamedParameters(text);
    QHash<QString, Param> kept;
    for (const QString& name : d->parsed.names)
        kept.insert(name.toLower(), d->params.value(name.toLower()));
    d->params = kept;
}

QString Query::sql() const
{
    return d->sql;
}

void Query::setPrepared(bool prepared)
{
    d->prepared = prepared;
}

bool Query::prepared() const
{
    return d->prepared;
}

QStringList Query::parameterNames() const
{
    return d->parsed.names;
}

void Query::setParam(const QString& name, ParamType type, const QVariant& value)
{
    auto it = d->params.find(name.toLower());
    if (it == d->params.end())
        throw DbError(QStringLiteral("Parameter '%1' not found").arg(name));
    it->type = type;
    it->value = value;
}

QString Query::serverSql() const
{
    return d->parsed.text;
}

void Query::open()
{
    if (d->active)
        return;
    std::vector<BoundParam> values = d->values();
    Statement st(d->handle());
    d->run(st, values);
    // The first result that has columns is the query's; statements before it
    // (SET, USE, row counts) are stepped over.
    for (;;) {
        SQLSMALLINT columns = 0;
        st.check(SQLNumResultCols(st.get(), &columns), QStringLiteral("The result could not be read."));
        if (columns > 0) {
            ResultSet fetched;
            fetchAll(st, columns, fetched);
            d->result = std::move(fetched);
            break;
        }
        const SQLRETURN rc = SQLMoreResults(st.get());
        if (rc == SQL_NO_DATA)
            throw DbError("CommandText does not return a result set");
        st.check(rc, QStringLiteral("The result could not be read."));
    }
    d->active = true;
    first();
    replaced();
}

void Query::execSql()
{
    std::vector<BoundParam> values = d->values();
    Statement st(d->handle());
    d->run(st, values);
    // Step through every result so that an error further on is reported.
    for (;;) {
        const SQLRETURN rc = SQLMoreResults(st.get());
        if (rc == SQL_NO_DATA)
            break;
        st.check(rc, QStringLiteral("The statement failed."));
    }
}

void Query::close()
{
    d->active = false;
    d->result = ResultSet();
    d->current = -1;
    d->eof = true;
    replaced();
}

bool Query::active() const
{
    return d->active;
}

void Query::first()
{
    d->current = d->result.rowCount() > 0 ? 0 : -1;
    d->eof = d->current < 0;
}

void Query::last()
{
    d->current = d->result.rowCount() - 1;
    d->eof = true;
}

void Query::next()
{
    if (d->current + 1 < d->result.rowCount())
        ++d->current;
    else
        d->eof = true;
}

bool Query::eof() const
{
    return d->eof;
}

int Query::recNo() const
{
    return d->current;
}

void Query::setRecNo(int row)
{
    if (row < 0 || row >= d->result.rowCount())
        throw DbError(QStringLiteral("Row %1 is out of range").arg(row));
    d->current = row;
    d->eof = false;
}

int Query::recordCount() const
{
    return d->result.rowCount();
}

int Query::fieldCount() const
{
    return d->result.columnCount();
}

QStringList Query::fieldNames() const
{
    QStringList names;
    for (const Column& c : d->result.columns)
        names << c.name;
    return names;
}

int Query::fieldIndex(const QString& name) const
{
    return d->result.columnIndex(name);
}

bool Query::isNull(const QString& field) const
{
    const Column& c = d->column(field);
    return d->current < 0 || c.isNull(d->row());
}

double Query::asFloat(const QString& field) const
{
    return d->column(field).asFloat(d->row());
}

std::int64_t Query::asInteger(const QString& field) const
{
    return d->column(field).asInteger(d->row());
}

QString Query::asString(const QString& field) const
{
    return d->column(field).asText(d->row());
}

QDateTime Query::asDateTime(const QString& field) const
{
    return d->column(field).asDateTime(d->row());
}

bool Query::locate(const QString& field, const QVariant& value, int options)
{
    const int pos = d->result.locate(d->columnOf(field), value, options);
    if (pos < 0)
        return false;
    d->current = pos;
    d->eof = false;
    return true;
}

void Query::sort(const QString& keys)
{
    const std::size_t row = d->row();
    d->result.sort(keys);
    // The current record stays current, at its new place.
    if (d->current >= 0) {
        for (int i = 0; i < d->result.rowCount(); ++i)
            if (d->result.order[std::size_t(i)] == row) {
                d->current = i;
                break;
            }
    }
    replaced();
}

const ResultSet& Query::result() const
{
    return d->result;
}

ResultSet& Query::result()
{
    return d->result;
}

} // namespace velmora::data
