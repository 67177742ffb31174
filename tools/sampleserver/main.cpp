// velmora-sampleserver --data DIR [--address 127.0.0.1] [--port 1544]
//                      [--user User --password 7391] [--allow-remote]
//                      [--max-connections 256] [--login-timeout 10]
//                      [--statement-time-limit 0]
// Serves every <name>.sqlite of DIR, read-only, as database <name> over TDS,
// for the client's tests and demonstrations. Prints one "ready on
// ADDRESS:PORT" line once listening; SIGTERM or SIGINT stops it cleanly.
//
// --port 0: a free port chosen by the system, named in the ready line.
//
// --max-connections: logged-in sessions served at once; one more login is
//   refused with SQL Server's error 17809. Connections still logging in do
//   not count: they have a budget of their own (the oldest is closed when it
//   is spent).
// --login-timeout: seconds a new connection has to complete its login.
// --statement-time-limit: seconds a statement may run (0: no limit);
//   fractions allowed.

#include "Server.h"

#include <signal.h>
#include <sys/signalfd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: velmora-sampleserver --data DIR [--address 127.0.0.1] [--port 1544]"
    " [--user User --password 7391] [--allow-remote] [--max-connections 256]"
    " [--login-timeout SECONDS] [--statement-time-limit SECONDS]\n";

// A whole number; false when it is not one in [min, max].
bool parseWhole(const char* text, long min, long max, long& out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < min || v > max)
        return false;
    out = v;
    return true;
}

// A number of seconds as milliseconds; false when it is not one in [min, max].
bool parseSeconds(const char* text, double min, double max, int& ms)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end || !std::isfinite(v) || v < min || v > max)
        return false;
    ms = int(std::lround(v * 1000));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace velmora::tds;
    ServerConfig config;
    ListenOptions listen;
    std::string dataDir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--data" && hasValue) {
            dataDir = argv[++i];
        } else if (a == "--address" && hasValue) {
            listen.address = argv[++i];
        } else if (a == "--port" && hasValue) {
            long port = 0;
            if (!parseWhole(argv[++i], 0, 65535, port)) {
                std::fprintf(stderr, "velmora-sampleserver: bad port %s\n", argv[i]);
                return 2;
            }
            listen.port = std::uint16_t(port);
        } else if (a == "--user" && hasValue) {
            config.user = argv[++i];
        } else if (a == "--password" && hasValue) {
            config.password = argv[++i];
        } else if (a == "--allow-remote") {
            listen.allowRemote = true;
        } else if (a == "--max-connections" && hasValue) {
            long n = 0;
            if (!parseWhole(argv[++i], 1, 100000, n)) {
                std::fprintf(stderr, "velmora-sampleserver: bad connection limit %s\n", argv[i]);
                return 2;
            }
            listen.maxConnections = std::size_t(n);
        } else if (a == "--login-timeout" && hasValue) {
            if (!parseSeconds(argv[++i], 0.05, 3600, listen.loginTimeoutMs)) {
                std::fprintf(stderr, "velmora-sampleserver: bad login time-out %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--statement-time-limit" && hasValue) {
            if (!parseSeconds(argv[++i], 0, 86400, config.statementTimeLimitMs)) {
                std::fprintf(stderr, "velmora-sampleserver: bad statement time limit %s\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (dataDir.empty() || !std::filesystem::is_directory(dataDir)) {
        std::fprintf(stderr, "velmora-sampleserver: --data must name a folder of .sqlite files\n");
        return 2;
    }

    // Signals are taken through a descriptor by the accept loop; every
    // thread started from here inherits the blocked mask.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    signal(SIGPIPE, SIG_IGN);
    const int stopFd = signalfd(-1, &mask, SFD_CLOEXEC);
    if (stopFd < 0) {
        std::perror("velmora-sampleserver: signalfd");
        return 1;
    }

    const Catalog catalog(dataDir);
    Server server(config, catalog, listen);
    try {
        server.listen();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-sampleserver: %s\n", e.what());
        return 1;
    }
    std::string names;
    for (const auto& d : catalog.databases())
        names += (names.empty() ? "" : ", ") + d.name;
    std::printf("velmora-sampleserver ready on %s:%u serving %s\n", listen.address.c_str(), unsigned(server.port()),
                names.empty() ? "no databases" : names.c_str());
    std::fflush(stdout);
    const bool allEnded = server.run(stopFd);
    std::printf("velmora-sampleserver stopped\n");
    std::fflush(stdout);
    if (!allEnded)
        std::_Exit(0);  // a connection thread still runs: leave without tearing down what it uses
    return 0;
}
