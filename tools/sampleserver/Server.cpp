/*
 * Accepts TCP connections on one IPv4 address and serves each on its own detached thread, which
 * reads framed packets, joins them into messages and hands each message to a Session. The accept
 * loop in run() and the serve() threads share the client set, the map of connections still logging
 * in, and the session and thread counts, all under one mutex. A connection enters loggingIn_ when
 * it is accepted. It leaves either when admit() moves it into the session count or when its thread
 * ends; the accept loop evicts the oldest entry when that budget is full. listen() must come
 * before run(), which on a stop signal shuts every client socket and waits for the threads to
 * finish.
 */
#include "Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace velmora::tds {

namespace {

using Clock = std::chrono::steady_clock;

// Thrown to unwind a connection's thread without a message when its socket fails or its login
// deadline passes; serve() catches it silently.
struct ConnectionClosed {};

// Waits until the socket has data; false when the deadline (if any) passes first.
bool waitReadable(int fd, const Clock::time_point* deadline)
{
    for (;;) {
        int timeout = -1;
        if (deadline) {
            // Rounded up so that a remainder under a millisecond still waits one millisecond (0.3
            // ms gives 1) instead of polling with zero in a busy loop.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            // Capped at a minute so the int cast cannot overflow; the loop recomputes the time
            // left after each wake-up.
            timeout = int(std::min<long long>(left, 60000));
        }
        pollfd p{fd, POLLIN, 0};
        // A zero result is a timeout, and EINTR also loops; either way the deadline is checked
        // again, and false comes back once it has passed.
        const int r = ::poll(&p, 1, timeout);
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            throw ConnectionClosed{};
    }
}

// Reads exactly n bytes; false on a clean end of stream before the first.
// With a deadline, a client that has not sent them by then is dropped.
bool readAll(int fd, std::uint8_t* p, std::size_t n, const Clock::time_point* deadline)
{
    std::size_t got = 0;
    while (got < n) {
        if (deadline && !waitReadable(fd, deadline))
            throw ConnectionClosed{};
        // recv may return fewer bytes than asked for, so each pass asks only for the rest, at the
        // current offset.
        const ssize_t r = ::recv(fd, p + got, n - got, 0);
        if (r == 0) {
            if (got == 0)
                return false;
            // A close after some bytes leaves a truncated header or payload, so it is a protocol
            // error rather than a clean end.
            throw ProtocolError("connection ended inside a packet");
        }
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw ConnectionClosed{};
        }
        got += std::size_t(r);
    }
    return true;
}

void writeAll(int fd, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        // MSG_NOSIGNAL makes a peer that has gone away produce an error here rather than a SIGPIPE
        // that would end the process.
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            throw ConnectionClosed{};
        }
        p += w;
        n -= std::size_t(w);
    }
}

bool isLoopback(const in_addr& a)
{
    return (ntohl(a.s_addr) >> 24) == 127;
}

// What the client has done while its statement runs: sent an attention
// (cancel), closed the connection, or nothing.
Interruption watchSocket(int fd)
{
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    // With a zero timeout this only looks at what is already pending, so a running statement is
    // never held up by the check.
    if (::poll(&p, 1, 0) <= 0)
        return Interruption::None;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
        return Interruption::ClientGone;
    std::uint8_t type = 0;
    // Peeking leaves the byte in the stream, so serve() still reads the whole packet once the
    // statement ends.
    const ssize_t n = ::recv(fd, &type, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0)
        return Interruption::ClientGone;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Interruption::None
                                                                           : Interruption::ClientGone;
    if (type == Attention)
        return Interruption::Cancel;
    // Data that is not an attention stays queued for later; only POLLRDHUP (a peer that has shut
    // its side) counts as gone here.
    return p.revents & POLLRDHUP ? Interruption::ClientGone : Interruption::None;
}

} // namespace

Server::Server(const ServerConfig& config, const Catalog& catalog, const ListenOptions& options)
    : config_(config), catalog_(catalog), options_(options)
{
}

Server::~Server()
{
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

void Server::listen()
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options_.port);
    if (::inet_pton(AF_INET, options_.address.c_str(), &addr.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + options_.address);
    if (!isLoopback(addr.sin_addr) && !options_.allowRemote)
        throw std::runtime_error("refusing to listen on " + options_.address
                                 + ", which is not a loopback address (use --allow-remote)");
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot listen on " + options_.address + ":" + std::to_string(options_.port) + ": "
                                 + std::strerror(errno));
    if (::listen(listenFd_, SOMAXCONN) != 0)
        throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        throw std::runtime_error(std::string("getsockname: ") + std::strerror(errno));
    // With port 0 the system picks the port, so the bound address is read back to learn it.
    port_ = ntohs(bound.sin_port);
}

bool Server::run(int stopFd)
{
    // The values given to sessions as spid run from 51 to 30000, then start again at 51.
    int nextSpid = 51;
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // A readable stop descriptor ends accepting even when a connection is waiting at the same
        // time.
        if (fds[1].revents)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::uint64_t id = 0;
        {
            std::lock_guard lock(mutex_);
            // The budget of connections logging in is spent: the one that
            // has waited longest goes (its thread sees its socket shut).
            if (loggingIn_.size() >= std::max<std::size_t>(options_.maxLoggingIn, 1)) {
                ::shutdown(loggingIn_.begin()->second, SHUT_RDWR);
                loggingIn_.erase(loggingIn_.begin());
            }
            // Ids only grow, so begin() of the map is always the earliest accepted connection that
            // is still logging in.
            id = nextId_++;
            loggingIn_.emplace(id, fd);
            clients_.insert(fd);
            // Counted before the thread starts, so run() cannot see zero while a new thread has
            // yet to begin.
            ++threads_;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int spid = nextSpid++;
        if (nextSpid > 30000)
            nextSpid = 51;
        // Detached: run() learns that the threads have ended through threads_ and allDone_, not by
        // joining them.
        std::thread([this, fd, spid, id] { serve(fd, spid, id); }).detach();
    }
    ::close(listenFd_);
    listenFd_ = -1;
    // Close every connection and wait for its thread.
    DatabaseSession::interruptAll();
    std::unique_lock lock(mutex_);
    for (int fd : clients_)
        ::shutdown(fd, SHUT_RDWR);
    // Each serve() decrements threads_ and notifies under this mutex, so the predicate is checked
    // again on each exit; the shutdowns make the threads' blocking reads return.
    return allDone_.wait_for(lock, std::chrono::seconds(10), [this] { return threads_ == 0; });
}

std::string Server::admit(std::uint64_t id)
{
    std::lock_guard lock(mutex_);
    // Checked before the entry is removed, so a refused connection stays in loggingIn_ until
    // serve() erases it on exit.
    if (sessions_ >= options_.maxConnections)
        return connectionLimitMessage(options_.maxConnections);
    if (loggingIn_.erase(id) == 0)
        return connectionLimitMessage(options_.maxConnections);  // closed to make room meanwhile
    ++sessions_;
    return {};
}

void Server::serve(int fd, int spid, std::uint64_t id)
{
    bool admitted = false;
    try {
        // Responses are written to the socket from this thread, so a client that stops reading
        // blocks only this thread.
        Session session(config_, catalog_, [fd](const std::uint8_t* p, std::size_t n) { writeAll(fd, p, n); }, spid);
        session.watchClient = [fd] { return watchSocket(fd); };
        // Admission is recorded through a reference, so the cleanup below knows which of the two
        // counts this connection holds.
        session.admit = [this, id, &admitted] {
            std::string refusal = admit(id);
            admitted = refusal.empty();
            return refusal;
        };
        // The pre-login and the login must be done within the time limit;
        // after that a client may stay idle as long as it likes.
        const Clock::time_point loginDeadline = Clock::now() + std::chrono::milliseconds(options_.loginTimeoutMs);
        MessageAssembler message;
        std::vector<std::uint8_t> payload;
        for (;;) {
            // Only reads before the login completes carry the deadline; after that, waits are
            // unbounded.
            const Clock::time_point* deadline = session.loggedIn() ? nullptr : &loginDeadline;
            std::uint8_t header[kHeaderSize];
            if (!readAll(fd, header, kHeaderSize, deadline))
                break;
            PacketHeader h;
            try {
                h = parseHeader(header);
                payload.resize(h.length - kHeaderSize);
                if (!payload.empty())
                    readAll(fd, payload.data(), payload.size(), deadline);
                // A message may span several packets; add() returns false until the last one has
                // arrived, and the loop then reads the next packet.
                if (!message.add(h, payload.data(), payload.size()))
                    continue;
            } catch (const ProtocolError& e) {
                session.reject(e.what());
                break;
            }
            const auto outcome = session.handle(message.type(), message.payload());
            // Cleared so that the next packet starts a new message.
            message.reset();
            if (outcome == Session::Outcome::Close)
                break;
        }
    } catch (const ConnectionClosed&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-sampleserver: connection %d: %s\n", spid, e.what());
    }
    // Reached on every exit path, exceptions included, and done under the mutex that run() waits
    // on.
    std::lock_guard lock(mutex_);
    // An admitted connection gives back its session slot; otherwise its logging-in entry is
    // erased, which does nothing if eviction already removed it.
    if (admitted)
        --sessions_;
    else
        loggingIn_.erase(id);
    clients_.erase(fd);
    ::close(fd);
    --threads_;
    // Wakes run()'s wait so it can check threads_ again.
    allDone_.notify_all();
}

} // namespace velmora::tds
