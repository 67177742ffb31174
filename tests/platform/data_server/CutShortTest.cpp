// The data layer when a result ends early or the server stops answering: an
// error the server sends after some rows fails the query (no shorter result
// passes for the whole), and no wait on the server is endless.

#include "platform/data/ConnectionString.h"
#include "platform/data/Connection.h"
#include "platform/data/DbError.h"
#include "platform/data/Query.h"
#include "support/SampleServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace velmora::data;
using velmora::test::SampleData;
using velmora::test::SampleServer;

namespace {

std::unique_ptr<Connection> connectionTo(const SampleServer& server, const QString& database)
{
    auto c = std::make_unique<Connection>();
    c->setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Network Library=DBMSSOCN;Password=") +
                           server.password() + QStringLiteral(";User ID=") + server.user() +
                           QStringLiteral(";Data Source=") + server.serverText() +
                           QStringLiteral(",1544\\ZELVIK_STATION"));
    c->setDefaultDatabase(database);
    return c;
}

// Opens `sql` on `c`, prepared or run once; the error's text, or "" when it
// opened (its rows then in `rows`).
QString openFails(Connection& c, const QString& sql, bool prepared, int* rows = nullptr)
{
    Query q;
    q.setConnection(&c);
    q.setPrepared(prepared);
    q.setSql(sql);
    try {
        q.open();
    } catch (const DbError& e) {
        EXPECT_FALSE(q.active());
        EXPECT_EQ(q.recordCount(), 0) << "nothing of the cut result stays";
        return e.message();
    }
    if (rows)
        *rows = q.recordCount();
    return {};
}

// Stops (SIGSTOP) a server for the scope, so that it answers nothing while
// its sockets stay open; continues it however the scope is left.
struct Frozen {
    explicit Frozen(const SampleServer& s) : pid(pid_t(s.processId())) { ::kill(pid, SIGSTOP); }
    ~Frozen() { thaw(); }
    void thaw()
    {
        if (pid)
            ::kill(pid, SIGCONT);
        pid = 0;
    }
    pid_t pid;
};

} // namespace

// A value the server cannot convert in every 50th row ends the result there
// with SQL Server's error 8114: the query fails with it, on either path.
TEST(DataCutShort, AnErrorAfterSomeRowsFailsTheQuery)
{
    SampleData data;
    data.exec("ST_Data",
              "CREATE TABLE T (ID INT, V FLOAT);"
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1138) "
              "INSERT INTO T SELECT i, CASE WHEN i % 50 = 0 THEN 'not a number' ELSE i * 0.5 END FROM n;");
    SampleServer server(data.dir());
    const auto c = connectionTo(server, "ST_Data");
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared" : "run once");
        EXPECT_TRUE(openFails(*c, "select * from T order by ID", prepared)
                        .contains("Error converting data type nvarchar to float."));
        // The connection serves the next statement, and the good rows read whole.
        int rows = 0;
        EXPECT_EQ(openFails(*c, "select * from T where ID % 50 <> 0", prepared, &rows), "");
        EXPECT_EQ(rows, 1116);
    }
}

// The server's statement time limit ends a long result after many rows were
// sent (error 3617): the query fails with the server's message.
TEST(DataCutShort, TheServersTimeLimitAfterSomeRowsFailsTheQuery)
{
    SampleServer server(SampleServer::sampleDataDir(), {"--statement-time-limit", "0.3"});
    const auto c = connectionTo(server, "ST_Data");
    const QString endless = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n";
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared" : "run once");
        EXPECT_TRUE(openFails(*c, endless, prepared).contains("ran longer than this server allows"));
    }
}

// A server that stops answering: the statement's time limit ends the wait
// with SQL Server's time-out text, closing and reconnecting are bounded too,
// and once the server answers again a reconnect works.
TEST(DataTimeLimit, AServerThatStopsAnsweringEndsEveryWait)
{
    SampleServer server;
    const auto c = connectionTo(server, "ST_Data");
    c->setCommandTimeout(1);
    c->setLoginTimeout(2);
    c->open();
    // A prepared statement for the close to free.
    EXPECT_EQ(openFails(*c, "select top 5 * from Area_A", true), "");
    ASSERT_EQ(c->preparedCount(), 1);

    Frozen frozen(server);
    QElapsedTimer t;
    t.start();
    // (A server that answers not even the cancel leaves the link dead: the
    // failure says so too, with the time-out text beneath.)
    EXPECT_TRUE(openFails(*c, "select * from Area_A", false).endsWith("Query timeout expired"));
    EXPECT_LT(t.elapsed(), 8000);

    t.restart();
    c->close();
    EXPECT_LT(t.elapsed(), 5000) << "closing waits on the stopped server";
    t.restart();
    EXPECT_THROW(c->open(), DbError);
    EXPECT_LT(t.elapsed(), 8000);

    frozen.thaw();
    c->close();
    int rows = 0;
    EXPECT_EQ(openFails(*c, "select * from Area_A", false, &rows), "");
    EXPECT_GT(rows, 1000);
}

// The default limits are the platform's: 30 s for a statement, 15 s to connect.
TEST(DataTimeLimit, Defaults)
{
    Connection c;
    EXPECT_EQ(c.commandTimeout(), 30);
    EXPECT_EQ(c.loginTimeout(), 15);
}
