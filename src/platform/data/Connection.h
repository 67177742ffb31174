#pragma once
// A connection to the server over ODBC in the role the windows expect of
// their connection components: a connection string, open and close, the
// default database, the connect and statement time limits, the prepared
// statements it keeps, and the word that the link to the server is lost.
// Every failure is a DbError (DbError.h).

#include <QObject>
#include <QString>

#include <memory>

namespace velmora::data {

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

} // namespace velmora::data
