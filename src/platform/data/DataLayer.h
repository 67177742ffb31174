#pragma once
// Data access over ODBC in the role the windows expect of their database
// components: a connection holding a connection string, queries with named
// parameters that are fetched in bulk into a client-side, column-wise result
// with a current row, locate and sort. No window touches ODBC directly.
//
// Every failure is a DbError carrying the server's or the driver's own message.

#include "platform/core/Error.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora::data {

class DbError : public velmora::Error {
public:
    using velmora::Error::Error;
    DbError(const QString& message, const QString& state) : velmora::Error(message), sqlState(state) {}

    // The SQLSTATE of the driver's first diagnostic record ("08S01"); empty
    // for the data layer's own failures.
    QString state() const { return sqlState; }

private:
    QString sqlState;
};

// Whether a statement failed because the link to the server is broken or
// missing: the SQLSTATEs of class 08, the connection exceptions (08S01
// communication link failure, 08003 connection not open, 08001, 08004,
// 08007). Any other state, and none, is a failure of the statement itself.
bool isLinkLost(const QString& state);

// What a statement that found the link lost says: that the connection to the
// server is lost and is to be made again, in Korean, with the driver's own
// text on the line beneath.
QString linkLostMessage(const QString& driverText);

enum class FieldType { Integer, Float, Text, DateTime };
enum LocateOption { LocateNone = 0, PartialKey = 1, CaseInsensitive = 2 };
enum class ParamType { Text, Integer, Float, DateTime };

// One column of a fetched result, stored column-wise: exactly one of the
// value vectors is used, by type; nulls are flagged separately.
struct Column {
    QString name;
    FieldType type = FieldType::Text;
    QString displayFormat;               // e.g. "0.000" for the grid; empty: default
    std::vector<double> floats;          // Float
    std::vector<std::int64_t> integers;  // Integer
    std::vector<QString> texts;          // Text
    std::vector<std::int64_t> stamps;    // DateTime: stamps (platform/core/Stamp.h), the
                                         // wall-clock time as stored
    std::vector<bool> nulls;

    std::size_t size() const { return nulls.size(); }
    bool isNull(std::size_t row) const { return nulls[row]; }
    // Conversions as the windows read fields. A date-time reads as a float
    // in day serials (platform/core/Stamp.h); a text that is no number is a
    // DbError when read as a number.
    double asFloat(std::size_t row) const;        // null reads as 0
    std::int64_t asInteger(std::size_t row) const;  // null reads as 0; floats rounded
    QString asText(std::size_t row) const;        // null reads as empty text; floats as formatGeneral
    QDateTime asDateTime(std::size_t row) const;  // null reads as an invalid date-time
};

// The client-side result: columns in select order and a row order (a sort
// permutes the order, never the storage).
class ResultSet {
public:
    std::vector<Column> columns;
    std::vector<std::uint32_t> order;  // row n of the result is storage row order[n]

    int rowCount() const { return int(order.size()); }
    int columnCount() const { return int(columns.size()); }
    int columnIndex(const QString& name) const;  // without regard to case; -1 when missing

    // Sorts the row order by "ID ASC" or "ID DESC" (several keys by commas; ASC
    // when left out); nulls come first in ascending order; equal keys keep
    // their order. An unknown field is a DbError; an empty text restores the
    // order of the fetch.
    void sort(const QString& keys);
    // The first position in the row order, from `from` on, whose field matches;
    // -1 when none does. Whole value or partial key (the field's text begins
    // with the value's text), with or without case; numbers are compared as
    // numbers for a whole-value match.
    int locate(int column, const QVariant& value, int options, int from = 0) const;
};

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // The ADO-style string ("Provider=...;Password=...;User ID=...;Data
    // Source=host,port\instance"). Assigning a different string to an open
    // connection fails; assigning the same one is allowed.
    void setConnectionString(const QString& text);
    QString connectionString() const;

    // Connects with the string held (a connect that cannot reach the server
    // fails after the login time-out); fails when no server was ever assigned.
    void open();
    void close(); // no-op when closed
    bool connected() const;

    // Sets the default database of the open connection ("USE"); a refusal by
    // the server is a DbError. Remembered and set again at the next open.
    void setDefaultDatabase(const QString& name);
    QString defaultDatabase() const;

    // The connect time-out in seconds (default 15).
    void setLoginTimeout(int seconds);
    int loginTimeout() const;
    // The time limit of every statement in seconds (default 30; 0: none),
    // for statements made from then on. It bounds each wait on the server:
    // the execution, every fetch and the close. Past it the statement fails
    // with "Query timeout expired"; a server that answers not even the
    // cancel loses the connection, which the next open makes anew.
    void setCommandTimeout(int seconds);
    int commandTimeout() const;

    // How many prepared statements (see Query::setPrepared) the connection
    // keeps for the next open of their text.
    int preparedCount() const;

    struct Impl;
    Impl& impl() const { return *d; }

signals:
    // A statement found the link to the server lost (isLinkLost): the
    // connection has closed itself, and the statement's DbError, carrying
    // linkLostMessage(), follows this signal.
    void linkLost();

private:
    std::unique_ptr<Impl> d;
};

class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(QObject* owner = nullptr);
    ~Query() override;

    void setConnection(Connection* connection);
    Connection* connection() const;

    // Replaces the text and its parameter list (":Name", Hangul names too;
    // a colon inside a string literal, a quoted identifier or a comment is no
    // parameter, "::" is one colon). Values of names that stay are kept.
    void setSql(const QString& text);
    QString sql() const;
    // The re-query pattern (close, setPrepared(true), setSql, params, open):
    // a prepared query runs its connection's prepared statement for the same
    // text and parameter types, made at the first open, so that the server
    // compiles the text once and the result's columns are described and
    // bound once. Any query of the connection may run it again; the
    // connection frees its statements when it closes or its default database
    // changes, and a statement that failed is never run again.
    void setPrepared(bool prepared);
    bool prepared() const;
    // The first steps of that pattern in one call: closes the query, marks it
    // prepared and sets its text; parameters and open() follow.
    void requery(const QString& text);
    QStringList parameterNames() const;
    // Sets a named parameter (without regard to case); an unknown name is a
    // DbError. A null QVariant sends NULL; a value that is not of its type
    // fails at open() before anything is sent.
    void setParam(const QString& name, ParamType type, const QVariant& value);

    // Runs the text on its connection (opening that connection first when it
    // is closed) and fetches every row. Leaves the first row current. A
    // statement that finds the link to the server lost (a state isLinkLost
    // takes, or a failure after which the driver finds the connection dead)
    // closes the connection (Connection::linkLost) and fails with
    // linkLostMessage(); execSql() likewise.
    void open();
    void close();
    bool active() const;
    // Runs a statement that returns no rows (opening the connection as open()
    // does); the result of the query is left as it was.
    void execSql();
    // The statement as sent to the server: "?" in place of each parameter,
    // whose values travel apart, typed, so nothing in them is read as SQL.
    QString serverSql() const;

    // Navigation over the fetched rows. As with the windows' datasets, eof()
    // is true on an empty result, after last() and after next() on the last
    // row; the current row stays on the last row then.
    void first();
    void last();
    void next();
    bool eof() const;
    int recNo() const;          // 0-based current row; -1 when empty
    void setRecNo(int row);
    int recordCount() const;
    int fieldCount() const;
    QStringList fieldNames() const;  // in column order
    int fieldIndex(const QString& name) const;  // without regard to case; -1 when missing

    // Values of the current row; an unknown field name is a DbError.
    bool isNull(const QString& field) const;
    double asFloat(const QString& field) const;
    std::int64_t asInteger(const QString& field) const;
    QString asString(const QString& field) const;
    QDateTime asDateTime(const QString& field) const;

    // Moves to the first row (in the current order) whose field matches;
    // false and no move when none does. Text comparison of the value's text.
    bool locate(const QString& field, const QVariant& value, int options = LocateNone);
    // Client-side sort, "ID ASC" or "ID DESC" (several keys by commas); the
    // current record stays current.
    void sort(const QString& keys);

    const ResultSet& result() const;
    ResultSet& result();

    // Counts the replacements of the result: open, close and sort each add
    // one, then emit resultReplaced(). Whoever reads the result in place (a
    // chart series) compares the count with the one it built from; a
    // different count means that what it built refers to rows that are gone.
    std::uint64_t resultGeneration() const { return generation_; }

signals:
    void resultReplaced();

private:
    void replaced()
    {
        ++generation_;
        emit resultReplaced();
    }
    struct Impl;
    std::unique_ptr<Impl> d;
    std::uint64_t generation_ = 0;
};

} // namespace velmora::data
