/*
 * Starts and stops the sample server tool as a child process and prepares the SQLite folders it
 * serves. sampleDataDir() generates the small sample at most once per day and generator build,
 * under a lock shared with other test processes. start() launches the server on a per-process
 * loopback address, reads its port from the ready line and retries only when listening fails.
 * SampleData copies the sample into a temporary folder that tests change through execSqlite before
 * serving it.
 */
#include "support/SampleServer.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace velmora::test {

namespace {

constexpr int kSampleDays = 28;

std::string text(const QString& s)
{
    return s.toStdString();
}

// 127.x.y.z from the process id and a counter: distinct for every process
// and every server of one process (up to 128 per process).
QString nextAddress()
{
    static std::atomic<unsigned> counter{0};
    // The low 15 bits of the pid fill bits 7–21 and the counter's low 7 bits fill bits 0–6; x
    // takes bits 15–21, y bits 7–14 and z bits 0–6, with 2 added to x and z. For pid 1000 and
    // counter 3, v = 128003, x = 2 + 3 = 5, y = 1000 & 255 = 232 and z = 2 + 3 = 5, giving
    // 127.5.232.5.
    const unsigned v = ((unsigned(::getpid()) & 0x7FFF) << 7) | (counter++ & 0x7F);
    const unsigned x = 2 + (v >> 15);
    const unsigned y = (v >> 7) & 0xFF;
    const unsigned z = 2 + (v & 0x7F);
    return QString("127.%1.%2.%3").arg(x).arg(y).arg(z);
}

// The port asked of the server: VELMORA_SAMPLE_PORT, else 0 (a free one).
QString requestedPort()
{
    const QByteArray env = qgetenv("VELMORA_SAMPLE_PORT");
    return env.isEmpty() ? QStringLiteral("0") : QString::fromLatin1(env);
}

// The port of the server's "ready on ADDRESS:PORT" line, 0 when none.
int readyPort(const QByteArray& out)
{
    const int at = out.indexOf("ready on ");
    if (at < 0)
        return 0;
    const int colon = out.indexOf(':', at);
    const int blank = out.indexOf(' ', colon);
    return colon < 0 ? 0 : out.mid(colon + 1, blank < 0 ? -1 : blank - colon - 1).trimmed().toInt();
}

QString binaryDir()
{
    const QByteArray env = qgetenv("VELMORA_BINARY_DIR");
    return env.isEmpty() ? QString(VELMORA_BINARY_DIR) : QString::fromLocal8Bit(env);
}

} // namespace

QString SampleServer::serverProgram()
{
    return binaryDir() + "/tools/sampleserver/velmora-sampleserver";
}

QString SampleServer::generatorProgram()
{
    return binaryDir() + "/tools/samplegen/velmora-samplegen";
}

QString SampleServer::sampleDataDir()
{
    // The readings end at generation time; a new day (or a new generator)
    // makes a new sample, so "the last seven days" always hold readings.
    // Each sample has a folder of its own: servers of other test processes
    // may still be reading an older one.
    const QString base = binaryDir() + "/sample-data-small";
    const QString stamp = QDate::currentDate().toString("yyyyMMdd") + "-"
        + QString::number(QFileInfo(generatorProgram()).lastModified().toSecsSinceEpoch());
    const QString dir = base + "/" + stamp;
    QDir().mkpath(base);
    // The lock serialises the check, generation and clean-up across test processes, and it is
    // released when lock leaves scope, on return or on throw.
    QLockFile lock(base + "/.lock");
    if (!lock.lock())
        throw std::runtime_error("cannot lock the sample data folder");
    if (QFileInfo::exists(dir + "/complete"))
        return dir;

    // Generation writes into a .new sibling, marks it complete and only then renames it, so a
    // folder under the final name always holds its complete marker; a .new left by an interrupted
    // run is wiped first.
    const QString fresh = dir + ".new";
    QDir(fresh).removeRecursively();
    QProcess gen;
    gen.start(generatorProgram(), {"--out", fresh, "--days", QString::number(kSampleDays), "--seed", "7"});
    // Generation gets two minutes; a time-out, a crash or a non-zero exit throws with the
    // generator's standard error.
    if (!gen.waitForFinished(120000) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0)
        throw std::runtime_error("sample generation failed: " + text(QString::fromLocal8Bit(gen.readAllStandardError())));
    QFile done(fresh + "/complete");
    if (!done.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot mark the sample complete");
    done.close();
    if (!QDir().rename(fresh, dir))
        throw std::runtime_error("cannot move the sample data into place");
    // Samples of earlier days or generators, once nobody can still be
    // starting a server on them.
    for (const QFileInfo& old : QDir(base).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (old.fileName() != stamp && old.lastModified().secsTo(QDateTime::currentDateTime()) > 3600)
            QDir(old.filePath()).removeRecursively();
    return dir;
}

QString SampleServer::largeSampleDir()
{
    const QString dir = binaryDir() + "/sample-data-large";
    // The large sample counts as present once ST_Data.sqlite exists; unlike the small one it is
    // generated without a lock and with no time limit.
    if (!QFileInfo::exists(dir + "/ST_Data.sqlite")) {
        std::printf("generating the large sample into %s ...\n", qPrintable(dir));
        std::fflush(stdout);
        QProcess gen;
        gen.start(generatorProgram(), {"--out", dir, "--large", "--seed", "7"});
        if (!gen.waitForFinished(-1) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0)
            throw std::runtime_error("sample generation failed: "
                                     + text(QString::fromLocal8Bit(gen.readAllStandardError())));
    }
    return dir;
}

SampleServer::SampleServer() : SampleServer(sampleDataDir()) {}

SampleServer::SampleServer(const QString& dataDir, const QString& user, const QString& password)
    : dataDir_(dataDir), user_(user), password_(password)
{
    start();
}

SampleServer::SampleServer(const QString& dataDir, const QStringList& serverArguments)
    : dataDir_(dataDir), user_("User"), password_("7391"), arguments_(serverArguments)
{
    start();
}

SampleServer::~SampleServer()
{
    stop();
}

void SampleServer::start()
{
    QString lastError;
    for (int attempt = 0; attempt < 8; ++attempt) {
        address_ = nextAddress();
        process_ = std::make_unique<QProcess>();
        // A test that dies (a failed check under the sanitizers, a kill)
        // takes its server with it rather than leaving it listening.
        process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // --port is 0 unless VELMORA_SAMPLE_PORT is set, letting the system choose; the extra
        // server arguments come last.
        process_->start(serverProgram(), QStringList{"--data", dataDir_, "--address", address_, "--port", requestedPort(),
                                                     "--user", user_, "--password", password_}
                                             + arguments_);
        if (!process_->waitForStarted(10000))
            throw std::runtime_error("cannot start " + text(serverProgram()));
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        while (timer.elapsed() < 15000) {
            // Lines are gathered for up to 15 seconds in 200 ms waits; a read can end mid-line, so
            // the ready check also waits for the newline.
            if (process_->canReadLine() || process_->waitForReadyRead(200)) {
                out += process_->readLine();
                if (out.contains("ready on") && out.endsWith('\n')) {
                    port_ = readyPort(out);
                    if (port_ > 0)
                        return;
                    break;
                }
            }
            if (process_->state() == QProcess::NotRunning)
                break;
        }
        // A failed attempt gets a second to exit so its standard error can be read. Only a "cannot
        // listen" message, an address clash, leads to another try with a new address. Any other
        // failure, or an eighth clash, throws with that message.
        process_->waitForFinished(1000);
        lastError = QString::fromLocal8Bit(process_->readAllStandardError());
        process_.reset();
        if (!lastError.contains("cannot listen"))
            break;  // not an address clash: trying again will not help
    }
    throw std::runtime_error("the sample server did not start: " + text(lastError));
}

qint64 SampleServer::processId() const
{
    return process_ ? process_->processId() : 0;
}

int SampleServer::stop(int timeoutMs)
{
    // Also -1 once stop() has already run, so the destructor's call after an explicit stop ends
    // here.
    if (!process_)
        return -1;
    int code = -1;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();  // SIGTERM
        // A server still up after the time-out is killed and reported as -1; a process that had
        // already ended goes straight to its exit status, where a crash leaves -1.
        if (!process_->waitForFinished(timeoutMs)) {
            process_->kill();
            process_->waitForFinished(2000);
            process_.reset();
            return -1;
        }
    }
    if (process_->exitStatus() == QProcess::NormalExit)
        code = process_->exitCode();
    process_.reset();
    return code;
}

QString SampleServer::odbcConnectionString(const QString& database, const QString& tdsVersion) const
{
    return connectionString(user_, password_, database, tdsVersion);
}

QString SampleServer::odbcConnectionString(const QString& user, const QString& password, const QString& database) const
{
    return connectionString(user, password, database, "7.4");
}

QString SampleServer::connectionString(const QString& user, const QString& password, const QString& database,
                                       const QString& tdsVersion) const
{
    // The multi-argument arg fills %3, %4 and %5 in one pass with user, password and TDS version.
    QString s = QString("Driver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so;Server=%1;Port=%2;UID=%3;PWD=%4;"
                        "TDS_Version=%5;ClientCharset=UTF-8")
                    .arg(address_)
                    .arg(port())
                    .arg(user, password, tdsVersion);
    if (!database.isEmpty())
        s += ";Database=" + database;
    return s;
}

SampleData::SampleData() : dir_(std::make_unique<QTemporaryDir>())
{
    if (!dir_->isValid())
        throw std::runtime_error("cannot make a temporary folder");
    const QString from = SampleServer::sampleDataDir();
    for (const QString name : {"Sensor_ID", "ST_Data", "ST_DataRaw"}) {
        // Each of the three sample files is copied, then made writable by its owner so exec can
        // change it.
        if (!QFile::copy(from + "/" + name + ".sqlite", path(name)))
            throw std::runtime_error("cannot copy " + text(name));
        QFile::setPermissions(path(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

SampleData::~SampleData() = default;

QString SampleData::dir() const
{
    return dir_->path();
}

QString SampleData::path(const QString& database) const
{
    return dir() + "/" + database + ".sqlite";
}

HostPort splitServerText(const QString& serverText)
{
    HostPort out;
    out.host = serverText.section(QLatin1Char(','), 0, 0).trimmed();
    bool ok = false;
    const int port = serverText.section(QLatin1Char(','), 1, 1).trimmed().toInt(&ok);
    if (ok && port > 0 && port < 65536)
        out.port = port;
    return out;
}

void execSqlite(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) {
        // sqlite3_open can fail and still leave a handle, so the handle is closed either way;
        // sqlite3_close accepts the null handle left when allocation itself failed.
        const std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error(file.toStdString() + ": " + msg);
    }
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // The error text is copied before sqlite3_free releases it, and the handle is closed before
    // any throw.
    const std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(msg + " in: " + text(sql));
}

void SampleData::exec(const QString& database, const QString& sql)
{
    execSqlite(path(database), sql);
}

void SampleData::remove(const QString& database)
{
    QFile::remove(path(database));
}

} // namespace velmora::test
