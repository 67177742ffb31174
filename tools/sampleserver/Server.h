#pragma once
// The listening socket and one thread per client connection.
//
// No client can keep the others out: connections that have not logged in
// yet have a budget of their own, apart from the logged-in sessions; when it
// is spent, the oldest of them is closed to make room, and any of them is
// closed once the login time limit is up. So a login gets through whenever
// the logged-in sessions are under the limit; beyond it, the login is told
// so by SQL Server's own error 17809. A connection whose client stops
// reading blocks only its own thread (it holds no lock that any other
// connection takes, and a statement of its own only reads).

#include "Database.h"
#include "Session.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <map>
#include <set>
#include <string>

namespace velmora::tds {

struct ListenOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 1544;      // 0: a free one, see Server::port()
    bool allowRemote = false;       // listen on a non-loopback address
    std::size_t maxConnections = 256;  // logged-in sessions
    std::size_t maxLoggingIn = 64;      // connections not logged in yet
    int loginTimeoutMs = 10000;     // from the connection to the end of the login
};

class Server {
public:
    Server(const ServerConfig& config, const Catalog& catalog, const ListenOptions& options);
    ~Server();

    // Binds and listens; throws std::runtime_error with the reason.
    void listen();
    // The port listened on (the system's choice when asked for port 0).
    std::uint16_t port() const { return port_; }
    // Accepts connections until `stopFd` becomes readable, then closes every
    // connection; returns true once their threads have ended, false when
    // some were still running after ten seconds.
    bool run(int stopFd);

private:
    // Serves one connection, known as `id` while it logs in.
    void serve(int fd, int spid, std::uint64_t id);
    // Lets a connection's login in (empty) or says why not.
    std::string admit(std::uint64_t id);

    const ServerConfig& config_;
    const Catalog& catalog_;
    ListenOptions options_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;

    std::mutex mutex_;
    std::condition_variable allDone_;
    std::set<int> clients_;
    std::map<std::uint64_t, int> loggingIn_;  // by id, the oldest first
    std::uint64_t nextId_ = 0;
    std::size_t sessions_ = 0;  // logged in
    std::size_t threads_ = 0;   // connections being served
};

} // namespace velmora::tds
