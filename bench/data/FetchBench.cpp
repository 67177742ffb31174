// bench_data_fetch [--data DIR | --server ADDRESS [--server-pid PID]] [--runs N] [--queries N] [--skip-tools]
//                  [--only small|large|refresh]
//
// The data layer against the five-year sample installation, side by side with
// the clients named, in one run on one server:
//  1. connecting as the client does (three connections, "EXEC sp_helpdb;",
//     the default databases): how far the resident size rises above its
//     resting size while it runs, and what stays;
//  2. small queries: --queries (5000) sequential "SELECT TOP 1 * FROM Area_A
//     ORDER BY 날짜 DESC" through the data layer, run once per open and
//     prepared as the windows re-query (with the client CPU time of each),
//     through python3-pymssql and through tsql, in queries a second;
//  3. the large fetch: "select * from Area_A" through the data layer (time
//     and peak memory growth against rows x columns x 8 bytes) and through
//     tsql, and their ratio;
//  4. one status-board refresh (the newest row of each area) against the
//     whole-table read of every area that it replaces.
// The sample is served by a server of its own (from --data, by default the
// large sample made once under the build folder) or is the running server at
// --server HOST[,PORT] (port 1544 when none; login User / 7391). Medians of --runs (5) runs. The
// server's own CPU time per small query is shown for each client where the
// bench knows the server's process (its own, or --server-pid).
// --only runs the connect and that one part (for profiling it).

#include "platform/core/Prompts.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/registry/Registry.h"
#include "shell/Main.h"
#include "shell/Status.h"
#include "site/Site.h"
#include "support/BenchTiming.h"
#include "support/PrintingPrompts.h"
#include "support/ProcessMemory.h"
#include "support/SampleServer.h"
#include "platform/core/Fonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using velmora::data::Connection;
using velmora::data::Query;
using velmora::test::PrintingPrompts;
using velmora::test::SampleServer;
using velmora::test::median;
using velmora::test::resetPeak;
using velmora::test::statusBytes;
using velmora::test::timeMs;

namespace {

const QString smallQuery = QString::fromUtf8("SELECT TOP 1 * FROM Area_A ORDER BY 날짜 DESC");

// User and system CPU time of a process so far, in ms (-1 when unknown).
double processCpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    // Fields 14 and 15 (utime, stime) after the parenthesised command name.
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// User and system CPU time of this process so far, in ms.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// tsql, FreeTDS's own command-line client, running `script` on ST_Data with
// its output thrown away; the wall time of the whole run in ms.
double runTsql(const QString& server, const QByteArray& script)
{
    QProcess tsql;
    tsql.setStandardOutputFile(QProcess::nullDevice());
    const velmora::test::HostPort at = velmora::test::splitServerText(server);
    return timeMs([&] {
        tsql.start(QStringLiteral("tsql"),
                   {"-H", at.host, "-p", QString::number(at.port), "-U", "User", "-P", "7391", "-D", "ST_Data", "-o", "q"});
        tsql.waitForStarted();
        tsql.write(script);
        tsql.closeWriteChannel();
        tsql.waitForFinished(600000);
    });
}

// The small query `count` times through tsql, in queries a second: the time
// of one query is taken off, so that the login is not counted.
double tsqlRate(const QString& address, int count)
{
    const QByteArray one = (smallQuery + QStringLiteral("\ngo\n")).toUtf8();
    const double single = runTsql(address, one + "exit\n");
    const double all = runTsql(address, one.repeated(count) + "exit\n");
    return double(count - 1) / ((all - single) / 1000.0);
}

double pymssqlRate(const QString& server, int count)
{
    QProcess py;
    const velmora::test::HostPort at = velmora::test::splitServerText(server);
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(VELMORA_SOURCE_DIR "/bench/data/pymssql_queries.py"), at.host, QString::number(at.port), "ST_Data",
              QString::number(count), smallQuery});
    py.waitForFinished(600000);
    const QString out = QString::fromUtf8(py.readAllStandardOutput());
    // "pymssql: N queries in X ms, R rows"
    const qsizetype in = out.indexOf(QStringLiteral(" in "));
    const double ms = out.mid(in + 4).section(QLatin1Char(' '), 0, 0).toDouble();
    if (in < 0 || ms <= 0) {
        std::printf("pymssql failed: %s %s\n", qPrintable(out), py.readAllStandardError().constData());
        return 0;
    }
    return double(count) / (ms / 1000.0);
}

// The whole-table refresh the board did before: every row of each area
// table, then the last.
void wholeTableRefresh(TFStatus& board, Connection& db)
{
    Query q;
    q.setConnection(&db);
    board.ResetValueCells();
    for (const QString letter : {"A", "B", "C"}) {
        q.close();
        q.setSql(QStringLiteral("Select * from Area_") + letter + QString::fromUtf8(" ORDER BY 날짜;"));
        q.open();
        const QStringList fields = q.fieldNames();
        q.last();
        for (const QString& name : fields)
            if (name.startsWith(letter))
                board.ShowSensorValue(name, q.asFloat(name));
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    int runs = 5;
    int queries = 5000;
    bool tools = true;
    QString data, address, only;
    qint64 serverPid = 0;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (qstrcmp(argv[i], "--queries") == 0 && i + 1 < argc)
            queries = std::max(2, atoi(argv[++i]));
        else if (qstrcmp(argv[i], "--data") == 0 && i + 1 < argc)
            data = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--server") == 0 && i + 1 < argc)
            address = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--skip-tools") == 0)
            tools = false;
        else if (qstrcmp(argv[i], "--server-pid") == 0 && i + 1 < argc)
            serverPid = atoll(argv[++i]);
        else if (qstrcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
    }
    std::unique_ptr<SampleServer> server;
    if (address.isEmpty()) {
        server = std::make_unique<SampleServer>(data.isEmpty() ? SampleServer::largeSampleDir() : data);
        address = server->serverText();
        serverPid = server->processId();
    }
    std::printf("server %s\n", qPrintable(address));
    velmora::installPrompts(std::make_unique<PrintingPrompts>());
    QTemporaryDir settings;
    velmora::registry::Registry::setFileLocation(settings.filePath(QStringLiteral("registry.txt")));

    // 1. Connecting, as the main window's connect command does.
    TMainForm main;
    velmora::Site& site = *main.site;
    main.site->ServerAddress = address;
    const long long resting = statusBytes("VmRSS");
    resetPeak();
    const double connectMs = timeMs([&] { main.ConnectServer(); });
    if (!site.DBReady) {
        std::fprintf(stderr, "the connect failed\n");
        return 1;
    }
    std::printf("connect: %.0f ms; resident size %.1f MB at rest, peak %.1f MB above it, %.1f MB above it after\n",
                connectMs, double(resting) / 1e6, double(statusBytes("VmHWM") - resting) / 1e6,
                double(statusBytes("VmRSS") - resting) / 1e6);

    const auto part = [&](const char* name) { return only.isEmpty() || only == QLatin1String(name); };

    // 2. Small queries, the clients taking turns: the data layer runs the
    // text once per open, and prepared (as the windows re-query).
    std::vector<double> ours, oursCpu, prep, prepCpu, python, tsql, serverOurs, serverPrep, serverPython;
    // The server's CPU time per query while `f` runs `count` queries.
    const auto serverCpu = [&](int count, const std::function<void()>& f) {
        const double before = processCpuMs(serverPid);
        f();
        return (processCpuMs(serverPid) - before) * 1000.0 / double(count);
    };
    if (part("small")) {
        Query q;
        q.setConnection(site.DBConnection);
        q.setSql(smallQuery);
        Query p;
        p.setConnection(site.DBConnection);
        const auto loop = [&](Query& query, int n) {
            for (int i = 0; i < n; ++i) {
                query.close();
                query.setPrepared(&query == &p);
                query.setSql(smallQuery);
                query.open();
            }
        };
        loop(q, 100);  // warm
        loop(p, 100);
        if (q.recordCount() != 1 || q.fieldCount() < 2 || p.recordCount() != 1 || p.fieldCount() != q.fieldCount()) {
            std::fprintf(stderr, "unexpected result: %d rows\n", q.recordCount());
            return 1;
        }
        // Runs the data layer's loop and records its rate, client and server CPU.
        const auto measure = [&](Query& query, std::vector<double>& rate, std::vector<double>& client,
                                 std::vector<double>& server) {
            const double cpu = cpuMs();
            double ms = 0;
            server.push_back(serverCpu(queries, [&] { ms = timeMs([&] { loop(query, queries); }); }));
            rate.push_back(double(queries) / (ms / 1000.0));
            client.push_back((cpuMs() - cpu) * 1000.0 / double(queries));
        };
        for (int r = 0; r < runs; ++r) {
            measure(q, ours, oursCpu, serverOurs);
            measure(p, prep, prepCpu, serverPrep);
            if (tools) {
                serverPython.push_back(serverCpu(queries, [&] { python.push_back(pymssqlRate(address, queries)); }));
                tsql.push_back(tsqlRate(address, queries));
            }
        }
    }
    if (part("small")) {
        std::printf("small query (%s), %d in a row, median of %d runs:\n", qPrintable(smallQuery), queries, runs);
        std::printf("  data layer:          %.0f queries/s, client CPU %.0f us/query\n", median(ours), median(oursCpu));
        std::printf("  data layer prepared: %.0f queries/s, client CPU %.0f us/query\n", median(prep), median(prepCpu));
    }
    if (part("small") && serverPid > 0) {
        std::printf("  server CPU: %.0f us/query for the data layer, %.0f prepared", median(serverOurs),
                    median(serverPrep));
        if (tools)
            std::printf(", %.0f us/query for pymssql", median(serverPython));
        std::printf("\n");
    }
    if (part("small") && tools) {
        std::printf("  pymssql:    %.0f queries/s\n", median(python));
        std::printf("  tsql:       %.0f queries/s (its login left out)\n", median(tsql));
        std::printf("  data layer / pymssql: %.2f x, prepared %.2f x; data layer / tsql: %.2f x, prepared %.2f x\n",
                    median(ours) / median(python), median(prep) / median(python), median(ours) / median(tsql),
                    median(prep) / median(tsql));
    }

    // 3. The large fetch.
    std::vector<double> fetch, fetchCpu;
    long long rows = 0, columns = 0, peakGrowth = 0;
    for (int r = 0; r < runs && part("large"); ++r) {
        Query q;
        q.setConnection(site.DBConnection);
        q.setSql(QStringLiteral("select * from Area_A"));
        const long long before = statusBytes("VmRSS");
        resetPeak();
        const double cpu = cpuMs();
        fetch.push_back(timeMs([&] { q.open(); }));
        fetchCpu.push_back(cpuMs() - cpu);
        peakGrowth = std::max(peakGrowth, statusBytes("VmHWM") - before);
        rows = q.recordCount();
        columns = q.fieldCount();
    }
    const double cells = double(rows) * double(columns) * 8.0;
    if (part("large"))
        std::printf("large fetch, Area_A: %lld rows x %lld columns (values: %.1f MB)\n", rows, columns, cells / 1e6);
    if (part("large")) {
        std::printf("  data layer: median %.0f ms over %d runs (min %.0f, max %.0f), client CPU %.0f ms\n",
                    median(fetch), runs, *std::min_element(fetch.begin(), fetch.end()),
                    *std::max_element(fetch.begin(), fetch.end()), median(fetchCpu));
        std::printf("  data layer peak memory growth: %.1f MB = %.2f x rows x columns x 8 bytes\n",
                    double(peakGrowth) / 1e6, double(peakGrowth) / cells);
    }
    if (part("large") && tools) {
        std::vector<double> raw;
        for (int r = 0; r < runs; ++r)
            raw.push_back(runTsql(address, "select * from Area_A\ngo\nexit\n"));
        std::printf("  tsql: median %.0f ms over %d runs\n", median(raw), runs);
        std::printf("  ratio data layer / tsql: %.2f\n", median(fetch) / median(raw));
    }

    // 4. One status-board refresh against the whole-table read it replaces.
    if (part("refresh")) {
        TFStatus board(site, nullptr);
        std::vector<double> fresh, whole;
        QStringList a, b;
        auto texts = [&] {
            QStringList out;
            for (QLabel* l : board.findChildren<QLabel*>())
                if (qstrcmp(l->metaObject()->className(), "TStaticText") == 0)
                    out << l->objectName() + QLatin1Char('=') + l->text();
            return out;
        };
        for (int r = 0; r < runs; ++r) {
            fresh.push_back(timeMs([&] { board.RefreshStatus(); }));
            a = texts();
            whole.push_back(timeMs([&] { wholeTableRefresh(board, *site.DBConnection); }));
            b = texts();
        }
        std::printf("RefreshStatus (newest row only): median %.1f ms\n", median(fresh));
        std::printf("whole-table refresh it replaces: median %.1f ms (%.0f x slower)\n", median(whole),
                    median(whole) / median(fresh));
        std::printf("all %lld cells show the same text both ways: %s (e.g. %s, %s)\n", (long long)a.size(),
                    a == b ? "yes" : "NO", qPrintable(a.value(80)), qPrintable(a.value(110)));
    }
    velmora::installPrompts(nullptr);
    return 0;
}
