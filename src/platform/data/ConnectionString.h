#pragma once
// The connection string the windows build ("Provider=...;Password=...;User
// ID=...;Data Source=host,port\instance") and its translation into the
// string the ODBC driver takes.

#include <QList>
#include <QPair>
#include <QString>

namespace velmora::data {

// Writes a value for a "Key=value;" connection string: unchanged unless it
// holds a ";", a quote or surrounding blanks, else enclosed in double quotes
// (single quotes when it holds a double quote but no single one; with both,
// double quotes and each double quote doubled), so that it reads back exactly.
QString quoteConnectionValue(const QString& value);

// Reads "Key=value;..." (values plain or quoted as above). Keys keep their
// spelling; later duplicates win in find().
class ConnectionProperties {
public:
    static ConnectionProperties parse(const QString& text);

    QString value(const QString& key) const;  // without regard to case; empty when missing
    bool has(const QString& key) const;
    const QList<QPair<QString, QString>>& items() const { return list; }

private:
    QList<QPair<QString, QString>> list;
};

// What the driver needs to reach the server.
struct ServerTarget {
    QString host;
    int port = 0;       // 0 when none was given
    QString instance;   // named instance, not looked up when a port is given
    QString user;
    QString password;
};

// "Data Source=host,1544\INSTANCE" and friends; of "host,port,1544\INSTANCE"
// (a server typed with its port) the first port.
ServerTarget serverTarget(const ConnectionProperties& properties);

// Encloses an ODBC connection-string value in braces when it needs it; a
// value the driver cannot carry is a DbError.
QString quoteOdbcValue(const QString& value);

// The ODBC string for the driver of this platform, or empty when the string
// names no server at all.
QString odbcConnectionString(const QString& adoString);

// The ODBC driver used (path or name), for messages and tools.
QString odbcDriver();

} // namespace velmora::data
