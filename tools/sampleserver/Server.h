#pragma once
// The listening socket and one thread per client connection.
//
// No client can keep the others out: a connection that has not logged in
// within the login time limit is closed, a connection beyond the limit is
// told so by SQL Server's own error before it closes, and a connection whose
// client stops reading blocks only its own thread (it holds no lock that any
// other connection takes, and a statement of its own only reads).

#include "Database.h"
#include "Session.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace velmora::tds {

struct ListenOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 1544;      // 0: a free one, see Server::port()
    bool allowRemote = false;       // listen on a non-loopback address
    std::size_t maxConnections = 256;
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
    // Serves one connection; `refuse`: only to tell the client that the
    // server is full.
    void serve(int fd, int spid, bool refuse);

    const ServerConfig& config_;
    const Catalog& catalog_;
    ListenOptions options_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;

    std::mutex mutex_;
    std::condition_variable allDone_;
    std::set<int> clients_;
    std::size_t active_ = 0;
    std::size_t refusing_ = 0;  // connections being told that the server is full
};

} // namespace velmora::tds
