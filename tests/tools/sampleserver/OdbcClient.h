#pragma once
// A small ODBC client over the wide-character functions, as the real client
// reaches the server: unixODBC with the FreeTDS driver named by path.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <vector>

namespace velmora::test {

struct OdbcError {
    QString state;
    int native = 0;  // the server's error number
    QString message;
};

struct OdbcResult {
    QStringList columns;
    std::vector<SQLSMALLINT> types;              // SQL data types
    std::vector<SQLULEN> sizes;                  // column sizes (characters for texts)
    std::vector<std::vector<QVariant>> rows;     // null: invalid QVariant; else QString
    std::optional<OdbcError> error;
};

using OdbcParam = QVariant;  // int, double, QString or QDateTime

class OdbcClient {
public:
    OdbcClient();
    ~OdbcClient();
    OdbcClient(const OdbcClient&) = delete;
    OdbcClient& operator=(const OdbcClient&) = delete;

    std::optional<OdbcError> connect(const QString& connectionString);
    // SQLExecDirect, or SQLPrepare once and SQLExecute `times` times (the
    // result of the last execution is returned).
    OdbcResult run(const QString& sql, const std::vector<OdbcParam>& params = {}, bool prepared = false, int times = 1);

    // Seconds a statement may take before the driver cancels it (0: no limit).
    void setQueryTimeout(int seconds) { queryTimeout_ = seconds; }

    // The database the driver believes current (from the server's notices).
    QString currentCatalog();

    // Prepares without executing and reads the result's columns, as a grid
    // asks for them before the first execution.
    OdbcResult describe(const QString& sql);

private:
    void readColumns(SQLHSTMT st, OdbcResult& result);

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    int queryTimeout_ = 0;
};

} // namespace velmora::test
