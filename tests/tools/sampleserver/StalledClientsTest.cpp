// Clients that misbehave hold up only themselves: bare connections that never
// log in, connections beyond the limit, clients that stop reading a large
// result, cancels of statements that send nothing for a long time, and
// clients that vanish while their statement runs.

#include "OdbcClient.h"
#include "RawConnection.h"
#include "SqliteReference.h"
#include "support/SampleServer.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>

using namespace velmora::test;
using Clock = std::chrono::steady_clock;

namespace {

// Never ends and sends nothing until it does: only a cancel, the client's
// going or a time limit stops it.
const std::string kEndlessAggregate =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c WHERE x<0";
// Never ends and sends rows as fast as the client takes them.
const std::string kEndlessResult =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x, printf('%.2000c', 'x') FROM c";

int threadsOf(qint64 pid)
{
    return int(QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// User and system CPU time of a process, in clock ticks.
long cpuTicks(qint64 pid)
{
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command's closing bracket; utime and stime are 14 and 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLong() + fields.value(12).toLong();
}

// Waits up to `ms` for the condition.
template <class F>
bool eventually(F condition, int ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (Clock::now() > until)
            return false;
        QThread::msleep(20);
    }
    return true;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

TEST(SampleServerLimits, BareConnectionsTimeOutAndOneTooManyIsToldSo)
{
    SampleServer server(SampleServer::sampleDataDir(), {"--max-connections", "3", "--login-timeout", "1"});
    std::vector<std::unique_ptr<RawConnection>> bare;
    for (int i = 0; i < 3; ++i) {
        bare.push_back(std::make_unique<RawConnection>(server.address(), server.port()));
        ASSERT_TRUE(bare.back()->connected());
    }
    // Connections that have not logged in take no session: three logins
    // get through beside them.
    std::vector<std::unique_ptr<RawConnection>> sessions;
    for (int i = 0; i < 3; ++i) {
        sessions.push_back(std::make_unique<RawConnection>(server.address(), server.port()));
        ASSERT_TRUE(sessions.back()->logIn("ST_Data")) << i;
    }
    // The server is full: the next login hears why instead of a bare close.
    OdbcClient late;
    const auto refused = late.connect(server.odbcConnectionString("ST_Data"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->native, 17809);
    EXPECT_TRUE(refused->message.contains("maximum number of '3' user connections")) << refused->message.toStdString();

    // Connections that never log in are closed once the login time is up.
    for (auto& c : bare) {
        Bytes got;
        EXPECT_TRUE(c->readUntilClosed(got, 5000)) << "a bare connection is still open";
    }
    // A session that ends makes room for the next login.
    sessions.pop_back();
    OdbcClient client;
    EXPECT_TRUE(eventually([&] { return !client.connect(server.odbcConnectionString("ST_Data")); }, 3000));
    EXPECT_FALSE(client.run("select count(*) from Area_A").error);
}

// Hundreds of sockets that never log in, reopened as the server closes them,
// lock nobody out: every login gets through while the sessions are under the
// limit, and each one beyond it hears error 17809.
TEST(SampleServerLimits, SocketsThatNeverLogInLockNobodyOut)
{
    SampleServer server(SampleServer::sampleDataDir(), {"--max-connections", "8", "--login-timeout", "2"});
    std::vector<std::unique_ptr<RawConnection>> bare(300);
    auto reopen = [&] {
        for (auto& c : bare)
            if (!c || !c->stillOpen())
                c = std::make_unique<RawConnection>(server.address(), server.port());
    };
    reopen();
    std::vector<std::unique_ptr<OdbcClient>> sessions;
    int refusedBeyond = 0;
    for (int i = 0; i < 12; ++i) {
        reopen();
        auto client = std::make_unique<OdbcClient>();
        const auto error = client->connect(server.odbcConnectionString("ST_Data"));
        if (i < 8) {
            EXPECT_FALSE(error) << "login " << i << ": " << error->message.toStdString();
            sessions.push_back(std::move(client));
        } else {
            ASSERT_TRUE(error) << "login " << i << " beyond the limit got in";
            EXPECT_EQ(error->native, 17809) << error->message.toStdString();
            ++refusedBeyond;
        }
    }
    EXPECT_EQ(refusedBeyond, 4);
    for (auto& s : sessions)
        EXPECT_FALSE(s->run("select count(*) from Area_C").error);
}

TEST(SampleServerLimits, ClientsThatStopReadingHoldUpNobody)
{
    SampleServer server(SampleServer::sampleDataDir(), {"--max-connections", "8"});
    const int idleThreads = threadsOf(server.processId());
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < 4; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(server.address(), server.port()));
        ASSERT_TRUE(stalled.back()->logIn("ST_Data"));
        stalled.back()->sendBatch(kEndlessResult);  // and never read a byte of it
    }
    QThread::msleep(300);  // their sends block once the socket buffers are full

    OdbcClient watchdog;
    ASSERT_FALSE(watchdog.connect(server.odbcConnectionString("ST_Data")));
    const QVariant expected = sqliteRows(server.dataDir() + "/ST_Data.sqlite", "select count(*) from Area_B").at(0).at(0);
    double slowest = 0;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        const auto r = watchdog.run("select count(*) from Area_B");
        slowest = std::max(slowest, millisecondsSince(start));
        ASSERT_FALSE(r.error) << r.error->message.toStdString();
        EXPECT_EQ(r.rows.at(0).at(0), expected);
    }
    EXPECT_LT(slowest, 2000) << "a small query waited behind the stalled clients";

    // A stalled connection ends with its client and leaves nothing behind.
    stalled.clear();
    EXPECT_TRUE(eventually([&] { return threadsOf(server.processId()) <= idleThreads + 1; }, 5000))
        << threadsOf(server.processId()) << " threads, " << idleThreads << " when idle";
}

TEST(SampleServerLimits, ACancelIsAcknowledgedWhateverTheStatementIsDoing)
{
    SampleServer server(SampleServer::sampleDataDir(), QStringList{});
    RawConnection c(server.address(), server.port());
    ASSERT_TRUE(c.logIn());
    c.sendBatch(kEndlessAggregate);
    QThread::msleep(200);
    const auto start = Clock::now();
    c.sendAttention();
    const Bytes reply = c.readMessage(5000);
    const double took = millisecondsSince(start);
    EXPECT_TRUE(acknowledgesAttention(reply)) << reply.size() << " bytes";
    EXPECT_LT(took, 1000) << "the cancel was acknowledged after " << took << " ms";
    // The connection goes on.
    c.sendBatch("select 'still here'");
    EXPECT_TRUE(containsText(c.readMessage(), "still here"));

    // The driver's own query time-out cancels the same way and keeps the
    // connection usable.
    OdbcClient odbc;
    ASSERT_FALSE(odbc.connect(server.odbcConnectionString("ST_Data")));
    odbc.setQueryTimeout(1);
    const auto timedOut = odbc.run(QString::fromStdString(kEndlessAggregate));
    ASSERT_TRUE(timedOut.error);
    EXPECT_EQ(timedOut.error->state, "HYT00") << timedOut.error->message.toStdString();
    const auto after = odbc.run("select count(*) from Area_C");
    EXPECT_FALSE(after.error) << after.error->message.toStdString();
}

TEST(SampleServerLimits, AStatementStopsWhenItsClientGoes)
{
    SampleServer server(SampleServer::sampleDataDir(), QStringList{});
    const qint64 pid = server.processId();
    const int idleThreads = threadsOf(pid);
    {
        RawConnection c(server.address(), server.port());
        ASSERT_TRUE(c.logIn());
        c.sendBatch(kEndlessAggregate);
        QThread::msleep(200);
        ASSERT_EQ(threadsOf(pid), idleThreads + 1);
    }
    EXPECT_TRUE(eventually([&] { return threadsOf(pid) == idleThreads; }, 2000)) << "the statement goes on";
    // And no core stays busy with it.
    const long ticks = cpuTicks(pid);
    QThread::msleep(500);
    EXPECT_LT(cpuTicks(pid) - ticks, sysconf(_SC_CLK_TCK) / 10);
}

TEST(SampleServerLimits, TheStatementTimeLimitEndsALongStatement)
{
    SampleServer server(SampleServer::sampleDataDir(), {"--statement-time-limit", "0.3"});
    OdbcClient c;
    ASSERT_FALSE(c.connect(server.odbcConnectionString("ST_Data")));
    const auto start = Clock::now();
    const auto r = c.run(QString::fromStdString(kEndlessAggregate));
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->native, 3617);
    EXPECT_TRUE(r.error->message.contains("ran longer than this server allows (300 ms)")) << r.error->message.toStdString();
    EXPECT_LT(millisecondsSince(start), 5000);
    // Ordinary statements fit easily, on the same connection, however slowly
    // their rows are read.
    const auto ok = c.run("select * from Area_A");
    ASSERT_FALSE(ok.error) << ok.error->message.toStdString();
    EXPECT_EQ(ok.rows.size(), std::size_t(sqliteRows(server.dataDir() + "/ST_Data.sqlite", "select count(*) from Area_A")
                                              .at(0).at(0).toInt()));
}

namespace {

// A text of n characters, made by the server itself.
std::string longText(long n)
{
    return "select printf('%." + std::to_string(n) + "c', 'x') as t";
}

// The most memory the process has held, in MB.
long peakMegabytes(qint64 pid)
{
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

} // namespace

// A long value goes out in time and memory in proportion to its length, its
// own work under the statement time limit, and comes whole.
TEST(SampleServerLongValues, ComeWholeInLinearTimeAndBoundedMemory)
{
    SampleServer server(SampleServer::sampleDataDir(), {"--statement-time-limit", "5"});
    const qint64 pid = server.processId();
    OdbcClient odbc;
    ASSERT_FALSE(odbc.connect(server.odbcConnectionString("ST_Data")));
    const auto sixteen = odbc.run(QString::fromStdString(longText(16'000'000)));
    ASSERT_FALSE(sixteen.error) << sixteen.error->message.toStdString();
    const QString text = sixteen.rows.at(0).at(0).toString();
    EXPECT_EQ(text.size(), 16'000'000);
    EXPECT_EQ(text.count(QLatin1Char('x')), 16'000'000);

    // 100 million characters, 200 MB as they travel, read and let go of.
    const long ticks = cpuTicks(pid);
    const long peakBefore = peakMegabytes(pid);
    RawConnection c(server.address(), server.port());
    ASSERT_TRUE(c.logIn());
    c.sendBatch(longText(100'000'000));
    std::size_t total = 0;
    const Bytes tail = c.readMessageTail(4096, total, 20000);
    EXPECT_GE(total, 200'000'000u);
    EXPECT_FALSE(containsText(tail, "ran longer")) << "the time limit counted more than the statement's own work";
    const double seconds = double(cpuTicks(pid) - ticks) / double(sysconf(_SC_CLK_TCK));
    // About 1 s here, 4 s under the sanitizers; in quadratic time it was minutes.
    EXPECT_LT(seconds, 12.0) << "the server worked " << seconds << " s for one long value";
#if !defined(__SANITIZE_ADDRESS__)
    // SQLite's text and its copy as a value, 100 MB each; the travelling
    // 200 MB never sit in memory. (Under AddressSanitizer freed memory waits
    // in quarantine, and the peak says nothing of this.)
    EXPECT_LT(peakMegabytes(pid) - peakBefore, 330) << peakMegabytes(pid) << " MB at the peak";
#else
    (void)peakBefore;
#endif
}

// A cancel and the statement time limit stop a long value part-way through,
// within a second; the connection goes on.
TEST(SampleServerLongValues, ACancelOrTheTimeLimitStopsOneMidSend)
{
    // A stored text of 100 million characters: reading it is quick, sending
    // it (200 MB) is most of the statement's work.
    SampleData data;
    data.exec("ST_Data", "CREATE TABLE Big (t TEXT); INSERT INTO Big VALUES (printf('%.100000000c', 'x'));");
    const std::string big = "select t from Big";

    {
        SampleServer server(data.dir(), QStringList{});
        RawConnection c(server.address(), server.port());
        ASSERT_TRUE(c.logIn("ST_Data"));
        // Cancelled while the server waits for the client to read.
        c.sendBatch(big);
        QThread::msleep(300);
        c.sendAttention();
        const auto start = Clock::now();
        std::size_t total = 0;
        const Bytes tail = c.readMessageTail(4096, total, 10000);
        const double took = millisecondsSince(start);
        EXPECT_TRUE(acknowledgesAttention(tail)) << total << " bytes";
        EXPECT_LT(took, 1000) << "the cancel was acknowledged after " << took << " ms";
        EXPECT_LT(total, 200'000'000u) << "the whole value was sent";
        c.sendBatch("select 'still here'");
        EXPECT_TRUE(containsText(c.readMessage(), "still here"));
    }

    // Past the time limit while the client reads at full speed.
    SampleServer limited(data.dir(), {"--statement-time-limit", "0.3"});
    RawConnection c(limited.address(), limited.port());
    ASSERT_TRUE(c.logIn("ST_Data"));
    const auto start = Clock::now();
    c.sendBatch(big);
    std::size_t total = 0;
    const Bytes tail = c.readMessageTail(4096, total, 10000);
    const double took = millisecondsSince(start);
    EXPECT_TRUE(containsText(tail, "ran longer than this server allows")) << total << " bytes";
    EXPECT_LT(total, 200'000'000u) << "the whole value was sent";
    EXPECT_LT(took, 3000);
    c.sendBatch("select 'still here'");
    EXPECT_TRUE(containsText(c.readMessage(), "still here"));
}
