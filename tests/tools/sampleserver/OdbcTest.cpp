// The sample server through the driver the client uses: unixODBC with
// FreeTDS, wide-character functions, bound parameters.

#include "ClientStatements.h"
#include "OdbcClient.h"
#include "SqliteReference.h"
#include "support/SampleServer.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velmora::test;

namespace {

// The path handed to sqliteRows for database db of server s.
QString file(const SampleServer& s, const QString& db)
{
    return sampleFile(s, db);
}

// Tests on this fixture share one running server. Tests that need their own data folder use TEST
// with a SampleServer of their own.
class SampleServerOdbc : public SharedSampleServer {
protected:
};

} // namespace

TEST_F(SampleServerOdbc, ListsDatabasesAndSwitchesBetweenThem)
{
    OdbcClient c;
    // No database is named, so the listing comes from the login's starting database.
    ASSERT_FALSE(c.connect(server->odbcConnectionString()));
    const auto list = c.run("EXEC sp_helpdb;");
    ASSERT_FALSE(list.error) << list.error->message.toStdString();
    ASSERT_EQ(list.columns.value(0), "name");
    QStringList names;
    for (const auto& row : list.rows)
        names << row[0].toString();
    // Sorted, so the order in which the server lists databases does not matter.
    names.sort();
    EXPECT_EQ(names, (QStringList{"ST_Data", "ST_DataRaw", "Sensor_ID"}));

    for (const QString& db : names) {
        const auto use = c.run("USE " + db);
        EXPECT_FALSE(use.error) << db.toStdString();
        EXPECT_EQ(c.currentCatalog(), db);
        // The query on SQLite's own catalogue table runs through the server, and its answer
        // depends on the database switched to.
        const auto tables = c.run("select count(*) from sqlite_master where type = 'table'");
        ASSERT_FALSE(tables.error);
        EXPECT_EQ(tables.rows.at(0).at(0).toInt(), db == "Sensor_ID" ? 5 : 3) << db.toStdString();
    }
    // A failed USE must give 911 and leave the current database unchanged. That is Sensor_ID, the
    // last of the sorted names switched to.
    const auto missing = c.run("USE ST_Nothing");
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->native, 911);
    EXPECT_TRUE(missing.error->message.contains("Database 'ST_Nothing' does not exist"));
    EXPECT_EQ(c.currentCatalog(), "Sensor_ID");
}

TEST_F(SampleServerOdbc, ColumnsAreTypedAndKoreanTextIsIntact)
{
    OdbcClient c;
    ASSERT_FALSE(c.connect(server->odbcConnectionString("Sensor_ID")));
    const auto types = c.run("select ID, Type, VMin, Unit from Sensor_Type order by ID");
    ASSERT_FALSE(types.error);
    // Each column type must come through: integer, wide text, double and wide text again.
    EXPECT_EQ(types.types, (std::vector<SQLSMALLINT>{SQL_INTEGER, SQL_WVARCHAR, SQL_DOUBLE, SQL_WVARCHAR}));
    EXPECT_EQ(types.sizes.at(1), 50u);  // NVARCHAR(50) as declared
    EXPECT_EQ(types.rows.at(0).at(1).toString(), "구조물경사계");
    EXPECT_EQ(types.rows.at(1).at(3).toString(), "με");

    // Hangul column names must come through in both the query and the result names, and the
    // matching rows must arrive in order.
    const auto info = c.run("select 센서코드, 센서명 from Sensor_Info where 센서코드 like 'A2011%' order by 센서코드;");
    ASSERT_FALSE(info.error);
    EXPECT_EQ(info.columns, (QStringList{"센서코드", "센서명"}));
    ASSERT_EQ(info.rows.size(), 70u);
    EXPECT_EQ(info.rows[0][1].toString(), "지중경사00X");
    EXPECT_EQ(info.rows[69][0].toString(), "A2011352");

    // Readings: a date-time column, float columns and the nulls of the
    // stuck groundwater meter.
    ASSERT_FALSE(c.run("USE ST_Data").error);
    // Date-time and double columns must keep their types. A null double must arrive as an invalid
    // QVariant.
    const auto readings = c.run("select 날짜, B0511021 from Area_B where B0511021 is null order by 날짜");
    ASSERT_FALSE(readings.error);
    EXPECT_EQ(readings.types, (std::vector<SQLSMALLINT>{SQL_TYPE_TIMESTAMP, SQL_DOUBLE}));
    ASSERT_FALSE(readings.rows.empty());
    EXPECT_FALSE(readings.rows[0][1].isValid());
    // Date-times arrive as text. Only the first 19 characters must parse; any fraction after them
    // is ignored.
    EXPECT_TRUE(QDateTime::fromString(readings.rows[0][0].toString().left(19), "yyyy-MM-dd HH:mm:ss").isValid());

    // A Hangul alias and a Hangul parameter both ways.
    const auto alias = c.run("select 지역 as 지역이름 from Sensor_ID_missing_is_fine", {});
    EXPECT_TRUE(alias.error);  // wrong database on purpose: the error must not break the connection
    // The next query needs Sensor_ID after the failure left the connection in ST_Data.
    ASSERT_FALSE(c.run("USE Sensor_ID").error);
    // The Hangul value is bound as a wide-text parameter, and the alias comes back as the column
    // name.
    const auto area = c.run("Select ID as 구역, 지역 from Area where 지역=?;", {QString("1단면B")});
    ASSERT_FALSE(area.error);
    EXPECT_EQ(area.columns.value(0), "구역");
    ASSERT_EQ(area.rows.size(), 1u);
    EXPECT_EQ(area.rows[0][0].toString(), "B");

    ASSERT_FALSE(c.run("USE ST_Data").error);
    // Columns of a prepared statement before it has run.
    const auto prepared = c.describe("Select 날짜, A2011011 as 지중경사00X from Area_A where 날짜 >= ? order by 날짜");
    ASSERT_FALSE(prepared.error);
    EXPECT_EQ(prepared.columns, (QStringList{"날짜", "지중경사00X"}));
    EXPECT_EQ(prepared.types, (std::vector<SQLSMALLINT>{SQL_TYPE_TIMESTAMP, SQL_DOUBLE}));

    // Column descriptions without rows, as freebcp asks for them.
    const auto shape = c.run("SET FMTONLY ON select * from Area_C SET FMTONLY OFF");
    ASSERT_FALSE(shape.error);
    EXPECT_EQ(shape.columns, (QStringList{"날짜", "C0211011", "C0211012", "C1411011"}));
    EXPECT_TRUE(shape.rows.empty());
    // After FMTONLY OFF in the same batch, rows come back again.
    EXPECT_FALSE(c.run("select * from Area_C").rows.empty());
}

// Every statement the client sends, with its parameters bound, against
// SQLite's answer on the same file; once directly and once prepared and
// executed twice.
TEST_F(SampleServerOdbc, ClientStatementsGiveSqlitesRows)
{
    const auto cases = clientStatements(*server);
    // A fresh connection for each mode, so prepared runs do not rely on state left by direct ones.
    for (bool prepared : {false, true}) {
        OdbcClient c;
        ASSERT_FALSE(c.connect(server->odbcConnectionString()));
        for (const auto& k : cases) {
            SCOPED_TRACE((prepared ? "prepared: " : "direct: ") + k.sql.left(120).toStdString());
            ASSERT_FALSE(c.run("USE " + k.db).error);
            // Prepared runs execute twice and compare the second result, so re-executing one
            // handle must give the same rows.
            const auto got = c.run(k.sql, k.params, prepared, prepared ? 2 : 1);
            ASSERT_FALSE(got.error) << got.error->message.toStdString();
            QStringList texts;
            for (const auto& p : k.params)
                texts << sqliteText(p);
            QString why;
            const auto want = sqliteRows(file(*server, k.db), k.sql, texts);
            // Every statement must return rows, so two empty results cannot pass the comparison by
            // accident.
            EXPECT_FALSE(want.empty());
            EXPECT_TRUE(sameRows(got.rows, want, &why)) << why.toStdString();
        }
    }
}

// A reading stamped at midnight of the end day: included by "<=", excluded
// by "<", as on SQL Server.
TEST_F(SampleServerOdbc, MidnightBoundsCompareAsDateTimes)
{
    // A midnight that has its reading (logger outages leave some out).
    const QString end = sqliteRows(file(*server, "ST_Data"),
                                   "select 날짜 from Area_A where 날짜 like '% 00:00:00' order by 날짜 desc limit 1 offset 2")
                            .at(0)
                            .at(0)
                            .toString();
    // from is one day before to, so the window ends exactly at a midnight that has a reading.
    const QDateTime to = QDateTime::fromString(end, "yyyy-MM-dd HH:mm:ss");
    const QDateTime from = to.addDays(-1);
    const QStringList texts = {sqliteText(from), sqliteText(to)};
    OdbcClient c;
    ASSERT_FALSE(c.connect(server->odbcConnectionString("ST_Data")));
    // Both bounds are bound as QDateTime, that is, as timestamp parameters rather than text.
    const auto inclusive = c.run("select count(*) from Area_A where 날짜 >= ? AND 날짜 <= ?", {from, to});
    const auto exclusive = c.run("select count(*) from Area_A where 날짜 >= ? AND 날짜 < ?", {from, to});
    ASSERT_FALSE(inclusive.error);
    ASSERT_FALSE(exclusive.error);
    const int all = sqliteRows(file(*server, "ST_Data"), "select count(*) from Area_A where 날짜 >= ? AND 날짜 <= ?", texts)
                        .at(0)
                        .at(0)
                        .toInt();
    EXPECT_EQ(inclusive.rows[0][0].toInt(), all);
    // The only row that separates <= from < is the reading at to itself, so the exclusive count is
    // one less.
    EXPECT_EQ(exclusive.rows[0][0].toInt(), all - 1);
    const auto first = c.run("select min(날짜) from Area_A where 날짜 >= ?", {to});
    // The smallest date from to onward must be that midnight reading. startsWith allows a fraction
    // after the seconds.
    EXPECT_TRUE(first.rows[0][0].toString().startsWith(end)) << first.rows[0][0].toString().toStdString();
}

TEST_F(SampleServerOdbc, FailuresCarrySqlServersNumbers)
{
    struct Case {
        const char* sql;
        int number;
        const char* text;
    };
    const Case cases[] = {
        {"select * from Area_X", 208, "Invalid object name 'Area_X'."},
        {"select 없는열 from Area_A", 207, "Invalid column name '없는열'."},
        {"selec * from Area_A", 102, "Incorrect syntax near 'selec'."},
        {"USE Nowhere", 911, "Database 'Nowhere' does not exist."},
        {"EXEC sp_nothing", 2812, "Could not find stored procedure 'sp_nothing'."},
    };
    OdbcClient c;
    ASSERT_FALSE(c.connect(server->odbcConnectionString("ST_Data")));
    // All cases share one connection, so each failure must leave it usable for the next.
    for (const auto& k : cases) {
        const auto r = c.run(k.sql);
        ASSERT_TRUE(r.error) << k.sql;
        EXPECT_EQ(r.error->native, k.number) << k.sql;
        EXPECT_TRUE(r.error->message.contains(k.text)) << r.error->message.toStdString();
    }
    // A text set against a date column converts to a date or is refused (241);
    // a date in another time form, or against another column, is no error.
    const struct {
        const char* sql;
        QString text;
        bool refused;
    } texts[] = {
        {"select top 1 날짜 from Area_A where 날짜>=? order by 날짜", QStringLiteral("abc"), true},
        {"select count(*) from Area_A where ? < 날짜", QStringLiteral("2026-13-01"), true},
        {"select count(*) from [Area_A] where [날짜] <= ?", QStringLiteral("2026-01-01 오후 1:00:00"), false},
        {"select count(*) from Area_A where 날짜 >= ?", QStringLiteral(""), false},
        {"select count(*) from Area_A where ? = 'abc'", QStringLiteral("abc"), false},
    };
    // Each text is bound as a string parameter. Only text that cannot become a date-time, such as
    // a non-date or an impossible month, must be refused.
    for (const auto& t : texts) {
        SCOPED_TRACE(t.sql);
        const auto r = c.run(t.sql, {t.text});
        // An error must appear exactly when the case expects a refusal.
        ASSERT_EQ(bool(r.error), t.refused);
        if (t.refused) {
            EXPECT_EQ(r.error->native, 241);
            EXPECT_TRUE(r.error->message.contains(
                "Conversion failed when converting date and/or time from character string."))
                << r.error->message.toStdString();
        }
    }
    // The connection is still good after all of them.
    EXPECT_FALSE(c.run("select count(*) from Area_A").error);
}

TEST_F(SampleServerOdbc, LoginIsCheckedAgainstTheConfiguredCredentials)
{
    {
        OdbcClient c;
        // A wrong password for the right user must fail with 18456.
        const auto e = c.connect(server->odbcConnectionString("User", "7392", ""));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->native, 18456);
        EXPECT_TRUE(e->message.contains("Login failed for user 'User'."));
    }
    {
        OdbcClient c;
        // An unknown user with the right password must fail with the same number.
        const auto e = c.connect(server->odbcConnectionString("Someone", "7391", ""));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->native, 18456);
    }
    {
        OdbcClient c;
        const auto e = c.connect(server->odbcConnectionString("ST_Nothing"));
        ASSERT_TRUE(e);
        // A database missing at login may be reported as 4060 or 18456, and both are accepted.
        EXPECT_TRUE(e->native == 4060 || e->native == 18456) << e->native;
    }
    OdbcClient ok;
    // The right credentials with an existing database must connect.
    EXPECT_FALSE(ok.connect(server->odbcConnectionString("User", "7391", "ST_Data")));
}

TEST_F(SampleServerOdbc, ServesSeveralConnectionsAtOnce)
{
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // Six threads, each with its own OdbcClient, alternating between two databases.
        threads.emplace_back([&, t] {
            OdbcClient c;
            if (c.connect(server->odbcConnectionString(t % 2 ? "ST_Data" : "ST_DataRaw")))
                return;
            for (int i = 0; i < 5; ++i) {
                const auto r = c.run("Select * from Area_A where 날짜 >= ? ORDER BY 날짜;", {midnight(2)});
                // Every run must succeed and return at least 144 rows. Any failure ends the thread
                // without counting it.
                if (r.error || r.rows.size() < 144)
                    return;
            }
            // A thread counts only after a successful connect and all five runs.
            ++good;
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(good.load(), 6);
}

// The connect check of the client: a server with ST_DataRaw but no ST_Data,
// and one without Sensor_ID.
TEST(SampleServerFolders, ServesExactlyTheDatabasesOfItsFolder)
{
    // A data folder of its own, changed before its server starts: two databases are removed and
    // one table is emptied.
    SampleData data;
    data.remove("ST_Data");
    data.remove("Sensor_ID");
    data.exec("ST_DataRaw", "DELETE FROM Area_C;");
    SampleServer server(data.dir());
    OdbcClient c;
    ASSERT_FALSE(c.connect(server.odbcConnectionString()));
    const auto list = c.run("EXEC sp_helpdb;");
    // Only the remaining database may be listed.
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0][0].toString(), "ST_DataRaw");
    const auto use = c.run("USE ST_Data");
    ASSERT_TRUE(use.error);
    EXPECT_EQ(use.error->native, 911);
    ASSERT_FALSE(c.run("USE ST_DataRaw").error);
    const auto empty = c.run("Select * from Area_C ORDER BY 날짜;");
    ASSERT_FALSE(empty.error);
    // An empty table must still describe its four columns.
    EXPECT_EQ(empty.columns.size(), 4);
    EXPECT_TRUE(empty.rows.empty());
}

TEST(SampleServerFolders, StopsCleanlyOnSigtermWithClientsConnected)
{
    SampleServer server;
    OdbcClient idle;
    ASSERT_FALSE(idle.connect(server.odbcConnectionString("ST_Data")));
    OdbcClient busy;
    ASSERT_FALSE(busy.connect(server.odbcConnectionString("ST_Data")));
    ASSERT_FALSE(busy.run("select count(*) from Area_A").error);
    // stop must return 0 while one idle and one used connection are still open.
    EXPECT_EQ(server.stop(5000), 0);
}

TEST_F(SampleServerOdbc, EveryTdsVersionFromSevenOneCarriesParametersAndHangul)
{
    for (const QString version : {"7.1", "7.2", "7.3", "7.4"}) {
        SCOPED_TRACE(version.toStdString());
        OdbcClient c;
        ASSERT_FALSE(c.connect(server->odbcConnectionString("Sensor_ID", version)));
        // Two Hangul and code parameters must come through each protocol version.
        const auto names = c.run("Select 센서명 from Sensor_Info where 센서코드 = ? or 센서명 = ? order by 센서코드",
                                 {QString("B0811010"), QString("균열_C01")});
        ASSERT_FALSE(names.error) << names.error->message.toStdString();
        ASSERT_EQ(names.rows.size(), 2u);
        EXPECT_EQ(names.rows[0][0].toString(), "하중_B01_R");
        EXPECT_EQ(names.rows[1][0].toString(), "균열_C01");
        ASSERT_FALSE(c.run("USE ST_Data").error);
        // Prepared execution with two bound date-times must count the same rows as SQLite does.
        const auto day = c.run("select count(*) from Area_A where 날짜 >= ? AND 날짜 < ?", {midnight(2), midnight(1)}, true);
        ASSERT_FALSE(day.error);
        EXPECT_EQ(day.rows.at(0).at(0).toString(),
                  sqliteRows(file(*server, "ST_Data"), "select count(*) from Area_A where 날짜 >= ? AND 날짜 < ?",
                             {sqliteText(midnight(2)), sqliteText(midnight(1))})[0][0]
                      .toString());
    }
}

TEST(SampleServerTexts, LongTextsComeWholeOrFailClearly)
{
    SampleData data;
    const QString body = QString("가나다라마바사아자차").repeated(1000);  // 10,000 characters
    // Row 2's Short holds 11 characters against a declared 10, which is used below. Its Body is
    // null.
    data.exec("Sensor_ID", "CREATE TABLE Notes (ID INT, Body TEXT, Short NVARCHAR(10));"
                           "INSERT INTO Notes VALUES (1, '" + body + "', 'short'), (2, NULL, '0123456789X');");
    SampleServer server(data.dir());

    OdbcClient c;
    ASSERT_FALSE(c.connect(server.odbcConnectionString("Sensor_ID")));
    const auto column = c.run("select Body, Short from Notes where ID = 1");
    ASSERT_FALSE(column.error) << column.error->message.toStdString();
    // The 10,000-character Body spans several pieces in OdbcClient::run and must arrive whole.
    EXPECT_EQ(column.rows.at(0).at(0).toString(), body);
    EXPECT_EQ(column.rows.at(0).at(1).toString(), "short");
    const auto expression = c.run("select printf('%.5000c', 'x') as t, Body from Notes order by ID");
    ASSERT_FALSE(expression.error) << expression.error->message.toStdString();
    EXPECT_EQ(expression.rows.at(0).at(0).toString(), QString(5000, 'x'));
    // Row 2 of this result has a null Body, which must stay null as a long column.
    EXPECT_FALSE(expression.rows.at(1).at(1).isValid()) << "a null (max) text stays null";
    // Empty (max) values are empty, not null; a (max) binary comes whole.
    const auto empty = c.run("select '' as t, x'' as b, x'00ff' as bytes");
    ASSERT_FALSE(empty.error) << empty.error->message.toStdString();
    const auto& cells = empty.rows.at(0);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_TRUE(cells[0].isValid() && cells[0].toString().isEmpty());
    EXPECT_TRUE(cells[1].isValid() && cells[1].toString().isEmpty());
    // A binary value arrives as hex text, and the case of the letters is not checked.
    EXPECT_EQ(cells[2].toString().toUpper(), "00FF");
    // A value longer than its declared column is an error, not a cut text.
    const auto declared = c.run("select Short from Notes where ID = 2");
    ASSERT_TRUE(declared.error);
    // 8152 marks a value longer than its declared column.
    EXPECT_EQ(declared.error->native, 8152);
    EXPECT_TRUE(declared.error->message.contains("column 'Short' holds at most 10 characters, the value has 11"))
        << declared.error->message.toStdString();

    // TDS 7.1 has no (max) types: what fits in nvarchar(4000) comes, the rest fails.
    OdbcClient old;
    ASSERT_FALSE(old.connect(server.odbcConnectionString("Sensor_ID", "7.1")));
    const auto fits = old.run("select printf('%.4000c', 'x') as t");
    ASSERT_FALSE(fits.error) << fits.error->message.toStdString();
    // Under 7.1, exactly 4000 characters still fit.
    EXPECT_EQ(fits.rows.at(0).at(0).toString().size(), 4000);
    const auto tooLong = old.run("select Body from Notes where ID = 1");
    ASSERT_TRUE(tooLong.error);
    // The 10,000-character Body exceeds nvarchar(4000) under 7.1 and must fail with 8152 and both
    // lengths named.
    EXPECT_EQ(tooLong.error->native, 8152);
    EXPECT_TRUE(tooLong.error->message.contains("holds at most 4000 characters, the value has 10000"))
        << tooLong.error->message.toStdString();
}
