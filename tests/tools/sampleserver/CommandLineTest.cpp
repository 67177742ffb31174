// The tools' command lines: refusals that keep a demo server private and
// tell a mistyped call apart from a running server.

#include "support/SampleServer.h"

#include <QProcess>
#include <gtest/gtest.h>

using velmora::test::SampleServer;

namespace {

// code stays -1 when the server was still running after ten seconds.
struct Outcome {
    int code = -1;
    QString err;
};

// A command line the server refuses should make it exit at once. One still running after ten
// seconds is killed and reported as -1.
Outcome runServer(const QStringList& args)
{
    QProcess p;
    p.start(SampleServer::serverProgram(), args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

TEST(SampleServerCommandLine, RefusesWhatItCannotServeSafely)
{
    const QString data = SampleServer::sampleDataDir();
    struct Case {
        QStringList args;
        int code;
        const char* text;
    };
    // Exit code 1 for an address it will not listen on, 2 for a malformed or missing value. Each
    // case's text must appear on standard error.
    const Case cases[] = {
        {{"--data", data, "--address", "10.1.2.3"}, 1, "not a loopback address"},
        {{"--data", data, "--address", "localhost"}, 1, "not an IPv4 address"},
        {{"--data", data, "--port", "70000"}, 2, "bad port"},
        {{"--data", data + "/missing"}, 2, "--data must name a folder"},
        {{"--data", data, "--max-connections", "0"}, 2, "bad connection limit"},
        {{"--data", data, "--login-timeout", "soon"}, 2, "bad login time-out"},
        {{"--data", data, "--statement-time-limit", "-1"}, 2, "bad statement time limit"},
        {{"--verbose"}, 2, "usage:"},
    };
    for (const auto& k : cases) {
        const Outcome o = runServer(k.args);
        EXPECT_EQ(o.code, k.code) << k.args.join(' ').toStdString();
        EXPECT_TRUE(o.err.contains(k.text)) << o.err.toStdString();
    }
    // A second server on an address already taken says so.
    SampleServer first;
    // The second server asks for the exact address and port the first one holds.
    const Outcome clash = runServer({"--data", data, "--address", first.address(), "--port", QString::number(first.port())});
    EXPECT_EQ(clash.code, 1);
    EXPECT_TRUE(clash.err.contains("cannot listen")) << clash.err.toStdString();
}
