#pragma once
// A query over a connection (Connection.h) in the role the windows expect
// of their query components: SQL text with named parameters sent typed, the
// re-query pattern over prepared statements, every row fetched in bulk into
// a client-side result (ResultSet.h) with a current row, locate and sort.
// No window touches ODBC directly. Every failure is a DbError (DbError.h).

#include "platform/data/ResultSet.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>

namespace velmora::data {

class Connection;

enum class ParamType { Text, Integer, Float, DateTime };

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
