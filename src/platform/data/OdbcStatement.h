#pragma once
// Inside the data layer only: the ODBC environment, the wide-character
// conversions and the statement handle that frees itself however the work
// ends and puts the server's own words into its errors.

#include "platform/data/DbError.h"
#include "platform/data/Query.h"

#include <sql.h>
#include <sqlext.h>

namespace velmora::data::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the wide ODBC calls must take UTF-16");

inline SQLWCHAR* wide(const QString& text)
{
    return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(text.utf16())));
}

inline QStringView wideView(const SQLWCHAR* text, qsizetype length)
{
    return QStringView(reinterpret_cast<const char16_t*>(text), length);
}

inline QString fromWide(const SQLWCHAR* text, qsizetype length)
{
    return wideView(text, length).toString();
}

// The messages of a handle's diagnostic records, without the vendor prefixes
// ("[FreeTDS][SQL Server]"), so that the user reads the server's own words; a
// time-out (SQLSTATE HYT00) reads as SQL Server's "Query timeout expired".
// The SQLSTATE of the first record goes into `firstState` when given.
QString diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, QString* firstState = nullptr);

[[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle, const QString& fallback);

// Whether a handle's diagnostic records hold an error rather than only
// warnings and the server's informational messages (SQLSTATE class 01).
bool holdsError(SQLSMALLINT handleType, SQLHANDLE handle);

SQLHENV environment();

// A statement handle freed however the work ends. `timeoutSeconds` bounds
// every wait on the server for it (0: none): its execution, its fetches and
// its close; past it the driver cancels the statement, and a server that
// does not answer the cancel either loses the connection.
class Statement {
public:
    explicit Statement(SQLHDBC dbc, int timeoutSeconds);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    SQLHSTMT get() const { return h; }
    // A failure (anything but success, success with information or no
    // data) becomes a DbError with the diagnostics of the handle; so does
    // success with information when the information holds an error: the
    // driver tells an error that cut a result short (after the rows before
    // it) with the fetch of those rows.
    void check(SQLRETURN rc, const QString& fallback) const
    {
        if ((rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA)
            || (rc == SQL_SUCCESS_WITH_INFO && holdsError(SQL_HANDLE_STMT, h)))
            fail(SQL_HANDLE_STMT, h, fallback);
    }
    // Gives the handle up without freeing it: its connection is gone, and
    // with it every statement the driver manager held for it.
    void abandon() { h = SQL_NULL_HSTMT; }

private:
    SQLHSTMT h = SQL_NULL_HSTMT;
};

// Runs a text directly.
void execute(const Statement& st, const QString& sql);

} // namespace velmora::data::odbc
