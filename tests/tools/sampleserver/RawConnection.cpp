/*
 * Wraps one blocking IPv4 TCP socket for tests that write TDS bytes by hand. Replies are read
 * packet by packet: the 8-byte header gives the packet length in bytes 2 and 3, and bit 0 of byte
 * 1 ends the message. The constructor records whether connect succeeded instead of throwing, and
 * close sets fd_ to -1, which makes connected() false. Free helpers build headers, join byte
 * vectors and search replies for UTF-16LE text or a closing attention acknowledgement.
 */
#include "RawConnection.h"

#include "ClientMessages.h"
#include "Packet.h"
#include "Requests.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace velmora::test {

using namespace velmora::tds;

RawConnection::RawConnection(const QString& address, int port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    ::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool RawConnection::stillOpen() const
{
    if (!connected())
        return false;
    pollfd pf{fd_, POLLIN | POLLRDHUP, 0};
    // A zero timeout only looks at what has already happened, and no pending event counts as still
    // open.
    if (::poll(&pf, 1, 0) <= 0)
        return true;
    if (pf.revents & (POLLHUP | POLLERR | POLLRDHUP))
        return false;
    // A readable socket means either waiting data or an orderly close. Peeking one byte tells them
    // apart, giving 0 on close, without consuming anything.
    std::uint8_t b = 0;
    return ::recv(fd_, &b, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

RawConnection::~RawConnection()
{
    close();
}

void RawConnection::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void RawConnection::send(const Bytes& b)
{
    std::size_t done = 0;
    while (done < b.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = ::send(fd_, b.data() + done, b.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;  // the server may already have hung up
        done += std::size_t(n);
    }
}

// Shutting down only the write side lets the server see end of stream while replies can still be
// read.
void RawConnection::endWriting()
{
    ::shutdown(fd_, SHUT_WR);
}

bool RawConnection::readUntilClosed(Bytes& got, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        // Each poll waits only for the time left, so the whole call stays within timeoutMs.
        if (::poll(&p, 1, int(left.count())) <= 0)
            return false;
        std::uint8_t buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        // An orderly close (0) and a receive error both count as closed.
        if (n <= 0)
            return true;
        got.insert(got.end(), buf, buf + n);
    }
}

Bytes RawConnection::readMessage(int timeoutMs)
{
    std::size_t total = 0;
    // A keep of size_t(-1) never trims, because all.size() minus min(all.size(), keep) is then 0.
    return readMessageTail(std::size_t(-1), total, timeoutMs);
}

Bytes RawConnection::readMessageTail(std::size_t keep, std::size_t& total, int timeoutMs)
{
    Bytes all;
    total = 0;
    for (;;) {
        std::uint8_t h[8];
        if (!readExactly(h, 8, timeoutMs))
            return all;
        // The length is big-endian and includes the header; a length under 8 gives an empty body
        // instead of an underflow.
        const std::size_t len = std::size_t((h[2] << 8) | h[3]);
        Bytes body(len < 8 ? 0 : len - 8);
        if (!readExactly(body.data(), body.size(), timeoutMs))
            return all;
        total += body.size();
        all.insert(all.end(), body.begin(), body.end());
        // Once more than 1 MiB lies beyond the last keep bytes, everything but those is dropped.
        // With keep 100, reaching 1 MiB plus 101 bytes cuts it back to 100.
        if (all.size() - std::min(all.size(), keep) > (1u << 20))
            all.erase(all.begin(), all.end() - std::ptrdiff_t(keep));
        if (h[1] & 1)
            return all;
    }
}

bool RawConnection::readExactly(std::uint8_t* p, std::size_t n, int timeoutMs)
{
    std::size_t got = 0;
    while (got < n) {
        pollfd pf{fd_, POLLIN, 0};
        if (::poll(&pf, 1, timeoutMs) <= 0)
            return false;
        const ssize_t r = ::recv(fd_, p + got, n - got, 0);
        if (r <= 0)
            return false;
        got += std::size_t(r);
    }
    return true;
}

bool RawConnection::logIn(const std::string& database)
{
    send(buildPackets(Login7, buildLogin7("User", "7391", database, kTds74)));
    const Bytes reply = readMessage();
    // Acceptance is judged loosely: the reply must hold byte 0xAD somewhere and must not hold the
    // UTF-16 text Login failed.
    return !reply.empty() && std::find(reply.begin(), reply.end(), std::uint8_t(0xAD)) != reply.end()
        && !containsText(reply, "Login failed");
}

void RawConnection::sendBatch(const std::string& sql)
{
    send(buildPackets(SqlBatch, buildSqlBatch(sql)));
}

void RawConnection::sendAttention()
{
    send(packetHeader(Attention, 1, 8));
}

bool containsText(const Bytes& b, const std::string& utf8)
{
    Bytes needle;
    appendUtf16le(needle, utf8);
    return std::search(b.begin(), b.end(), needle.begin(), needle.end()) != b.end();
}

bool acknowledgesAttention(const Bytes& message)
{
    // A DONE token is its type, a 2-byte status, a 2-byte command and an
    // 8-byte count; the acknowledgement ends its message.
    constexpr std::size_t doneSize = 1 + 2 + 2 + 8;
    if (message.size() < doneSize)
        return false;
    const std::size_t at = message.size() - doneSize;
    // Only the last 13 bytes are examined, so the acknowledgement must close the message.
    return message[at] == 0xFD && (message[at + 1] & 0x20) != 0;
}

Bytes packetHeader(std::uint8_t type, std::uint8_t status, std::size_t length)
{
    // Only the low 16 bits of length are kept, high byte first.
    return {type, status, std::uint8_t(length >> 8), std::uint8_t(length), 0, 0, 1, 0};
}

Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace velmora::test
