#pragma once
// Inside the data layer only: parameter values in their ODBC form, and the
// statements a connection keeps prepared. A query re-opened with the same
// text and parameter types (the windows' re-query pattern) executes its
// prepared statement again: the server compiles the text once, and the
// client describes and binds the result's columns once, checking at each
// execution that they are still the same.

#include "platform/data/ResultFetch.h"

#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora::data::odbc {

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

// Converts a value for the statement; a value that is not of its type is a
// DbError naming the parameter.
BoundParam bindValue(const QString& name, const Param& p);

// Runs `text` once on `st`, each value bound to its "?" (a query not
// prepared, or a statement that returns no rows).
void executeOnce(const Statement& st, const QString& text, std::vector<BoundParam>& values);

// The texts a prepared statement's text parameter takes: it is declared
// nvarchar(4000) whatever the length of the value of the moment, so that one
// preparation serves every value. Longer texts go with a statement run once.
constexpr SQLULEN preparedTextChars = 4000;

class PreparedStatements;

// A statement prepared on its connection and executed again with new values
// of the same types; its parameters are bound once, to buffers of its own
// (binding them again would make the driver prepare it again).
class PreparedStatement {
public:
    // Prepares `text` on `dbc`, with parameters of the types of `types` and
    // the statement time limit `timeoutSeconds`; `owner` counts the
    // connection it is made on.
    PreparedStatement(SQLHDBC dbc, int timeoutSeconds, const PreparedStatements& owner, const QString& key,
                      const QString& text, const std::vector<BoundParam>& types);

    // The text and the parameter types, as one key.
    static QString keyOf(const QString& text, const std::vector<BoundParam>& values);
    // Whether these values can go to a prepared statement (no text too long).
    static bool takes(const std::vector<BoundParam>& values);

    const QString& key() const { return key_; }
    const Statement& statement() const { return st_; }
    // Runs it with these values, of the types it was prepared with.
    void execute(const std::vector<BoundParam>& values);
    // Ends the result of the last execution so that it can run again.
    void closeResult();

    // The columns of its last result, and the row arrays bound to them.
    ResultShape shape;
    RowArrays arrays;

private:
    friend class PreparedStatements;
    struct Slot {
        std::vector<char> buffer;
        SQLLEN indicator = SQL_NULL_DATA;
    };
    QString key_;
    std::uint64_t connection_;  // the owner's counts when it was made
    std::uint64_t generation_;
    Statement st_;
    std::vector<Slot> slots_;
};

// The prepared statements of one connection, the most recently used last. A
// query takes its statement out while it runs, so that no other query can
// use the same one meanwhile, and gives it back after a run that succeeded;
// after a failure it is freed.
class PreparedStatements {
public:
    // The statements one connection keeps; the least recently used beyond
    // them are freed.
    static constexpr std::size_t capacity = 32;
    // Row arrays larger than this are not kept between executions.
    static constexpr std::size_t keptArrayBytes = 64 * 1024;

    ~PreparedStatements() { clear(); }

    std::unique_ptr<PreparedStatement> take(const QString& key);
    // Keeps a statement after a run that succeeded. One made before the
    // last clear() is freed instead, and one made on an earlier connection
    // is only let go: the driver freed its handle with that connection.
    void give(std::unique_ptr<PreparedStatement> statement);
    // Frees every statement: the connection's database changes, or it is
    // about to close.
    void clear();
    std::size_t size() const { return kept_.size(); }
    // The connection has closed.
    void disconnected()
    {
        clear();
        ++connection_;
    }

private:
    friend class PreparedStatement;
    std::vector<std::unique_ptr<PreparedStatement>> kept_;
    std::uint64_t connection_ = 0;
    std::uint64_t generation_ = 0;
};

} // namespace velmora::data::odbc
