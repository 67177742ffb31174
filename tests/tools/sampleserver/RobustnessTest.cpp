// Malformed input ends its own connection with an error, never the server.

#include "ClientMessages.h"
#include "ClientStatements.h"
#include "OdbcClient.h"
#include "RawConnection.h"
#include "Packet.h"
#include "Requests.h"
#include "support/SampleServer.h"

#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>

using namespace velmora::test;
using namespace velmora::tds;

namespace {

// Reads the VmRSS line of /proc/<pid>/status, where "VmRSS:  51234 kB" gives 51234. Returns -1
// when the file can't be opened or has no such line.
long residentKb(qint64 pid)
{
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Tests of this fixture share one server through the inherited server member, so each must leave
// it able to serve the next.
class SampleServerRobustness : public SharedSampleServer {};

} // namespace

TEST_F(SampleServerRobustness, MalformedInputEndsOnlyItsConnection)
{
    const Bytes login = buildPackets(Login7, buildLogin7("User", "7391", "", kTds74));
    Bytes unknownProc = {22, 0, 0, 0, 18, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 10, 0};
    appendUtf16le(unknownProc, "sp_nothing");
    unknownProc.insert(unknownProc.end(), {0, 0});
    Bytes garbage(300);
    // The fixed pattern 11, 48, 85 and so on, modulo 256, keeps any failure reproducible.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = std::uint8_t(i * 37 + 11);
    Bytes badOffsets = buildLogin7("User", "7391", "", kTds74);
    badOffsets[36] = 0xF0;  // host name beyond the record
    badOffsets[37] = 0x7F;

    struct Case {
        const char* what;
        Bytes bytes;
        bool endWriting;
        const char* expected;  // text of the error sent before closing, if any
    };
    // Each case runs on its own connection. endWriting is set only where the server must see end
    // of stream inside a packet: a header promising 200 bytes followed by only 28 would otherwise
    // leave it waiting. Cases with a nullptr expectation check only that the connection closes.
    const std::vector<Case> cases = {
        {"length below the header", packetHeader(PreLogin, 1, 4), false, "impossible packet length"},
        {"length above the largest packet", packetHeader(PreLogin, 1, 0xFFFF), false, "impossible packet length"},
        {"packet cut short", cat(packetHeader(PreLogin, 1, 200), Bytes(20, 0)), true, nullptr},
        {"garbage login", buildPackets(Login7, garbage), false, "protocol stream is incorrect"},
        {"login offsets outside the record", buildPackets(Login7, badOffsets), false, "outside the message"},
        {"request before the login", buildPackets(SqlBatch, buildSqlBatch("select 1")), false, "before the login"},
        {"type changing inside a message",
         cat(cat(packetHeader(SqlBatch, 0, 8 + 4), Bytes(4, 0)), cat(packetHeader(Rpc, 1, 8 + 4), Bytes(4, 0))), false,
         "type changed"},
        {"unknown procedure", cat(login, buildPackets(Rpc, unknownProc)), false,
         "Could not find stored procedure 'sp_nothing'."},
        {"server cursor by number",
         cat(login, buildPackets(Rpc, {22, 0, 0, 0, 18, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 2, 0, 0, 0})),
         false, "Could not find stored procedure 'sp_cursoropen'."},
        {"pre-login after login", cat(login, buildPackets(PreLogin, Bytes(6, 0xFF))), false, "pre-login after"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        RawConnection c(server->address(), server->port());
        ASSERT_TRUE(c.connected());
        c.send(k.bytes);
        if (k.endWriting)
            c.endWriting();
        Bytes got;
        // True only when the server closed this connection within 5 s.
        EXPECT_TRUE(c.readUntilClosed(got)) << "the connection stayed open";
        if (k.expected) {
            EXPECT_TRUE(containsText(got, k.expected));
        }
    }
    // A fresh ODBC client that still works after every case shows the process survived; connect
    // returns false on success.
    OdbcClient ok;
    ASSERT_FALSE(ok.connect(server->odbcConnectionString("ST_Data")));
    EXPECT_FALSE(ok.run("select count(*) from Area_A").error);
}

TEST_F(SampleServerRobustness, AnEndlessMessageIsRefusedWithinBoundedMemory)
{
    RawConnection c(server->address(), server->port());
    ASSERT_TRUE(c.connected());
    c.send(buildPackets(PreLogin, Bytes(6, 0)));  // not a valid pre-login: only framing matters here
    Bytes got;
    // The result of this first connection is not checked.
    c.readUntilClosed(got, 2000);

    RawConnection big(server->address(), server->port());
    ASSERT_TRUE(big.connected());
    big.send(buildPackets(Login7, buildLogin7("User", "7391", "", kTds74)));
    ASSERT_FALSE(big.readMessage().empty());
    // 8 MiB of one never-ending batch, in full-size packets.
    const Bytes packet = cat(packetHeader(SqlBatch, 0, 32767), Bytes(32767 - 8, 'x'));
    for (int i = 0; i < 256; ++i)
        big.send(packet);
    Bytes rest;
    EXPECT_TRUE(big.readUntilClosed(rest));
    EXPECT_TRUE(containsText(rest, "message too long"));
    const long kb = residentKb(server->processId());
    EXPECT_GT(kb, 0);
    EXPECT_LT(kb, 100 * 1024) << kb << " kB resident";
}

TEST_F(SampleServerRobustness, CancelledResultsLeaveTheConnectionUsable)
{
    // Reading a part of a long result and executing again: the driver sends
    // an attention and must get its acknowledgement.
    OdbcClient c;
    ASSERT_FALSE(c.connect(server->odbcConnectionString("ST_Data")));
    // Three passes run on one connection, and each must succeed with more than 19 × 144 = 2736
    // rows. A cancel left unanswered by the previous pass would surface as an error here.
    for (int i = 0; i < 3; ++i) {
        const auto r = c.run("Select * from Area_A where 날짜 >= ? ORDER BY 날짜;", {midnight(20)}, true, 3);
        ASSERT_FALSE(r.error) << r.error->message.toStdString();
        EXPECT_GT(r.rows.size(), 19u * 144u);
    }
}

TEST(SampleServerStop, SigtermEndsEvenAStatementThatNeverFinishes)
{
    // This test uses its own server, not the shared one, because it stops it.
    SampleServer server;
    RawConnection c(server.address(), server.port());
    ASSERT_TRUE(c.connected());
    c.send(buildPackets(Login7, buildLogin7("User", "7391", "", kTds74)));
    ASSERT_FALSE(c.readMessage().empty());
    // The recursive CTE has no end condition, so the statement runs until the process stops; the
    // 300 ms pause lets it get going.
    c.send(buildPackets(SqlBatch, buildSqlBatch("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                                                "SELECT count(*) FROM n")));
    ::usleep(300 * 1000);
    const auto start = std::chrono::steady_clock::now();
    // stop may wait up to 5000 ms, yet it must return 0 in under 3 s.
    EXPECT_EQ(server.stop(5000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}
