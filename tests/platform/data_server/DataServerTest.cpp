// The data layer against the sample server, through unixODBC and FreeTDS.

#include "platform/core/Stamp.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataLayer.h"
#include "support/SampleServer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::data;
using velmora::test::SampleData;
using velmora::test::SampleServer;

namespace {

QString adoString(const SampleServer& server, const QString& user, const QString& password)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Network Library=DBMSSOCN;Password=") + quoteConnectionValue(password) +
           QStringLiteral(";User ID=") + quoteConnectionValue(user) + QStringLiteral(";Data Source=") +
           server.address() + QStringLiteral(",1544\\ZELVIK_STATION");
}

class DataServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new SampleServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // A connection to the shared server with `database` as its default.
    std::unique_ptr<Connection> connect(const QString& database)
    {
        auto c = std::make_unique<Connection>();
        c->setConnectionString(adoString(*server, server->user(), server->password()));
        c->open();
        if (!database.isEmpty())
            c->setDefaultDatabase(database);
        return c;
    }

    static SampleServer* server;
};

SampleServer* DataServer::server = nullptr;

} // namespace

TEST_F(DataServer, ReadsHangulNamesSortsAndLocates)
{
    auto c = connect("Sensor_ID");
    Query q;
    q.setConnection(c.get());
    q.setSql("select * from Area");
    q.open();
    EXPECT_TRUE(q.active());
    EXPECT_EQ(q.fieldNames(), (QStringList{"ID", QString::fromUtf8("지역")}));
    ASSERT_GE(q.recordCount(), 3);
    q.sort("ID DESC");
    q.first();
    EXPECT_EQ(q.asString("id"), "C");
    ASSERT_TRUE(q.locate("ID", "a", CaseInsensitive));
    EXPECT_FALSE(q.asString(QString::fromUtf8("지역")).isEmpty());

    // The server's database list, as the connect checks it.
    q.close();
    q.setSql("EXEC sp_helpdb;");
    q.open();
    for (const char* name : {"Sensor_ID", "ST_Data", "ST_DataRaw"})
        EXPECT_TRUE(q.locate("name", QString::fromLatin1(name), PartialKey)) << name;
    EXPECT_FALSE(q.locate("name", "ST_Nothing", PartialKey));
}

TEST_F(DataServer, TypedParametersHangulNamesAndNoInjection)
{
    auto c = connect("ST_Data");
    Query q;
    q.setConnection(c.get());
    q.setSql(QString::fromUtf8("select top 1 날짜 from Area_A order by 날짜 desc"));
    q.open();
    const QDateTime newest = q.asDateTime(QString::fromUtf8("날짜"));
    ASSERT_TRUE(newest.isValid());

    // The re-query pattern with a Hangul parameter name.
    q.close();
    q.setPrepared(true);
    q.setSql(QString::fromUtf8("select 날짜, A2011011 from Area_A where 날짜 >= :기준날짜 and 날짜 < :끝 order by 날짜"));
    q.setParam(QString::fromUtf8("기준날짜"), ParamType::DateTime, newest.addSecs(-3600));
    q.setParam(QString::fromUtf8("끝"), ParamType::DateTime, newest);
    q.open();
    EXPECT_EQ(q.recordCount(), 6);  // a reading every 10 minutes, the newest excluded
    q.last();
    EXPECT_EQ(q.asDateTime(QString::fromUtf8("날짜")), newest.addSecs(-600));

    // Text values travel apart from the statement.
    auto sensors = connect("Sensor_ID");
    Query s;
    s.setConnection(sensors.get());
    s.setSql(QString::fromUtf8("select 센서명 from Sensor_Info where 센서코드 = :code"));
    s.setParam("code", ParamType::Text, "x' or '1'='1");
    s.open();
    EXPECT_EQ(s.recordCount(), 0);
    s.close();
    s.setParam("code", ParamType::Text, "A2011011");
    s.open();
    EXPECT_EQ(s.recordCount(), 1);
    EXPECT_FALSE(s.asString(QString::fromUtf8("센서명")).isEmpty());

    Query n;
    n.setConnection(c.get());
    n.setSql("select :i + 1 as i, :f * 2 as f, :t as t, :d as d");
    n.setParam("i", ParamType::Integer, 41);
    n.setParam("f", ParamType::Float, 1.25);
    n.setParam("t", ParamType::Text, QString::fromUtf8("한글 ';"));
    n.setParam("d", ParamType::DateTime, QVariant());
    n.open();
    EXPECT_EQ(n.asInteger("i"), 42);
    EXPECT_DOUBLE_EQ(n.asFloat("f"), 2.5);
    EXPECT_EQ(n.asString("t"), QString::fromUtf8("한글 ';"));
    EXPECT_TRUE(n.isNull("d"));
}

TEST_F(DataServer, EmptyTablesAndNullsReadAsZero)
{
    SampleData data;
    data.exec("ST_Data", "DELETE FROM Area_B;");
    data.exec("ST_Data", "UPDATE Area_C SET C0211011 = NULL;");
    SampleServer custom(data.dir());
    Connection c;
    c.setConnectionString(adoString(custom, custom.user(), custom.password()));
    c.setDefaultDatabase("ST_Data");  // remembered, set when the query opens the connection
    Query q;
    q.setConnection(&c);
    q.setSql(QString::fromUtf8("Select top 1 * from Area_B ORDER BY 날짜 DESC;"));
    q.open();
    EXPECT_TRUE(c.connected());
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_GT(q.fieldCount(), 30);  // the columns come through
    q.last();
    EXPECT_EQ(q.asFloat(q.fieldNames().last()), 0.0);

    q.close();
    q.setSql(QString::fromUtf8("Select top 1 * from Area_C ORDER BY 날짜 DESC;"));
    q.open();
    EXPECT_TRUE(q.isNull("C0211011"));
    EXPECT_EQ(q.asFloat("C0211011"), 0.0);
    EXPECT_FALSE(q.isNull("C0211012"));
}

TEST_F(DataServer, RefusalsCarryTheServersMessage)
{
    Connection c;
    c.setConnectionString(adoString(*server, server->user(), "wrong"));
    try {
        c.open();
        FAIL() << "a wrong password was let in";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("Login failed")) << e.message().toStdString();
    }
    EXPECT_FALSE(c.connected());

    auto ok = connect({});
    try {
        ok->setDefaultDatabase("No_Such_Database");
        FAIL() << "an unknown database was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("No_Such_Database")) << e.message().toStdString();
    }
    EXPECT_TRUE(ok->connected());
    EXPECT_EQ(ok->defaultDatabase(), "");

    Query bad;
    bad.setConnection(ok.get());
    bad.setSql("select * from No_Such_Table");
    try {
        bad.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("No_Such_Table")) << e.message().toStdString();
    }
    EXPECT_FALSE(bad.active());

    // A changed string cannot be assigned while open; the same one can.
    const QString held = ok->connectionString();
    EXPECT_NO_THROW(ok->setConnectionString(held));
    EXPECT_THROW(ok->setConnectionString(held + ";"), DbError);
    EXPECT_EQ(ok->connectionString(), held);
}

// A login whose name and password hold ";" and quotes carries exactly what
// was typed, and nothing typed becomes a setting of its own.
TEST_F(DataServer, CredentialsWithSeparatorsAndQuotes)
{
    const QString user = QString::fromUtf8("관리;자\"1");
    const QString password = QStringLiteral("p;w'd\"}{;Database=ST_Data}");
    SampleServer custom(SampleServer::sampleDataDir(), user, password);
    Connection c;
    c.setConnectionString(adoString(custom, user, password));
    ASSERT_NO_THROW(c.open());
    Query q;
    q.setConnection(&c);
    // No "Database=ST_Data" slipped out of the password: the login has no
    // default database with area tables.
    q.setSql("select top 1 * from Area_A");
    EXPECT_THROW(q.open(), DbError);

    Connection cut;
    cut.setConnectionString(adoString(custom, user, QStringLiteral("p")));
    EXPECT_THROW(cut.open(), DbError);
}

TEST_F(DataServer, AQueryOpensItsClosedConnectionWithItsDefaultDatabase)
{
    auto c = connect("Sensor_ID");
    c->close();
    Query q;
    q.setConnection(c.get());
    q.setSql("select * from Area");
    q.open();
    EXPECT_TRUE(c->connected());
    EXPECT_GE(q.recordCount(), 3);
}

// A result arrives in batches that grow from a few rows to many, capped for
// wide columns, and its values pass through growing stores: every row must
// come once, in order, with its nulls, across all those seams.
TEST(DataServerLong, EveryRowOfLongAndWideResultsArrivesInOrder)
{
    SampleData data;
    data.exec("ST_Data",
              "CREATE TABLE Long (ID INT, V FLOAT, T NVARCHAR(20), 날짜 DATETIME);"
              "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299999) "
              "INSERT INTO Long SELECT i, CASE WHEN i % 997 = 5 THEN NULL ELSE i * 0.25 END, 'r' || i, "
              "strftime('%Y-%m-%d %H:%M:%S', '2024-01-01', '+' || i || ' minutes') FROM n;"
              "CREATE TABLE Wide (ID INT, W NVARCHAR(4000));"
              "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
              "INSERT INTO Wide SELECT i, printf('%.*c', 1 + i * 13, '가') FROM n;");
    SampleServer server(data.dir());
    Connection c;
    c.setConnectionString(adoString(server, server.user(), server.password()));
    c.setDefaultDatabase("ST_Data");

    Query q;
    q.setConnection(&c);
    q.setSql("select * from Long order by ID");
    q.open();
    ASSERT_EQ(q.recordCount(), 300000);
    const ResultSet& r = q.result();
    const Column& id = r.columns[0];
    const Column& v = r.columns[1];
    const Column& t = r.columns[2];
    const Column& when = r.columns[3];
    ASSERT_EQ(id.integers.size(), 300000u);
    ASSERT_EQ(v.floats.size(), 300000u);
    ASSERT_EQ(when.stamps.size(), 300000u);
    const std::int64_t start = velmora::stampFromCivil(2024, 1, 1);
    int wrong = 0;
    for (std::size_t i = 0; i < 300000 && wrong < 5; ++i) {
        const bool null = i % 997 == 5;
        const bool ok = id.integers[i] == std::int64_t(i) && v.isNull(i) == null
            && (null || v.floats[i] == double(i) * 0.25) && t.texts[i] == QStringLiteral("r%1").arg(i)
            && when.stamps[i] == start + std::int64_t(i) * 60000;
        if (!ok) {
            ++wrong;
            ADD_FAILURE() << "row " << i;
        }
    }

    // Texts of up to 3,888 characters: few rows per batch.
    q.close();
    q.setSql("select * from Wide order by ID");
    q.open();
    ASSERT_EQ(q.recordCount(), 300);
    for (int i = 0; i < 300; q.next(), ++i) {
        ASSERT_EQ(q.asInteger("ID"), i);
        ASSERT_EQ(q.asString("W"), QString(1 + i * 13, QChar(u'가'))) << "row " << i;
    }
}
