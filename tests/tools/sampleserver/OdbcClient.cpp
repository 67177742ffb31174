/*
 * Wraps ODBC's wide-character calls for the tests. One environment and one connection handle are
 * made in the constructor and freed in the destructor. Each run or describe allocates its own
 * statement handle and frees it on every return path. Texts cross as zero-terminated UTF-16 arrays
 * from wide and come back through fromWide. Failures are read from the handle's diagnostic records
 * by diagnostics. run binds parameters, executes, takes column facts from readColumns and fetches
 * every cell as wide text.
 */
#include "OdbcClient.h"

namespace velmora::test {

namespace {

// Copies UTF-16 code units one for one and adds a zero terminator, so SQL_NTS can be passed.
std::vector<SQLWCHAR> wide(const QString& s)
{
    std::vector<SQLWCHAR> w(std::size_t(s.size()) + 1, 0);
    for (int i = 0; i < s.size(); ++i)
        w[std::size_t(i)] = SQLWCHAR(s.at(i).unicode());
    return w;
}

// units counts UTF-16 code units, not bytes.
QString fromWide(const SQLWCHAR* w, std::size_t units)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(w), qsizetype(units));
}

OdbcError diagnostics(SQLSMALLINT type, SQLHANDLE h)
{
    OdbcError e;
    // A SQLSTATE is five characters plus the terminator.
    SQLWCHAR state[6] = {};
    SQLWCHAR msg[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    // The first record carries the server's own error.
    for (SQLSMALLINT i = 1; SQLGetDiagRecW(type, h, i, state, &native, msg, 1024, &len) == SQL_SUCCESS; ++i) {
        // The first record is kept unless it has native 0. In that case the first later record
        // with a nonzero native number replaces it.
        if (i == 1 || (e.native == 0 && native != 0)) {
            e.state = fromWide(state, 5);
            e.native = int(native);
            // len counts characters and can exceed the buffer when the message was cut, so it is
            // capped at 1023 to stay inside msg.
            e.message = fromWide(msg, std::size_t(std::min<SQLSMALLINT>(len, 1023)));
        }
    }
    return e;
}

} // namespace

OdbcClient::OdbcClient()
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    // The ODBC version must be set on the environment before a connection handle is allocated from
    // it.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    // Gives up on a login after 10 seconds.
    SQLSetConnectAttrW(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
}

OdbcClient::~OdbcClient()
{
    // SQLDisconnect is called only after a successful connect.
    if (connected_)
        SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

std::optional<OdbcError> OdbcClient::connect(const QString& connectionString)
{
    auto cs = wide(connectionString);
    // With SQL_DRIVER_NOPROMPT, missing details make the call fail instead of opening a prompt.
    const SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, cs.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
        return diagnostics(SQL_HANDLE_DBC, dbc_);
    connected_ = true;
    return std::nullopt;
}

OdbcResult OdbcClient::run(const QString& sql, const std::vector<OdbcParam>& params, bool prepared, int times)
{
    OdbcResult result;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
    // A time-out of 0 or less leaves the driver's default in place.
    if (queryTimeout_ > 0)
        SQLSetStmtAttrW(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(queryTimeout_)), 0);
    auto text = wide(sql);

    // Parameter buffers live until the statement has run.
    std::vector<std::vector<SQLWCHAR>> texts;
    // The buffers are sized in advance and texts is reserved, so bound addresses never move while
    // later parameters are added.
    std::vector<SQL_TIMESTAMP_STRUCT> stamps(params.size());
    std::vector<SQLINTEGER> ints(params.size());
    std::vector<double> doubles(params.size());
    std::vector<SQLLEN> lengths(params.size());
    texts.reserve(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const QVariant& p = params[i];
        const auto n = SQLUSMALLINT(i + 1);
        SQLRETURN rc = SQL_SUCCESS;
        if (p.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = p.toDateTime();
            // The fraction is in nanoseconds. For example, 250 ms gives 250000000.
            stamps[i] = {SQLSMALLINT(dt.date().year()), SQLUSMALLINT(dt.date().month()), SQLUSMALLINT(dt.date().day()),
                         SQLUSMALLINT(dt.time().hour()), SQLUSMALLINT(dt.time().minute()),
                         SQLUSMALLINT(dt.time().second()), SQLUINTEGER(dt.time().msec()) * 1000000u};
            lengths[i] = sizeof(SQL_TIMESTAMP_STRUCT);
            // Column size 23 with 3 decimal digits is the date-time form with milliseconds.
            rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &stamps[i], 0,
                                  &lengths[i]);
        } else if (p.typeId() == QMetaType::Int) {
            ints[i] = p.toInt();
            lengths[i] = 0;
            rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &ints[i], 0, &lengths[i]);
        } else if (p.typeId() == QMetaType::Double) {
            doubles[i] = p.toDouble();
            lengths[i] = 0;
            rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &doubles[i], 0, &lengths[i]);
        } else {
            texts.push_back(wide(p.toString()));
            // The length is in bytes without the terminator: a 5-character text gives 10.
            lengths[i] = SQLLEN(p.toString().size() * 2);
            // The buffer length includes the terminator. 4000 is the declared parameter size.
            rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 4000, 0, texts.back().data(),
                                  SQLLEN(texts.back().size() * 2), &lengths[i]);
        }
        if (!SQL_SUCCEEDED(rc)) {
            result.error = diagnostics(SQL_HANDLE_STMT, st);
            SQLFreeHandle(SQL_HANDLE_STMT, st);
            return result;
        }
    }

    SQLRETURN rc = SQL_SUCCESS;
    if (prepared) {
        rc = SQLPrepareW(st, text.data(), SQL_NTS);
        // Every execution after the first closes the previous cursor first. The loop stops at the
        // first failure, and only the last execution's rows are read.
        for (int k = 0; k < times && SQL_SUCCEEDED(rc); ++k) {
            if (k > 0)
                SQLFreeStmt(st, SQL_CLOSE);
            rc = SQLExecute(st);
        }
    } else {
        rc = SQLExecDirectW(st, text.data(), SQL_NTS);
    }
    // SQL_NO_DATA from execution is not an error here. Columns and rows are still read, and there
    // may be none.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        result.error = diagnostics(SQL_HANDLE_STMT, st);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return result;
    }
    readColumns(st, result);
    const auto ncols = SQLSMALLINT(result.columns.size());
    // No columns means no result set (after a USE, for example), so no fetch is attempted.
    while (ncols > 0) {
        rc = SQLFetch(st);
        if (rc == SQL_NO_DATA)
            break;
        // A failed fetch keeps the rows already read and records the error.
        if (!SQL_SUCCEEDED(rc)) {
            result.error = diagnostics(SQL_HANDLE_STMT, st);
            break;
        }
        std::vector<QVariant> row;
        for (SQLSMALLINT c = 1; c <= ncols; ++c) {
            // A long text comes in pieces: each call gives what fits.
            QString cell;
            bool isNull = false;
            for (;;) {
                SQLWCHAR buf[4100] = {};
                SQLLEN ind = 0;
                // Every column is requested as wide text, whatever its SQL type. The length passed
                // is in bytes.
                const SQLRETURN got = SQLGetData(st, SQLUSMALLINT(c), SQL_C_WCHAR, buf, sizeof buf, &ind);
                if (got == SQL_NO_DATA || !SQL_SUCCEEDED(got))
                    break;
                if (ind == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                // A cut piece shows up as SQL_SUCCESS_WITH_INFO with an unknown total or an
                // indicator of at least the buffer's byte size. It then holds 4099 units plus the
                // terminator. A 10,000-character text arrives as 4099, 4099 and then 1802 units.
                const bool more = got == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf));
                const std::size_t units = more ? std::size(buf) - 1 : std::size_t(ind) / sizeof(SQLWCHAR);
                cell += fromWide(buf, units);
                if (!more)
                    break;
            }
            row.emplace_back(isNull ? QVariant() : QVariant(cell));
        }
        result.rows.push_back(std::move(row));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return result;
}

void OdbcClient::readColumns(SQLHSTMT st, OdbcResult& result)
{
    SQLSMALLINT ncols = 0;
    // A statement without a result set reports 0 columns, which leaves all three lists empty.
    SQLNumResultCols(st, &ncols);
    for (SQLSMALLINT c = 1; c <= ncols; ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        // nameLen counts characters. size is the column size the driver reports, kept alongside
        // the SQL type.
        SQLDescribeColW(st, SQLUSMALLINT(c), name, 256, &nameLen, &type, &size, &digits, &nullable);
        result.columns << fromWide(name, std::size_t(nameLen));
        result.types.push_back(type);
        result.sizes.push_back(size);
    }
}

QString OdbcClient::currentCatalog()
{
    SQLWCHAR name[256] = {};
    SQLINTEGER length = 0;
    // The attribute length comes back in bytes, hence the division into UTF-16 units.
    if (!SQL_SUCCEEDED(SQLGetConnectAttrW(dbc_, SQL_ATTR_CURRENT_CATALOG, name, sizeof name, &length)))
        return {};
    return fromWide(name, std::size_t(length) / sizeof(SQLWCHAR));
}

OdbcResult OdbcClient::describe(const QString& sql)
{
    OdbcResult result;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
    auto text = wide(sql);
    // On a failed prepare, the columns stay empty and only the error is set.
    if (!SQL_SUCCEEDED(SQLPrepareW(st, text.data(), SQL_NTS)))
        result.error = diagnostics(SQL_HANDLE_STMT, st);
    else
        readColumns(st, result);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return result;
}

} // namespace velmora::test
