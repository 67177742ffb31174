// A save past the process's file-size limit (ulimit -f) fails like a full
// disk: the system's message, the earlier file untouched, no temporary file
// left, and the program goes on (the limit's signal ends no process).

#include "platform/core/AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Runs in a child process with the system's own handling of SIGXFSZ (which
// ends the process): 0 when the save failed as it should.
int saveOverTheLimit()
{
    std::signal(SIGXFSZ, SIG_DFL);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.xlsx"));
    {
        QFile earlier(file);
        if (!earlier.open(QIODevice::WriteOnly) || earlier.write("earlier") != 7)
            return 2;
    }
    struct rlimit small {};
    ::getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 200 * 1024;  // ulimit -f 200
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
        return 3;
    QString message;
    try {
        velmora::saveFileAtomically(file, QByteArray(448 * 1024, 'x'), velmora::FileReplacement::Mode::Keep);
    } catch (const velmora::Error& e) {
        message = e.message();
    }
    QFile kept(file);
    const bool untouched = kept.open(QIODevice::ReadOnly) && kept.readAll() == "earlier";
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    std::fprintf(stderr, "message: %s; untouched: %d; files: %s\n", qPrintable(message), int(untouched),
                 qPrintable(left.join(',')));
    return message.contains(QStringLiteral("File too large")) && untouched && left == QStringList{"export.xlsx"} ? 0 : 1;
}

} // namespace

TEST(FileSizeLimit, ASavePastTheLimitFailsAndTheProgramGoesOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(saveOverTheLimit()), ::testing::ExitedWithCode(0), "untouched: 1");
}
