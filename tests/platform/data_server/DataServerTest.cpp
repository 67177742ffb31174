// The data layer against the sample server, through unixODBC and FreeTDS.

#include "platform/core/Stamp.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/Connection.h"
#include "platform/data/DbError.h"
#include "platform/data/Query.h"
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
           server.serverText() + QStringLiteral(",1544\\ZELVIK_STATION");
}

// A connection to `server`, not yet open, whose default database is set at
// its open.
std::unique_ptr<Connection> connectionTo(const SampleServer& server, const QString& database)
{
    auto c = std::make_unique<Connection>();
    c->setConnectionString(adoString(server, server.user(), server.password()));
    c->setDefaultDatabase(database);
    return c;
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

// A prepared query runs its connection's prepared statement again: each
// open must give the rows of the values of that open, whatever values came
// before (texts of other lengths, one too long to be prepared, a null), and
// two queries of the same text open at once keep their own results.
TEST_F(DataServer, APreparedQueryGivesTheRowsOfEachOpensValues)
{
    auto c = connect("Sensor_ID");
    const QString sql = QString::fromUtf8("select 센서코드, 센서명 from Sensor_Info where 센서코드 = :code or 센서명 = :code");
    // The rows of one open; a query run once is the reference.
    auto rowsOf = [&](Query& q, bool prepared, const QVariant& code) {
        q.close();
        q.setConnection(c.get());
        q.setPrepared(prepared);
        q.setSql(sql);
        q.setParam("code", ParamType::Text, code);
        q.open();
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << q.asString(QString::fromUtf8("센서코드")) + '=' + q.asString(QString::fromUtf8("센서명"));
        return rows;
    };
    Query p, once;
    const QVariant codes[] = {"A2011011", "x", QString(3000, QChar(u'가')), QString(5000, QChar(u'나')), "A2011012", QVariant(), "", "A2011011"};
    for (const QVariant& code : codes) {
        SCOPED_TRACE(code.toString().left(20).toStdString());
        const QStringList rows = rowsOf(p, true, code);
        EXPECT_EQ(rows, rowsOf(once, false, code));
        EXPECT_EQ(rows.size(), code.toString().startsWith("A20") ? 1 : 0);
    }

    // Two queries of one text open at once, then one of them again.
    Query a, b;
    for (Query* q : {&a, &b}) {
        q->setConnection(c.get());
        q->setPrepared(true);
        q->setSql(sql);
    }
    a.setParam("code", ParamType::Text, "A2011011");
    b.setParam("code", ParamType::Text, "A2011012");
    a.open();
    b.open();
    EXPECT_EQ(a.asString(QString::fromUtf8("센서코드")), "A2011011");
    EXPECT_EQ(b.asString(QString::fromUtf8("센서코드")), "A2011012");
    a.close();
    a.setParam("code", ParamType::Text, "A2011021");
    a.open();
    EXPECT_EQ(a.asString(QString::fromUtf8("센서코드")), "A2011021");
    EXPECT_EQ(b.asString(QString::fromUtf8("센서코드")), "A2011012");

    // Other types of values through one prepared text.
    Query n;
    n.setConnection(c.get());
    n.setPrepared(true);
    n.setSql("select :i + 1 as i, :f * 2 as f, :d as d");
    for (int i : {41, -7}) {
        n.close();
        n.setParam("i", ParamType::Integer, i);
        n.setParam("f", ParamType::Float, i * 0.5);
        n.setParam("d", ParamType::DateTime, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)).addDays(i));
        n.open();
        EXPECT_EQ(n.asInteger("i"), i + 1);
        EXPECT_DOUBLE_EQ(n.asFloat("f"), i);
        EXPECT_EQ(n.asDateTime("d"), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)).addDays(i));
    }
}

// A prepared statement belongs to its connection and its database: after
// the default database changes, or the connection closes and opens again,
// the same text is prepared anew and reads the database of the moment.
TEST_F(DataServer, APreparedQueryFollowsItsConnectionAndDatabase)
{
    auto c = connect("Sensor_ID");
    Query q;
    q.setConnection(c.get());
    auto tables = [&] {
        q.close();
        q.setPrepared(true);
        q.setSql("select count(*) as n from sqlite_master where type = 'table'");
        q.open();
        return q.asInteger("n");
    };
    const std::int64_t sensorTables = tables();
    EXPECT_EQ(tables(), sensorTables);
    EXPECT_EQ(c->preparedCount(), 1);
    c->setDefaultDatabase("ST_Data");
    EXPECT_EQ(c->preparedCount(), 0);
    const std::int64_t dataTables = tables();
    EXPECT_NE(dataTables, sensorTables);
    for (int i = 0; i < 3; ++i) {
        c->close();
        EXPECT_EQ(c->preparedCount(), 0);
        EXPECT_EQ(tables(), dataTables);  // opened again, with its default database
        EXPECT_EQ(tables(), dataTables);
        EXPECT_EQ(c->preparedCount(), 1);
    }
    c->setDefaultDatabase("Sensor_ID");
    EXPECT_EQ(tables(), sensorTables);

    // A query not marked prepared runs its text once; texts beyond what the
    // connection keeps push out the least recently used.
    Query once;
    once.setConnection(c.get());
    once.setSql("select 1 as one");
    once.open();
    EXPECT_EQ(c->preparedCount(), 1);
    for (int i = 0; i < 40; ++i) {
        q.close();
        q.setPrepared(true);
        q.setSql(QStringLiteral("select %1 as n").arg(i));
        q.open();
        ASSERT_EQ(q.asInteger("n"), i);
    }
    EXPECT_EQ(c->preparedCount(), 32);
    EXPECT_EQ(tables(), sensorTables);
}

// The table of a prepared query changes while the client runs: columns of
// another type under the same name, one more column, the table gone (the
// open fails with the server's words) and back with other columns. Each open
// reads the table as it is then.
TEST(DataServerChanges, APreparedQueryReadsTheTableAsItIsNow)
{
    SampleData data;
    data.exec("ST_Data", "CREATE TABLE T (ID INT, V REAL); INSERT INTO T VALUES (1, 0.5), (2, 1.5), (3, 2.5);");
    SampleServer server(data.dir());
    const auto c = connectionTo(server, "ST_Data");
    Query q;
    q.setConnection(c.get());
    auto open = [&] {
        q.close();
        q.setPrepared(true);
        q.setSql("select * from T where ID >= :id order by ID");
        q.setParam("id", ParamType::Integer, 2);
        q.open();
        QStringList cells;
        for (; !q.eof(); q.next())
            for (const QString& f : q.fieldNames())
                cells << f + '=' + q.asString(f);
        return cells.join(' ');
    };
    EXPECT_EQ(open(), "ID=2 V=1.5 ID=3 V=2.5");
    EXPECT_EQ(q.result().columns[1].type, FieldType::Float);

    data.exec("ST_Data", "ALTER TABLE T DROP COLUMN V; ALTER TABLE T ADD COLUMN V NVARCHAR(10) DEFAULT 'x';");
    EXPECT_EQ(open(), "ID=2 V=x ID=3 V=x");
    EXPECT_EQ(q.result().columns[1].type, FieldType::Text);

    data.exec("ST_Data", "ALTER TABLE T ADD COLUMN W REAL DEFAULT 0.25;");
    EXPECT_EQ(open(), "ID=2 V=x W=0.25 ID=3 V=x W=0.25");

    EXPECT_EQ(c->preparedCount(), 1);
    data.exec("ST_Data", "DROP TABLE T;");
    try {
        open();
        FAIL() << "a dropped table was read";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("'T'")) << e.message().toStdString();
    }
    EXPECT_FALSE(q.active());
    EXPECT_EQ(c->preparedCount(), 0);  // a statement that failed is not run again

    data.exec("ST_Data", "CREATE TABLE T (Z INT, ID INT); INSERT INTO T VALUES (7, 2);");
    EXPECT_EQ(open(), "Z=7 ID=2");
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
    const auto c = connectionTo(server, "ST_Data");

    Query q;
    q.setConnection(c.get());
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

    // Prepared, a long result after a short one and a short one after a
    // long one: the batches start small again each time.
    for (const char* table : {"Long", "Wide"}) {
        for (int from : {0, 295, 0, 299}) {
            SCOPED_TRACE(std::string(table) + " from " + std::to_string(from));
            q.close();
            q.setPrepared(true);
            q.setSql(QStringLiteral("select * from %1 where ID >= :from and ID < 20000 order by ID").arg(table));
            q.setParam("from", ParamType::Integer, from);
            q.open();
            ASSERT_EQ(q.recordCount(), (table == std::string("Long") ? 20000 : 300) - from);
            for (int i = from; !q.eof(); q.next(), ++i) {
                ASSERT_EQ(q.asInteger("ID"), i);
                if (table == std::string("Wide"))
                    ASSERT_EQ(q.asString("W"), QString(1 + i * 13, QChar(u'가'))) << "row " << i;
                else
                    ASSERT_EQ(q.asString("T"), QStringLiteral("r%1").arg(i));
            }
        }
    }
}

// The server stopped under an open connection: the next statement fails
// with the lost link in the user's words over the driver's own, and the
// connection is closed, so that a connect later starts afresh.
TEST(DataServerLostLink, AStatementOnALostLinkClosesTheConnection)
{
    auto server = std::make_unique<SampleServer>();
    auto c = connectionTo(*server, QStringLiteral("ST_Data"));
    c->open();
    Query q;
    q.setConnection(c.get());
    q.setSql(QStringLiteral("select count(*) from Area_A"));
    q.open();
    q.close();
    ASSERT_EQ(server->stop(), 0);

    QString message;
    try {
        q.open();
    } catch (const DbError& e) {
        message = e.message();
    }
    const QStringList lines = message.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QString::fromUtf8("서버와의 연결이 끊어졌습니다. 다시 연결해 주십시오."));
    EXPECT_GE(lines.size(), 2) << message.toStdString();
    EXPECT_FALSE(c->connected());
}
