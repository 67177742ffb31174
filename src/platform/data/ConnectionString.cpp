/*
 * Reads ADO-style connection strings into ordered key-value pairs, picks out the server's host,
 * port and instance with the user and password, and writes the ODBC connection string that the
 * platform's driver takes. Values are quoted in two dialects: ADO quoting, which parse reads back,
 * and ODBC braces. On Windows the SQL Server driver gets everything through one Server value;
 * elsewhere FreeTDS gets host and port apart.
 */
#include "platform/data/ConnectionString.h"

#include "platform/data/DbError.h"
#include "platform/data/ResultSet.h"

#include <QFileInfo>

namespace velmora::data {

QString quoteConnectionValue(const QString& value)
{
    // Only blanks at either end, a quote or a semicolon force quoting: a;b is wrapped in double
    // quotes, and a value holding a double quote but no single one is wrapped in single quotes.
    const bool blanks = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    const bool dq = value.contains(QLatin1Char('"'));
    const bool sq = value.contains(QLatin1Char('\''));
    if (!blanks && !dq && !sq && !value.contains(QLatin1Char(';')))
        return value;
    if (!dq)
        return QLatin1Char('"') + value + QLatin1Char('"');
    if (!sq)
        return QLatin1Char('\'') + value + QLatin1Char('\'');
    // When both kinds are present it uses double quotes with each inner one doubled, which parse
    // reads back as one.
    QString doubled = value;
    doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

ConnectionProperties ConnectionProperties::parse(const QString& text)
{
    ConnectionProperties out;
    const int n = int(text.size());
    int i = 0;
    auto skipBlanks = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    while (i < n) {
        skipBlanks();
        // Empty segments such as ;; are skipped.
        if (i < n && text[i] == QLatin1Char(';')) {
            ++i;
            continue;
        }
        const int keyStart = i;
        // A key with no = gets an empty value.
        while (i < n && text[i] != QLatin1Char('=') && text[i] != QLatin1Char(';'))
            ++i;
        const QString key = text.mid(keyStart, i - keyStart).trimmed();
        QString value;
        if (i < n && text[i] == QLatin1Char('=')) {
            ++i;
            skipBlanks();
            if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
                const QChar quote = text[i++];
                while (i < n) {
                    if (text[i] == quote) {
                        // A doubled quote character inside the quotes stands for one: 'it''s'
                        // reads as it's.
                        if (i + 1 < n && text[i + 1] == quote) {
                            value += quote;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    value += text[i++];
                }
                // Anything up to the next separator after the closing quote is ignored.
                while (i < n && text[i] != QLatin1Char(';'))
                    ++i;
            } else {
                const int valueStart = i;
                while (i < n && text[i] != QLatin1Char(';'))
                    ++i;
                // An unquoted value runs to the next semicolon and is trimmed, so a=b=c gives key
                // a the value b=c.
                value = text.mid(valueStart, i - valueStart).trimmed();
            }
        }
        if (i < n && text[i] == QLatin1Char(';'))
            ++i;
        // Pairs with an empty key, such as =x, are dropped.
        if (!key.isEmpty())
            out.list.append({key, value});
    }
    return out;
}

QString ConnectionProperties::value(const QString& key) const
{
    // Searched from the end, so the last of duplicate keys wins; a missing key gives the same
    // empty string as an empty value, which has() tells apart.
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (it->first.compare(key, Qt::CaseInsensitive) == 0)
            return it->second;
    return {};
}

bool ConnectionProperties::has(const QString& key) const
{
    for (const auto& item : list)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

ServerTarget serverTarget(const ConnectionProperties& properties)
{
    ServerTarget t;
    // Data Source wins over Server whenever it is present, even with an empty value.
    QString source = properties.has(QStringLiteral("Data Source")) ? properties.value(QStringLiteral("Data Source"))
                                                                   : properties.value(QStringLiteral("Server"));
    source = source.trimmed();
    if (source.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        source = source.mid(4);
    // "host,port\instance" or "host\instance,port": the port is the number
    // after the comma, the instance the name after the backslash. A server
    // typed with its own port ("host,port", to which the window adds
    // ",1544\instance") keeps it: the first port given wins.
    QString hostPart = source;
    QString portPart;
    const int comma = source.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        hostPart = source.left(comma);
        portPart = source.mid(comma + 1);
    }
    auto takeInstance = [&](QString& part) {
        const int slash = part.indexOf(QLatin1Char('\\'));
        if (slash >= 0) {
            t.instance = part.mid(slash + 1).trimmed();
            part = part.left(slash);
        }
    };
    takeInstance(hostPart);
    // Runs after the host part, so an instance after the port replaces one before it.
    takeInstance(portPart);
    t.host = hostPart.trimmed();
    bool ok = false;
    // Only the text before a further comma counts: srv,1433,1544\SQL gives host srv, instance SQL
    // and port 1433. A port that is not a number or lies outside 1 to 65535 becomes 0, meaning
    // none.
    const int port = portPart.section(QLatin1Char(','), 0, 0).trimmed().toInt(&ok);
    t.port = ok && port > 0 && port < 65536 ? port : 0;
    // User ID and Password win over UID and PWD in the same way.
    t.user = properties.has(QStringLiteral("User ID")) ? properties.value(QStringLiteral("User ID"))
                                                       : properties.value(QStringLiteral("UID"));
    t.password = properties.has(QStringLiteral("Password")) ? properties.value(QStringLiteral("Password"))
                                                            : properties.value(QStringLiteral("PWD"));
    return t;
}

QString quoteOdbcValue(const QString& value)
{
    static const QString special = QStringLiteral(";{}=");
    // Blanks at either end, or any of ; { } =, call for braces.
    bool needs = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    for (QChar c : value)
        needs = needs || special.contains(c);
    if (!needs)
        return value;
#ifdef _WIN32
    // The SQL Server driver reads "}}" inside braces as one "}".
    QString inner = value;
    // For example, a}b becomes {a}}b}.
    inner.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
#else
    // FreeTDS ends a braced value at the first "}" followed by ";" (or at the
    // end), with no escape: any other "}" is carried as it is, and a value
    // holding "};" cannot be carried at all.
    if (value.contains(QLatin1String("};")))
        throw DbError(QStringLiteral("A user name or password containing \"};\" cannot be passed to the database driver."));
    return QLatin1Char('{') + value + QLatin1Char('}');
#endif
}

QString odbcDriver()
{
#ifdef _WIN32
    return QStringLiteral("SQL Server");
#else
    // A non-empty VELMORA_ODBC_DRIVER overrides the search.
    const QByteArray forced = qgetenv("VELMORA_ODBC_DRIVER");
    if (!forced.isEmpty())
        return QString::fromLocal8Bit(forced);
    static const char* const candidates[] = {
        "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so",
        "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
        "/usr/lib/i386-linux-gnu/odbc/libtdsodbc.so",
        "/usr/lib/odbc/libtdsodbc.so",
        "/usr/local/lib/libtdsodbc.so",
    };
    for (const char* path : candidates)
        if (QFileInfo::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    // When no library is found, the driver name is left for the ODBC driver manager to resolve.
    return QStringLiteral("FreeTDS");
#endif
}

QString odbcConnectionString(const QString& adoString)
{
    const ServerTarget t = serverTarget(ConnectionProperties::parse(adoString));
    // Without a host the result is empty and no driver is looked up.
    if (t.host.isEmpty())
        return {};
    QString out = QStringLiteral("Driver=") + quoteOdbcValue(odbcDriver()) + QLatin1Char(';');
#ifdef _WIN32
    // The SQL Server driver takes the port after a comma and skips the
    // instance look-up when one is given.
    QString server = QStringLiteral("tcp:") + t.host;
    if (t.port)
        server += QLatin1Char(',') + QString::number(t.port);
    else if (!t.instance.isEmpty())
        server = t.host + QLatin1Char('\\') + t.instance;
    out += QStringLiteral("Server=") + quoteOdbcValue(server) + QLatin1Char(';');
#else
    // The instance name is not passed to FreeTDS; the server is reached by host and port alone.
    out += QStringLiteral("Server=") + quoteOdbcValue(t.host) + QLatin1Char(';');
    // A given port is used as is, like the SQL Server clients do; without
    // one the server's default port.
    out += QStringLiteral("Port=") + QString::number(t.port ? t.port : 1433) + QLatin1Char(';');
    out += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
#endif
    // On non-Windows builds this quoting throws DbError for a user or password holding };, so
    // building the string can fail.
    out += QStringLiteral("UID=") + quoteOdbcValue(t.user) + QLatin1Char(';');
    out += QStringLiteral("PWD=") + quoteOdbcValue(t.password) + QLatin1Char(';');
    return out;
}

} // namespace velmora::data
