#pragma once
// The sample SQL Server for end-to-end tests: generated sample databases (or
// a folder of the test's own), served by tools/sampleserver on an address of
// this process's own (127.x.y.z) and a free port (the system's choice, or
// VELMORA_SAMPLE_PORT when set), so tests and benchmarks running side by side
// never collide. The client reaches it through the server text
// serverText(), "127.x.y.z,port", typed where a user types the server.
//
// Reaching it through unixODBC and FreeTDS needs no system configuration: the
// connection string names the driver by path, e.g.
//
//   Driver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so;Server=127.3.20.5;
//   Port=40123;UID=User;PWD=7391;TDS_Version=7.4;ClientCharset=UTF-8
//
// (one line; add ";Database=ST_Data" to log in to a database). TDS_Version
// 7.3 works as well; ClientCharset=UTF-8 makes narrow texts UTF-8, and the
// SQLWCHAR functions carry Hangul names and values intact either way.
// odbcConnectionString() builds exactly this.
//
//   velmora::test::SampleServer server;                 // the generated sample
//   velmora::test::SampleData data;                     // a copy to change
//   data.exec("ST_Data", "DELETE FROM Area_B;");
//   data.remove("Sensor_ID");
//   velmora::test::SampleServer custom(data.dir());
//   velmora::test::SampleServer strict(data.dir(), {"--max-connections", "4", "--login-timeout", "1"});

#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace velmora::test {

class SampleServer {
public:
    // Serves the generated sample databases.
    SampleServer();
    // Serves every <name>.sqlite of `dataDir`.
    explicit SampleServer(const QString& dataDir, const QString& user = "User", const QString& password = "7391");
    // Serves `dataDir` with further options of the server's command line
    // (short time limits, a small connection limit).
    SampleServer(const QString& dataDir, const QStringList& serverArguments);
    // Stops the server (SIGTERM) and waits for it.
    ~SampleServer();
    SampleServer(const SampleServer&) = delete;
    SampleServer& operator=(const SampleServer&) = delete;

    QString address() const { return address_; }
    int port() const { return port_; }
    // "address,port": the client's server text that reaches this server.
    QString serverText() const { return address_ + QLatin1Char(',') + QString::number(port_); }
    QString user() const { return user_; }
    QString password() const { return password_; }
    QString dataDir() const { return dataDir_; }
    qint64 processId() const;

    // The FreeTDS ODBC connection string described above.
    QString odbcConnectionString(const QString& database = {}, const QString& tdsVersion = "7.4") const;
    // Same with other credentials, for refusal tests.
    QString odbcConnectionString(const QString& user, const QString& password, const QString& database) const;

    // Stops the server with SIGTERM; returns its exit code, or -1 when it
    // did not end within the time-out or crashed.
    int stop(int timeoutMs = 10000);

    // The generated sample (four weeks, readings every 10 minutes, ending
    // now), made once per build and day under <build>/sample-data-small.
    static QString sampleDataDir();
    // The five-year sample (--large, seed 7) under <build>/sample-data-large,
    // generated on first use: the benchmarks' installation.
    static QString largeSampleDir();
    // Paths of the tools.
    static QString serverProgram();
    static QString generatorProgram();

private:
    void start();
    QString connectionString(const QString& user, const QString& password, const QString& database,
                             const QString& tdsVersion) const;

    QString dataDir_;
    QString user_;
    QString password_;
    QStringList arguments_;
    QString address_;
    int port_ = 0;
    std::unique_ptr<QProcess> process_;
};

// The host and port of a server text "host,port" (port 1544 when none is
// given), for tools that take them apart (tsql, pymssql, raw sockets).
struct HostPort {
    QString host;
    int port = 1544;
};
HostPort splitServerText(const QString& serverText);

// Runs SQL on an SQLite file (created when missing); throws
// std::runtime_error with SQLite's message and the statement on failure.
void execSqlite(const QString& file, const QString& sql);

// A fresh temporary copy of the generated sample databases, to change before
// serving it. Removed with the object.
class SampleData {
public:
    SampleData();
    ~SampleData();

    QString dir() const;
    QString path(const QString& database) const;  // <dir>/<database>.sqlite
    // Runs SQL on a database file (created when missing); throws
    // std::runtime_error with SQLite's message on failure.
    void exec(const QString& database, const QString& sql);
    void remove(const QString& database);

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

} // namespace velmora::test
