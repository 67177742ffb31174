#pragma once
// The listening socket and one thread per client connection.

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
    std::uint16_t port = 1544;
    bool allowRemote = false;       // listen on a non-loopback address
    std::size_t maxConnections = 64;
};

class Server {
public:
    Server(const ServerConfig& config, const Catalog& catalog, const ListenOptions& options);
    ~Server();

    // Binds and listens; throws std::runtime_error with the reason.
    void listen();
    // Accepts connections until `stopFd` becomes readable, then closes every
    // connection; returns true once their threads have ended, false when
    // some were still running after ten seconds.
    bool run(int stopFd);

private:
    void serve(int fd, int spid);

    const ServerConfig& config_;
    const Catalog& catalog_;
    ListenOptions options_;
    int listenFd_ = -1;

    std::mutex mutex_;
    std::condition_variable allDone_;
    std::set<int> clients_;
    std::size_t active_ = 0;
};

} // namespace velmora::tds
