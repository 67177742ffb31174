// bench_data_fetch [--runs N] [--skip-tool]
//
// Serves the large sample (five years of readings, made once under the build
// folder) from the sample server and measures, side by side:
//  1. "select * from Area_A" through the data layer (Query::open), wall time
//     and the growth of the process's peak resident memory, against the
//     rows x columns x 8 bytes of the values;
//  2. the same statement through tsql, FreeTDS's own command-line client,
//     its output thrown away;
//  3. one status-board refresh (the newest row of each area) against the
//     whole-table read of every area that it replaces.
// Prints one line per figure; medians of the runs.

#include "platform/data/ConnectionString.h"
#include "platform/data/DataLayer.h"
#include "platform/registry/Registry.h"
#include "shell/Status.h"
#include "site/Site.h"
#include "support/SampleServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using velmora::data::Connection;
using velmora::data::Query;
using velmora::test::SampleServer;

namespace {

// A value of /proc/self/status in bytes ("VmHWM", "VmRSS").
long long statusBytes(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Lets the peak resident size start again from the current size.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

QString largeSample()
{
    const QString dir = QStringLiteral(VELMORA_BINARY_DIR "/sample-data-large");
    if (!QFile::exists(dir + QStringLiteral("/ST_Data.sqlite"))) {
        std::printf("generating the large sample into %s ...\n", qPrintable(dir));
        QProcess gen;
        gen.start(SampleServer::generatorProgram(), {"--out", dir, "--large", "--seed", "7"});
        if (!gen.waitForFinished(600000) || gen.exitCode() != 0) {
            std::fprintf(stderr, "generation failed\n");
            std::exit(1);
        }
    }
    return dir;
}

QString adoString(const SampleServer& s)
{
    return velmora::serverConnectionString(s.password(), s.user(), s.address());
}

// The refresh as it read before: every row of each area table, then the last.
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
    int runs = 5;
    bool tool = true;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (qstrcmp(argv[i], "--skip-tool") == 0)
            tool = false;
    }

    SampleServer server(largeSample());
    Connection db;
    db.setConnectionString(adoString(server));
    db.open();
    db.setDefaultDatabase(QStringLiteral("ST_Data"));

    // 1. The data layer.
    std::vector<double> ours;
    long long rows = 0, columns = 0, peakGrowth = 0;
    for (int r = 0; r < runs; ++r) {
        Query q;
        q.setConnection(&db);
        q.setSql(QStringLiteral("select * from Area_A"));
        const long long before = statusBytes("VmRSS");
        resetPeak();
        ours.push_back(timeMs([&] { q.open(); }));
        peakGrowth = std::max(peakGrowth, statusBytes("VmHWM") - before);
        rows = q.recordCount();
        columns = q.fieldCount();
    }
    const double cells = double(rows) * double(columns) * 8.0;
    std::printf("Area_A: %lld rows x %lld columns (values: %.1f MB)\n", rows, columns, cells / 1e6);
    std::printf("data layer fetch: median %.0f ms over %d runs (min %.0f, max %.0f)\n", median(ours), runs,
                *std::min_element(ours.begin(), ours.end()), *std::max_element(ours.begin(), ours.end()));
    std::printf("data layer peak memory growth: %.1f MB = %.2f x rows x columns x 8 bytes\n", double(peakGrowth) / 1e6,
                double(peakGrowth) / cells);

    // 2. tsql reading the same statement from the same server.
    if (tool) {
        std::vector<double> raw;
        for (int r = 0; r < runs; ++r) {
            QProcess tsql;
            tsql.setStandardOutputFile(QProcess::nullDevice());
            raw.push_back(timeMs([&] {
                tsql.start(QStringLiteral("tsql"), {"-H", server.address(), "-p", "1544", "-U", server.user(), "-P",
                                                    server.password(), "-D", "ST_Data", "-o", "q"});
                tsql.waitForStarted();
                tsql.write("select * from Area_A\ngo\nexit\n");
                tsql.closeWriteChannel();
                tsql.waitForFinished(600000);
            }));
        }
        std::printf("tsql fetch: median %.0f ms over %d runs\n", median(raw), runs);
        std::printf("ratio data layer / tsql: %.2f\n", median(ours) / median(raw));
    }

    // 3. One status-board refresh against the whole-table read it replaces.
    QTemporaryDir settings;
    velmora::registry::Registry::setFileLocation(settings.filePath(QStringLiteral("registry.txt")));
    {
        velmora::Site site;
        site.DBConnection->setConnectionString(adoString(server));
        site.DBConnection->open();
        site.DBConnection->setDefaultDatabase(QStringLiteral("ST_Data"));
        site.ServerConnected = true;
        TFStatus board(site, nullptr);
        std::vector<double> fresh, whole;
        QStringList a, b;
        auto cells = [&] {
            QStringList texts;
            for (QLabel* l : board.findChildren<QLabel*>())
                if (qstrcmp(l->metaObject()->className(), "TStaticText") == 0)
                    texts << l->objectName() + QLatin1Char('=') + l->text();
            return texts;
        };
        for (int r = 0; r < runs; ++r) {
            fresh.push_back(timeMs([&] { board.RefreshStatus(); }));
            a = cells();
            whole.push_back(timeMs([&] { wholeTableRefresh(board, *site.DBConnection); }));
            b = cells();
        }
        std::printf("RefreshStatus (newest row only): median %.1f ms\n", median(fresh));
        std::printf("whole-table refresh it replaces: median %.1f ms (%.0f x slower)\n", median(whole),
                    median(whole) / median(fresh));
        std::printf("all %lld cells show the same text both ways: %s (e.g. %s, %s)\n", (long long)a.size(),
                    a == b ? "yes" : "NO", qPrintable(a.value(80)), qPrintable(a.value(110)));
    }
    return 0;
}
