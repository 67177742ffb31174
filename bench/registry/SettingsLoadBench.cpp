// bench_settings_load [--keys 0,10000,30000] [--runs 5]
//
// The time to the first window, the main window's creation with its settings
// load, over settings files holding the client's own values among many other
// keys (as a file shared with other settings, or grown by hand, may). Beside
// it, as the floor, the time to read the same file's bytes. The files were
// written earlier, as at a real start, and every run is a fresh process (the
// store keeps what it has read for the rest of the process). Medians of the
// runs.

#include "platform/registry/Registry.h"
#include "shell/Main.h"
#include "site/Site.h"
#include "support/BenchTiming.h"
#include "platform/core/Fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using velmora::registry::Registry;
using velmora::test::median;

namespace {

QByteArray settingsFile(int keys)
{
    QByteArray text = "[VelmoraQRTClient]\n\"UserID0\"=sz:\"User\"\n\"Password0\"=sz:\"7391\"\n"
                      "\"Limit\"=hex:00,00,00,00,00,00,00,40\n\"VLimitX\"=hex:00,00,00,00,00,00,14,40\n"
                      "\"VLimitY\"=hex:00,00,00,00,00,00,14,40\n\"VLimitZ\"=hex:00,00,00,00,00,00,14,40\n";
    for (int i = 0; i < keys; ++i)
        text += "\n[Other\\Key" + QByteArray::number(i) + "]\n\"Value\"=sz:\"text " + QByteArray::number(i) + "\"\n";
    text += "\n[VelmoraQRTClient\\EThernet]\n\"TCP_IP0\"=sz:\"127.0.0.1\"\n";
    return text;
}

} // namespace

// One start: the main window over the file, in this process; prints ms.
int oneStart(const QString& file)
{
    Registry::setFileLocation(file);
    QElapsedTimer t;
    t.start();
    TMainForm main;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (main.site->ServerAddress != QLatin1String("127.0.0.1") || main.site->VLimitZ != 5.0) {
        std::fprintf(stderr, "the settings were not loaded\n");
        return 1;
    }
    std::printf("%.3f\n", ms);
    return 0;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::substituteWindowsFaces();
    if (argc == 3 && qstrcmp(argv[1], "--one") == 0)
        return oneStart(QString::fromLocal8Bit(argv[2]));
    QList<int> counts{0, 10000, 30000};
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--keys") == 0) {
            counts.clear();
            for (const QByteArray& n : QByteArray(argv[i + 1]).split(','))
                counts << n.toInt();
        } else if (qstrcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, atoi(argv[i + 1]));
        }
    }
    QTemporaryDir dir;
    std::printf("%8s %12s %22s %22s\n", "keys", "file bytes", "first window (median)", "reading the file");
    for (int keys : counts) {
        const QString file = dir.filePath(QStringLiteral("registry-%1.txt").arg(keys));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        const QByteArray text = settingsFile(keys);
        f.write(text);
        f.close();
        // Written a minute ago, as a settings file is at a start.
        const timeval earlier[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
        ::utimes(QFile::encodeName(file).constData(), earlier);

        std::vector<double> window, read;
        for (int r = 0; r < runs; ++r) {
            QProcess start;
            start.start(QCoreApplication::applicationFilePath(), {"--one", file});
            if (!start.waitForFinished(600000) || start.exitCode() != 0) {
                std::fprintf(stderr, "a start failed: %s\n", start.readAllStandardError().constData());
                return 1;
            }
            window.push_back(start.readAllStandardOutput().trimmed().toDouble());
            QElapsedTimer t;
            t.start();
            QFile in(file);
            in.open(QIODevice::ReadOnly);
            const QByteArray bytes = in.readAll();
            read.push_back(double(t.nsecsElapsed()) / 1e6);
            if (bytes.size() != text.size())
                return 1;
        }
        std::printf("%8d %12lld %19.1f ms %19.2f ms\n", keys, qlonglong(text.size()), median(window), median(read));
        std::fflush(stdout);
    }
    return 0;
}
