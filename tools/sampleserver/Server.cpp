#include "Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace velmora::tds {

namespace {

struct ConnectionClosed {};

// Reads exactly n bytes; false on a clean end of stream before the first.
bool readAll(int fd, std::uint8_t* p, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::recv(fd, p + got, n - got, 0);
        if (r == 0) {
            if (got == 0)
                return false;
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

void setReceiveTimeout(int fd, int seconds)
{
    timeval tv{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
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
    if (::listen(listenFd_, 64) != 0)
        throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
}

bool Server::run(int stopFd)
{
    int nextSpid = 51;
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            std::lock_guard lock(mutex_);
            if (active_ >= options_.maxConnections) {
                ::close(fd);
                continue;
            }
            ++active_;
            clients_.insert(fd);
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int spid = nextSpid++;
        if (nextSpid > 30000)
            nextSpid = 51;
        std::thread([this, fd, spid] { serve(fd, spid); }).detach();
    }
    ::close(listenFd_);
    listenFd_ = -1;
    // Close every connection and wait for its thread.
    DatabaseSession::interruptAll();
    std::unique_lock lock(mutex_);
    for (int fd : clients_)
        ::shutdown(fd, SHUT_RDWR);
    return allDone_.wait_for(lock, std::chrono::seconds(10), [this] { return active_ == 0; });
}

void Server::serve(int fd, int spid)
{
    try {
        Session session(config_, catalog_, [fd](const std::uint8_t* p, std::size_t n) { writeAll(fd, p, n); }, spid);
        session.attentionPending = [fd] {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0)
                return false;
            std::uint8_t type = 0;
            return ::recv(fd, &type, 1, MSG_PEEK | MSG_DONTWAIT) == 1 && type == Attention;
        };
        // A client gets a minute to log in; after that it may stay idle.
        setReceiveTimeout(fd, 60);
        MessageAssembler message;
        std::vector<std::uint8_t> payload;
        for (;;) {
            std::uint8_t header[kHeaderSize];
            if (!readAll(fd, header, kHeaderSize))
                break;
            PacketHeader h;
            try {
                h = parseHeader(header);
                payload.resize(h.length - kHeaderSize);
                if (!payload.empty())
                    readAll(fd, payload.data(), payload.size());
                if (!message.add(h, payload.data(), payload.size()))
                    continue;
            } catch (const ProtocolError& e) {
                session.reject(e.what());
                break;
            }
            const bool wasLoggedIn = session.loggedIn();
            const auto outcome = session.handle(message.type(), message.payload());
            message.reset();
            if (outcome == Session::Outcome::Close)
                break;
            if (!wasLoggedIn && session.loggedIn())
                setReceiveTimeout(fd, 0);
        }
    } catch (const ConnectionClosed&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-sampleserver: connection %d: %s\n", spid, e.what());
    }
    std::lock_guard lock(mutex_);
    clients_.erase(fd);
    ::close(fd);
    --active_;
    allDone_.notify_all();
}

} // namespace velmora::tds
