// Fetches the whole of the large sample's Area_A (five years at 10 minutes)
// through the sample server with FreeTDS's freebcp (queryout, character
// mode), and reads the same table from the same file with the sqlite3 shell;
// prints both times and their ratio.
//
//   bench_sampleserver_throughput [--runs N] [--table Area_A]
//
// The large sample is generated on first use into <build>/sample-data-large.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Build directory, fixed when compiled; the sample data, the generator and the server are all
// found under it.
const std::string kBuild = VELMORA_BINARY_DIR;

// Wall time of the shell command by the steady clock. A nonzero status ends the whole program with
// 1.
double timed(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != 0) {
        std::fprintf(stderr, "failed (%d): %s\n", rc, command.c_str());
        std::exit(1);
    }
    return seconds;
}

// Counts newline characters, taken as one per row; a missing file gives 0.
long lines(const std::string& file)
{
    std::ifstream in(file);
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
}

// Takes the upper middle for an even count: {4,1,3,2} gives 3. runs is at least 1, so the vector
// is never empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    std::string table = "Area_A";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::string(argv[i]) == "--table")
            table = argv[i + 1];
    }
    const std::string data = kBuild + "/sample-data-large";
    // The sample is generated only when ST_Data.sqlite is missing.
    if (!std::filesystem::exists(data + "/ST_Data.sqlite")) {
        std::printf("generating the large sample into %s ...\n", data.c_str());
        timed(kBuild + "/tools/samplegen/velmora-samplegen --large --seed 7 --out " + data);
    }

    // The last byte, 2 to 251, comes from the pid, so parallel runs usually use different loopback
    // addresses. Example: pid 1000 gives 127.0.99.2.
    const std::string address = "127.0.99." + std::to_string(2 + getpid() % 250);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return 1;
    // The child's stdout goes into the pipe so the parent can read the ready line. Exit code 127
    // signals a failed exec.
    const pid_t server = fork();
    if (server == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        const std::string program = kBuild + "/tools/sampleserver/velmora-sampleserver";
        execl(program.c_str(), program.c_str(), "--data", data.c_str(), "--address", address.c_str(), "--port", "0",
              nullptr);
        _exit(127);
    }
    // Closing the parent's write end makes the read end with end-of-file if the child dies before
    // writing.
    close(pipeFds[1]);
    char ready[512] = {};
    // One read of at most 511 bytes; the zeroed buffer keeps it terminated for strstr.
    if (read(pipeFds[0], ready, sizeof ready - 1) <= 0) {
        std::fprintf(stderr, "the sample server did not start\n");
        return 1;
    }
    // "... ready on ADDRESS:PORT serving ..."
    const char* at = std::strstr(ready, " ready on ");
    const char* colon = at ? std::strchr(at, ':') : nullptr;
    const std::string port = colon ? std::string(colon + 1, std::strcspn(colon + 1, " \n")) : "";
    if (port.empty()) {
        std::fprintf(stderr, "the sample server named no port: %s\n", ready);
        return 1;
    }

    const std::string out = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(getpid()));
    // freebcp in character mode writes one line per row to the .bcp file; its own messages are
    // discarded.
    const std::string viaServer = "freebcp \"select * from " + table + "\" queryout " + out + ".bcp -S " + address
        + ":" + port + " -U User -P 7391 -D ST_Data -c > /dev/null";
    // The tab separator is produced by the shell's printf.
    const std::string direct = "sqlite3 -separator \"$(printf '\\t')\" " + data + "/ST_Data.sqlite \"select * from "
        + table + "\" > " + out + ".sqlite";
    std::vector<double> serverTimes, sqliteTimes;
    // The two commands alternate, so both see similar machine conditions across runs.
    for (int i = 0; i < runs; ++i) {
        serverTimes.push_back(timed(viaServer));
        sqliteTimes.push_back(timed(direct));
    }
    // Rows are counted from the last run's files only.
    const long serverRows = lines(out + ".bcp");
    const long sqliteRows = lines(out + ".sqlite");
    std::filesystem::remove(out + ".bcp");
    std::filesystem::remove(out + ".sqlite");
    // waitpid reaps the server and collects the status printed below; it shows -1 when the server
    // ended by a signal.
    kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);

    const double s = median(serverTimes);
    const double q = median(sqliteTimes);
    std::printf("table %s: %ld rows through the server, %ld rows from sqlite3\n", table.c_str(), serverRows, sqliteRows);
    std::printf("freebcp queryout via velmora-sampleserver: %.2f s (median of %d, best %.2f s, %.0f rows/s)\n", s, runs,
                *std::min_element(serverTimes.begin(), serverTimes.end()), serverRows / s);
    std::printf("sqlite3 reading the same file:             %.2f s (median of %d, best %.2f s, %.0f rows/s)\n", q, runs,
                *std::min_element(sqliteTimes.begin(), sqliteTimes.end()), sqliteRows / q);
    std::printf("ratio server / sqlite3: %.2f\n", s / q);
    std::printf("server exit status after SIGTERM: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    // Returns 0 only when both routes gave the same number of lines.
    return serverRows == sqliteRows ? 0 : 1;
}
