// The ODBC environment, diagnostics and statement handles of the data layer.

#include "platform/data/OdbcStatement.h"

#include <QRegularExpression>
#include <QStringList>

namespace velmora::data::odbc {

// Turns ODBC diagnostic records into DbError text and holds the handles the data layer runs
// statements on. diagnostics reads up to nineteen records, strips the bracketed driver prefixes,
// replaces the time-out state HYT00 with "Query timeout expired" and drops repeated lines. fail
// throws that text with the first record's SQLSTATE, or the fallback when there is no text.
// environment allocates one ODBC 3 environment on its first call, and a Statement owns one
// statement handle with its time limit set.
QString diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, QString* firstState)
{
    // Matches a run of leading tags such as "[a][b] " so that only the message itself remains.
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
        if (firstState && i == 1)
            *firstState = fromWide(state, 5);
        // length is the full message length and may exceed the buffer, so it is clamped to 2047
        // characters, leaving room for the terminator.
        QString line = fromWide(text, std::min<qsizetype>(length, qsizetype(std::size(text)) - 1)).trimmed();
        line.remove(prefixes);
        if (fromWide(state, 5) == QLatin1String("HYT00"))
            line = QStringLiteral("Query timeout expired");
        if (!line.isEmpty() && !lines.contains(line))
            lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// Stops at the first record that cannot be read, so a handle with no records, or a null handle,
// holds no error.
bool holdsError(SQLSMALLINT handleType, SQLHANDLE handle)
{
    for (SQLSMALLINT i = 1; handle && i < 20; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, i, state, &native, nullptr, 0, &length)))
            return false;
        // States of class 01 are warnings, and any other state counts as an error.
        if (!(state[0] == u'0' && state[1] == u'1'))
            return true;
    }
    return false;
}

void fail(SQLSMALLINT handleType, SQLHANDLE handle, const QString& fallback)
{
    QString state;
    const QString text = diagnostics(handleType, handle, &state);
    throw DbError(text.isEmpty() ? fallback : text, state);
}

SQLHENV environment()
{
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        // A throw here leaves the static uninitialised, so the next call tries again.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
            throw DbError("The ODBC driver manager could not be started.");
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    return env;
}

Statement::Statement(SQLHDBC dbc, int timeoutSeconds)
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h)))
        fail(SQL_HANDLE_DBC, dbc, QStringLiteral("The statement could not be created."));
    // A negative limit becomes 0, which sets no limit.
    const auto seconds = static_cast<SQLULEN>(std::max(timeoutSeconds, 0));
    if (!SQL_SUCCEEDED(SQLSetStmtAttrW(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0))) {
        const QString text = diagnostics(SQL_HANDLE_STMT, h);
        // The handle is freed here because the destructor does not run when the constructor
        // throws.
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        throw DbError(text.isEmpty() ? QStringLiteral("The statement's time limit could not be set.") : text);
    }
}

Statement::~Statement()
{
    if (h)
        SQLFreeHandle(SQL_HANDLE_STMT, h);
}

void execute(const Statement& st, const QString& sql)
{
    st.check(SQLExecDirectW(st.get(), wide(sql), SQL_NTS), QStringLiteral("The statement failed."));
}

} // namespace velmora::data::odbc
