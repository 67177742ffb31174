// Malformed input ends its own connection with an error, never the server.

#include "ClientMessages.h"
#include "ClientStatements.h"
#include "OdbcClient.h"
#include "Packet.h"
#include "Requests.h"
#include "support/SampleServer.h"

#include <QFile>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

using namespace velmora::test;
using namespace velmora::tds;
using Bytes = std::vector<std::uint8_t>;

namespace {

class RawConnection {
public:
    explicit RawConnection(const QString& address)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(1544);
        ::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    bool connected() const { return connected_; }

    void send(const Bytes& b)
    {
        std::size_t done = 0;
        while (done < b.size()) {
            const ssize_t n = ::send(fd_, b.data() + done, b.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;  // the server may already have hung up
            done += std::size_t(n);
        }
    }
    void endWriting() { ::shutdown(fd_, SHUT_WR); }

    // Everything the server sends until it closes; false when it is still
    // open after the time-out.
    bool readUntilClosed(Bytes& got, int timeoutMs = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0)
                return false;
            std::uint8_t buf[65536];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return true;
            got.insert(got.end(), buf, buf + n);
        }
    }

    // One response message (up to its end-of-message packet).
    Bytes readMessage()
    {
        Bytes all;
        for (;;) {
            std::uint8_t h[8];
            if (!readExactly(h, 8))
                return all;
            const std::size_t len = std::size_t((h[2] << 8) | h[3]);
            Bytes body(len - 8);
            if (!readExactly(body.data(), body.size()))
                return all;
            all.insert(all.end(), body.begin(), body.end());
            if (h[1] & 1)
                return all;
        }
    }

private:
    bool readExactly(std::uint8_t* p, std::size_t n)
    {
        std::size_t got = 0;
        while (got < n) {
            pollfd pf{fd_, POLLIN, 0};
            if (::poll(&pf, 1, 5000) <= 0)
                return false;
            const ssize_t r = ::recv(fd_, p + got, n - got, 0);
            if (r <= 0)
                return false;
            got += std::size_t(r);
        }
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
};

bool containsText(const Bytes& b, const std::string& utf8)
{
    Bytes needle;
    appendUtf16le(needle, utf8);
    return std::search(b.begin(), b.end(), needle.begin(), needle.end()) != b.end();
}

Bytes header(std::uint8_t type, std::uint8_t status, std::size_t length)
{
    return {type, status, std::uint8_t(length >> 8), std::uint8_t(length), 0, 0, 1, 0};
}

Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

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

class SampleServerRobustness : public SharedSampleServer {};

} // namespace

TEST_F(SampleServerRobustness, MalformedInputEndsOnlyItsConnection)
{
    const Bytes login = buildPackets(Login7, buildLogin7("User", "7391", "", kTds74));
    Bytes unknownProc = {22, 0, 0, 0, 18, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 10, 0};
    appendUtf16le(unknownProc, "sp_nothing");
    unknownProc.insert(unknownProc.end(), {0, 0});
    Bytes garbage(300);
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
    const std::vector<Case> cases = {
        {"length below the header", header(PreLogin, 1, 4), false, "impossible packet length"},
        {"length above the largest packet", header(PreLogin, 1, 0xFFFF), false, "impossible packet length"},
        {"packet cut short", cat(header(PreLogin, 1, 200), Bytes(20, 0)), true, nullptr},
        {"garbage login", buildPackets(Login7, garbage), false, "protocol stream is incorrect"},
        {"login offsets outside the record", buildPackets(Login7, badOffsets), false, "outside the message"},
        {"request before the login", buildPackets(SqlBatch, buildSqlBatch("select 1")), false, "before the login"},
        {"type changing inside a message",
         cat(cat(header(SqlBatch, 0, 8 + 4), Bytes(4, 0)), cat(header(Rpc, 1, 8 + 4), Bytes(4, 0))), false,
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
        RawConnection c(server->address());
        ASSERT_TRUE(c.connected());
        c.send(k.bytes);
        if (k.endWriting)
            c.endWriting();
        Bytes got;
        EXPECT_TRUE(c.readUntilClosed(got)) << "the connection stayed open";
        if (k.expected) {
            EXPECT_TRUE(containsText(got, k.expected));
        }
    }
    OdbcClient ok;
    ASSERT_FALSE(ok.connect(server->odbcConnectionString("ST_Data")));
    EXPECT_FALSE(ok.run("select count(*) from Area_A").error);
}

TEST_F(SampleServerRobustness, AnEndlessMessageIsRefusedWithinBoundedMemory)
{
    RawConnection c(server->address());
    ASSERT_TRUE(c.connected());
    c.send(buildPackets(PreLogin, Bytes(6, 0)));  // not a valid pre-login: only framing matters here
    Bytes got;
    c.readUntilClosed(got, 2000);

    RawConnection big(server->address());
    ASSERT_TRUE(big.connected());
    big.send(buildPackets(Login7, buildLogin7("User", "7391", "", kTds74)));
    ASSERT_FALSE(big.readMessage().empty());
    // 8 MiB of one never-ending batch, in full-size packets.
    const Bytes packet = cat(header(SqlBatch, 0, 32767), Bytes(32767 - 8, 'x'));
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
    for (int i = 0; i < 3; ++i) {
        const auto r = c.run("Select * from Area_A where 날짜 >= ? ORDER BY 날짜;", {midnight(20)}, true, 3);
        ASSERT_FALSE(r.error) << r.error->message.toStdString();
        EXPECT_GT(r.rows.size(), 19u * 144u);
    }
}

TEST(SampleServerStop, SigtermEndsEvenAStatementThatNeverFinishes)
{
    SampleServer server;
    RawConnection c(server.address());
    ASSERT_TRUE(c.connected());
    c.send(buildPackets(Login7, buildLogin7("User", "7391", "", kTds74)));
    ASSERT_FALSE(c.readMessage().empty());
    c.send(buildPackets(SqlBatch, buildSqlBatch("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                                                "SELECT count(*) FROM n")));
    ::usleep(300 * 1000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(server.stop(5000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}
