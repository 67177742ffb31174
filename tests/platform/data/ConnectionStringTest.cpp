/*
 * Checks the ADO-style connection strings the program writes and reads. Values are quoted by
 * quoteConnectionValue and parsed back by ConnectionProperties::parse. serverTarget splits the
 * password, user and Data Source into host, port and instance. odbcConnectionString rewrites such
 * a string for an ODBC driver, quoting values with quoteOdbcValue.
 */
#include "platform/data/ConnectionString.h"
#include "platform/data/DbError.h"

#include <gtest/gtest.h>

using namespace velmora::data;

namespace {

// Only the password, user and host are quoted; the ",1544\ZELVIK_STATION" tail is appended as
// fixed text.
QString adoString(const QString& password, const QString& user, const QString& host)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Network Library=DBMSSOCN;Password=") + quoteConnectionValue(password) +
           QStringLiteral(";User ID=") + quoteConnectionValue(user) + QStringLiteral(";Data Source=") +
           quoteConnectionValue(host) + QStringLiteral(",1544\\ZELVIK_STATION");
}

} // namespace

TEST(ConnectionString, PlainValuesStayAsTheyWere)
{
    // Values that need no quoting are written unchanged, so strings with plain values read as
    // before.
    EXPECT_EQ(adoString("7391", "User", "10.0.0.5"),
              "Provider=SQLOLEDB.1;Network Library=DBMSSOCN;Password=7391;User ID=User;"
              "Data Source=10.0.0.5,1544\\ZELVIK_STATION");
    EXPECT_EQ(quoteConnectionValue(QString::fromUtf8("비밀 번호")), QString::fromUtf8("비밀 번호"));
    EXPECT_EQ(quoteConnectionValue(""), "");
}

// Whatever is typed reads back exactly, and nothing typed adds a setting.
TEST(ConnectionString, QuotedValuesReadBackExactly)
{
    // Each value holds a separator, a quote, an equals sign or a space at an edge, which must all
    // survive quoting and parsing.
    const QStringList values = {
        "a;b",          "pw;Initial Catalog=master", "it's", "say \"hi\"", "both ' and \"", "\"",
        "'",            ";",                         " lead", "trail ", "x=y", QString::fromUtf8("암호;\"'"),
    };
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        const auto props = ConnectionProperties::parse(adoString(v, v, "host"));
        const ServerTarget t = serverTarget(props);
        EXPECT_EQ(t.password, v);
        EXPECT_EQ(t.user, v);
        EXPECT_EQ(t.host, "host");
        EXPECT_EQ(t.port, 1544);
        EXPECT_FALSE(props.has("Initial Catalog"));
        // Five settings are expected: Provider, Network Library, Password, User ID and Data
        // Source. A sixth would mean a typed value had split into a new key.
        EXPECT_EQ(props.items().size(), 5);
    }
}

// The port and instance may come in either order after the host, and a "tcp:" prefix is dropped. A
// port that is not a number reads as 0. With two ports, the first after the host wins, as 40123
// does.
TEST(ConnectionString, DataSourceForms)
{
    struct Case {
        const char* source;
        const char* host;
        int port;
        const char* instance;
    } cases[] = {
        {"10.1.2.3,1544\\ZELVIK_STATION", "10.1.2.3", 1544, "ZELVIK_STATION"},
        {"db.site\\ZELVIK_STATION,1600", "db.site", 1600, "ZELVIK_STATION"},
        {"tcp:host,1544", "host", 1544, ""},
        {"host", "host", 0, ""},
        {",1544\\ZELVIK_STATION", "", 1544, "ZELVIK_STATION"},
        {"host,notaport", "host", 0, ""},
        // a server typed with its own port, then the window's ",1544\instance"
        {"127.0.0.9,40123,1544\\ZELVIK_STATION", "127.0.0.9", 40123, "ZELVIK_STATION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const ServerTarget t =
            serverTarget(ConnectionProperties::parse(QStringLiteral("Data Source=") + QString::fromUtf8(c.source)));
        EXPECT_EQ(t.host, c.host);
        EXPECT_EQ(t.port, c.port);
        EXPECT_EQ(t.instance, c.instance);
    }
}

TEST(ConnectionString, OdbcTranslation)
{
    // The password holds ';' and '}', and the user name is Korean.
    const QString odbc = odbcConnectionString(adoString("p;w}d", QString::fromUtf8("관리자"), "127.0.0.9"));
    EXPECT_TRUE(odbc.startsWith("Driver="));
    // The port comes from the Data Source; the instance name is left out of the ODBC text.
    EXPECT_TRUE(odbc.contains(";Server=127.0.0.9;Port=1544;")) << odbc.toStdString();
    EXPECT_TRUE(odbc.contains("ClientCharset=UTF-8;"));
    EXPECT_TRUE(odbc.contains(QString::fromUtf8(";UID=관리자;")));
    // The password is braced because of its ';', and its '}' followed by 'd' is kept as it stands.
    EXPECT_TRUE(odbc.contains(";PWD={p;w}d};")) << odbc.toStdString();
    EXPECT_FALSE(odbc.contains("ZELVIK_STATION"));

    // A connection that holds only its provider names no server.
    EXPECT_EQ(odbcConnectionString("Provider=SQLOLEDB.1"), "");
    EXPECT_EQ(odbcConnectionString(""), "");
}

TEST(ConnectionString, OdbcQuoting)
{
    // A value is braced when it holds '=', starts with a space or holds braces; otherwise it stays
    // plain. For "{x}", outer braces are added around the inner ones.
    EXPECT_EQ(quoteOdbcValue("plain"), "plain");
    EXPECT_EQ(quoteOdbcValue("a=b"), "{a=b}");
    EXPECT_EQ(quoteOdbcValue("{x}"), "{{x}}");
    EXPECT_EQ(quoteOdbcValue(" x"), "{ x}");
    // The driver ends a braced value at "};" and knows no escape for it.
    EXPECT_THROW(quoteOdbcValue("a};b"), velmora::data::DbError);
}
