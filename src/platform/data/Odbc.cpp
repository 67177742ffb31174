// Connection and query over ODBC: wide (UTF-16) calls throughout so that
// Hangul names and values arrive intact, and results fetched in row arrays
// bound column-wise straight into the client-side result. A query marked
// prepared runs its connection's prepared statement for its text.

#include "platform/data/ConnectionString.h"
#include "platform/data/Connection.h"
#include "platform/data/DbError.h"
#include "platform/data/Query.h"
#include "platform/data/PreparedStatements.h"
#include "platform/data/SqlParams.h"

#include <QHash>
#include <QPointer>

namespace velmora::data {

using namespace odbc;

bool isLinkLost(const QString& state)
{
    return state.size() == 5 && state.startsWith(QLatin1String("08"));
}

QString linkLostMessage(const QString& driverText)
{
    return QStringLiteral("서버와의 연결이 끊어졌습니다. 다시 연결해 주십시오.\n") + driverText;
}

// ---------------------------------------------------------------- Connection

struct Connection::Impl {
    QString text;
    QString database;
    int loginTimeout = 15;
    int commandTimeout = 30;
    SQLHDBC dbc = SQL_NULL_HDBC;
    // Freed before the connection closes and whenever its database changes:
    // a statement is prepared against the tables of one database.
    PreparedStatements prepared;

    void release()
    {
        if (dbc) {
            prepared.disconnected();
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            dbc = SQL_NULL_HDBC;
        }
    }
    void use(const QString& name)
    {
        prepared.clear();
        Statement st(dbc, commandTimeout);
        execute(st, QStringLiteral("USE ") + quoteName(name));
    }
    // The driver's word that the link under an open connection is gone.
    bool dead() const
    {
        SQLUINTEGER state = SQL_CD_FALSE;
        return dbc && SQL_SUCCEEDED(SQLGetConnectAttrW(dbc, SQL_ATTR_CONNECTION_DEAD, &state, 0, nullptr)) &&
               state == SQL_CD_TRUE;
    }
};

namespace {

// Runs a statement's work on an open connection. When it fails because the
// link to the server is gone (a state of class 08, or any failure after
// which the driver finds the connection dead: FreeTDS first says only
// "Unknown error" when the server went away between two statements), the
// connection is of no further use: it is closed, says so, and the failure
// tells the user to connect again.
template <class F>
void watchingTheLink(Connection& connection, F&& work)
{
    try {
        std::forward<F>(work)();
    } catch (const DbError& e) {
        if (!isLinkLost(e.state()) && !connection.impl().dead())
            throw;
        connection.close();
        emit connection.linkLost();
        throw DbError(linkLostMessage(e.message()), e.state());
    }
}

} // namespace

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

void Connection::setCommandTimeout(int seconds)
{
    d->commandTimeout = seconds;
}

int Connection::commandTimeout() const
{
    return d->commandTimeout;
}

int Connection::preparedCount() const
{
    return int(d->prepared.size());
}

// ---------------------------------------------------------------------- Query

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
    // Every "?" of the text with its value, in order.
    std::vector<BoundParam> values() const
    {
        std::vector<BoundParam> out;
        out.reserve(std::size_t(parsed.markers.size()));
        for (const QString& name : parsed.markers)
            out.push_back(bindValue(name, params.value(name.toLower())));
        return out;
    }
    // Runs the text once on a statement of its own; the first result that
    // has columns becomes `out`.
    void runOnce(std::vector<BoundParam>& values, ResultSet& out) const
    {
        const Connection::Impl& c = openConnection().impl();
        Statement st(c.dbc, c.commandTimeout);
        executeOnce(st, parsed.text, values);
        if (const SQLSMALLINT columns = firstResultColumns(st)) {
            const ResultShape shape = ResultShape::describe(st, columns);
            RowArrays arrays;
            arrays.bind(st, shape, shape.firstRows());
            fetchResult(st, shape, arrays, out);
        }
        readToEnd(st);
    }
    // Runs the connection's prepared statement for the text and the types of
    // the values, preparing it on first use.
    void runPrepared(const std::vector<BoundParam>& values, ResultSet& out) const
    {
        Connection::Impl& c = openConnection().impl();
        const QString key = PreparedStatement::keyOf(parsed.text, values);
        std::unique_ptr<PreparedStatement> p = c.prepared.take(key);
        if (!p)
            p = std::make_unique<PreparedStatement>(c.dbc, c.commandTimeout, c.prepared, key, parsed.text, values);
        p->execute(values);
        const Statement& st = p->statement();
        if (const SQLSMALLINT columns = firstResultColumns(st)) {
            // The same text may give other columns than last time (the
            // table changed meanwhile): those are described and bound anew.
            if (!p->shape.matches(st, columns)) {
                p->arrays.release(st);
                p->shape = ResultShape::describe(st, columns);
            }
            if (p->arrays.rows() != p->shape.firstRows())
                p->arrays.bind(st, p->shape, p->shape.firstRows());
            fetchResult(st, p->shape, p->arrays, out);
        }
        // A failure here leaves the statement out of the connection's keeping.
        readToEnd(st);
        p->closeResult();
        c.prepared.give(std::move(p));
    }
    // The columns of the first result that has any; statements before it
    // (SET, USE, row counts) are stepped over. 0 when none has columns.
    static SQLSMALLINT firstResultColumns(const Statement& st)
    {
        for (;;) {
            SQLSMALLINT columns = 0;
            st.check(SQLNumResultCols(st.get(), &columns), QStringLiteral("The result could not be read."));
            if (columns > 0)
                return columns;
            const SQLRETURN rc = SQLMoreResults(st.get());
            if (rc == SQL_NO_DATA)
                return 0;
            st.check(rc, QStringLiteral("The result could not be read."));
        }
    }
    // Reads what the server sent after the rows to its end: an error that
    // cut the result short (a time limit, a value that could not be
    // converted) comes after the rows it ended, and is the query's failure.
    static void readToEnd(const Statement& st)
    {
        for (;;) {
            const SQLRETURN rc = SQLMoreResults(st.get());
            if (rc == SQL_NO_DATA)
                return;
            st.check(rc, QStringLiteral("The result could not be read."));
        }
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

void Query::requery(const QString& text)
{
    close();
    setPrepared(true);
    setSql(text);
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
    ResultSet fetched;
    watchingTheLink(d->openConnection(), [&] {
        if (d->prepared && PreparedStatement::takes(values))
            d->runPrepared(values, fetched);
        else
            d->runOnce(values, fetched);
    });
    if (fetched.columns.empty())
        throw DbError("CommandText does not return a result set");
    d->result = std::move(fetched);
    d->active = true;
    first();
    replaced();
}

void Query::execSql()
{
    std::vector<BoundParam> values = d->values();
    Connection& connection = d->openConnection();
    watchingTheLink(connection, [&] {
        const Connection::Impl& c = connection.impl();
        Statement st(c.dbc, c.commandTimeout);
        executeOnce(st, d->parsed.text, values);
        // Every result, so that an error further on is reported.
        Impl::readToEnd(st);
    });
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
