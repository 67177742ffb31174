// bench_sampleserver_load [--data DIR] [--clients 200] [--seconds 60] [--stalled 64]
//                         [--watch-seconds 20]
//
// The sample server under load, run by hand (not part of the test suite):
//
//  1. Load: --clients logged-in connections of the client's own data layer,
//     one thread each, run the client's kind of statements (lists of areas,
//     sensor types and sensors; reading windows of the three areas from both
//     reading databases; the status board's newest row) for --seconds. Every
//     result is held against what SQLite answers on the same file; the same
//     mix straight from SQLite, in one thread, is the reference time.
//  2. Stall: a watchdog runs the status board's small query on an open
//     connection and on a new connection each time, first alone, then while
//     --stalled connections sit on "select * from Area_A" without reading.
//
// DIR defaults to the five-year sample in <build>/sample-data-large (made on
// first use). The server is started on a loopback address and a free port of
// its own.

#include "platform/core/Error.h"
#include "platform/core/Stamp.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "site/Site.h"
#include "support/SampleServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using velmora::data::Connection;
using velmora::data::FieldType;
using velmora::data::ParamType;
using velmora::data::Query;
using velmora::test::SampleServer;

namespace {

// Read from the command line in pairs by main. `stalled` is also added to the server's connection
// limit. `watchSeconds` is the length of each of the four watchdog runs.
struct Options {
    QString data;  // empty: the five-year sample
    int clients = 200;
    int seconds = 60;
    // Number of StalledClient connections opened in the second phase. With the defaults, 200 + 64
    // + 16 = 280 is passed as the server's --max-connections.
    int stalled = 64;
    int watchSeconds = 20;
};

// One statement of the mix with its parameter values, and SQLite's answer.
struct Case {
    // Names both the "<database>.sqlite" file read by sqliteDigest and the default database that
    // runCase switches the connection to.
    QString database;
    QString sql;          // named parameters :F and :T, or none
    // An invalid `from` is what tells runCase to set no parameters at all.
    QDateTime from, to;   // the window, when the statement has one
    quint64 expected = 0; // digest of SQLite's rows
    // Row count from SQLite; a result counts as equal only when both this and the digest match.
    int rows = 0;
};

// FNV-1a over the canonical form of every cell.
class Digest {
public:
    // Each byte is XORed in and then multiplied by the 64-bit FNV prime, so the digest depends on
    // byte order and on the order of cells.
    void add(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i)
            h_ = (h_ ^ p[i]) * 1099511628211ull;
    }
    // A type byte before every value, so an integer and a stamp with the same bits give different
    // digests.
    void tag(char t) { add(&t, 1); }
    // Raw in-memory bytes of the value. Both sides are digested in this process, so byte order
    // cancels out.
    void integer(qint64 v) { tag('i'); add(&v, sizeof v); }
    void real(double v) { tag('f'); add(&v, sizeof v); }
    void stamp(qint64 v) { tag('d'); add(&v, sizeof v); }
    // The trailing zero byte ends each text, so the cells "ab","c" digest differently from
    // "a","bc".
    void text(const QByteArray& utf8) { tag('t'); add(utf8.constData(), std::size_t(utf8.size())); tag(0); }
    void null() { tag('n'); }
    quint64 value() const { return h_; }

private:
    // FNV-1a 64-bit offset basis.
    quint64 h_ = 1469598103934665603ull;
};

// Walks rows in the result's `order` and columns left to right, which is the same order
// sqliteDigest steps through SQLite's rows and columns.
quint64 digestOf(const velmora::data::ResultSet& r)
{
    Digest d;
    for (int row = 0; row < r.rowCount(); ++row) {
        // `order` maps a row's position to its storage index; every column vector is read at that
        // index.
        const std::size_t at = r.order[std::size_t(row)];
        for (const auto& c : r.columns) {
            // Nulls are checked before the type, since a null cell still has a slot in the typed
            // vector.
            if (c.isNull(at)) {
                d.null();
                continue;
            }
            switch (c.type) {
            case FieldType::Integer: d.integer(c.integers[at]); break;
            case FieldType::Float: d.real(c.floats[at]); break;
            case FieldType::DateTime: d.stamp(c.stamps[at]); break;
            case FieldType::Text: d.text(c.texts[at].toUtf8()); break;
            }
        }
    }
    return d.value();
}

// Fixed-width text, so a lexical comparison in SQLite orders these strings by time. makeMix parses
// the same form back.
QString sqliteText(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The statement in SQLite's own words: "?" for the parameters, LIMIT for TOP.
QByteArray sqliteSql(const Case& k)
{
    // Example: "SELECT TOP 1 * FROM Area_A ORDER BY 날짜 DESC" becomes "SELECT * FROM Area_A ORDER
    // BY 날짜 DESC LIMIT 1", and ":F"/":T" become SQLite's numbered "?1"/"?2".
    QString s = k.sql;
    s.replace(QStringLiteral(":F"), QStringLiteral("?1")).replace(QStringLiteral(":T"), QStringLiteral("?2"));
    // Only the exact text "TOP 1 " is rewritten; the mix uses no other TOP form.
    if (s.contains(QStringLiteral("TOP 1 "))) {
        s.remove(QStringLiteral("TOP 1 "));
        s += QStringLiteral(" LIMIT 1");
    }
    return s.toUtf8();
}

// SQLite's rows, digested as the data layer's column types would hold them.
bool sqliteDigest(const QString& dir, Case& k, QString& error)
{
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(dir + "/" + k.database + ".sqlite");
    // A failed open can still hand back a handle, so the message is read from it and it is then
    // closed.
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* st = nullptr;
    // -1 makes SQLite read the statement up to its terminating zero.
    if (sqlite3_prepare_v2(db, sqliteSql(k).constData(), -1, &st, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    // For a case without a window these are empty strings, but such statements have no parameters,
    // so they are never bound.
    const QByteArray from = sqliteText(k.from).toUtf8();
    const QByteArray to = sqliteText(k.to).toUtf8();
    // The window statements have two parameters and the fixed ones none. SQLITE_TRANSIENT makes
    // SQLite copy the text.
    if (sqlite3_bind_parameter_count(st) >= 1)
        sqlite3_bind_text(st, 1, from.constData(), -1, SQLITE_TRANSIENT);
    if (sqlite3_bind_parameter_count(st) >= 2)
        sqlite3_bind_text(st, 2, to.constData(), -1, SQLITE_TRANSIENT);
    Digest d;
    int rows = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(st, i) == SQLITE_NULL) {
                d.null();
                continue;
            }
            // The declared type comes from the table schema and is null for an expression. The
            // branches below map it onto the data layer's four field types.
            const char* declared = sqlite3_column_decltype(st, i);
            const QByteArray decl = QByteArray(declared ? declared : "").toUpper();
            if (!declared) {
                d.integer(sqlite3_column_int64(st, i));  // count(*): the only expression of the mix
            } else if (decl.contains("INT")) {
                d.integer(sqlite3_column_int64(st, i));
            } else if (decl.contains("FLOA") || decl.contains("REAL") || decl.contains("DOUB")) {
                d.real(sqlite3_column_double(st, i));
            } else if (decl.contains("DATE") || decl.contains("TIME")) {
                const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                if (!dt.isValid())
                    dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                d.stamp(velmora::stampFromDateTime(dt));
            } else {
                // The explicit byte length keeps the whole text, including any zero bytes.
                d.text(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
            }
        }
    }
    // The statement is finalized before the connection is closed.
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Writes the answer back into the case, which is why the mix is taken by non-const reference
    // in main.
    k.expected = d.value();
    k.rows = rows;
    return true;
}

// The mix: fixed lists and random reading windows over the whole period.
std::vector<Case> makeMix(const QString& dir)
{
    // The first and last 날짜 of ST_Data's Area_A bound every random window.
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dir + "/ST_Data.sqlite").constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select min(날짜), max(날짜) from Area_A", -1, &st, nullptr);
    sqlite3_step(st);
    const QDateTime first = QDateTime::fromString(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDateTime last = QDateTime::fromString(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    sqlite3_finalize(st);
    sqlite3_close(db);

    // These cases leave from/to invalid, so runCase binds nothing for them.
    std::vector<Case> mix = {
        {"Sensor_ID", "select * from Area", {}, {}},
        {"Sensor_ID", "Select * from Sensor_Type where Count <> 0 order by ID;", {}, {}},
        {"Sensor_ID", "Select * from Sensor_Info order by 센서코드;", {}, {}},
        {"ST_Data", "SELECT TOP 1 * FROM Area_A ORDER BY 날짜 DESC", {}, {}},
        {"ST_DataRaw", "SELECT TOP 1 * FROM Area_C ORDER BY 날짜 DESC", {}, {}},
    };
    // The fixed seed gives the same mix on every run.
    QRandomGenerator random(7);
    const qint64 span = first.secsTo(last);
    const struct {
        const char* database;
        const char* sql;
        int days;
    } windows[] = {
        {"ST_Data", "Select * from Area_C where 날짜 >= :F AND 날짜 <= :T;", 2},
        {"ST_Data", "Select 날짜, A2011011, A2011012, A2011021, A2011022 From Area_A where 날짜 >= :F AND 날짜 < :T order by 날짜;", 7},
        {"ST_DataRaw", "Select * from Area_B where 날짜 >= :F AND 날짜 <= :T ORDER BY 날짜;", 1},
        {"ST_Data", "select count(*) from Area_B where 날짜 >= :F AND 날짜 < :T", 30},
    };
    // 4 statements × 25 windows = 100 cases, plus the 5 fixed ones, for 105 in all.
    for (const auto& w : windows) {
        for (int i = 0; i < 25; ++i) {
            // The offset is rounded down to a multiple of 600 s, which is the sample's 10-minute
            // step. Example: a draw of 1234 s gives first + 1200 s. The end is from plus the
            // statement's days, and it may run past the last row.
            const QDateTime from = first.addSecs(qint64(random.bounded(quint64(span))) / 600 * 600);
            mix.push_back({QString::fromUtf8(w.database), QString::fromUtf8(w.sql), from, from.addDays(w.days)});
        }
    }
    return mix;
}

// Reuses one Query per thread. The default database is switched only when the case needs a
// different one, and the previous result is closed before the new SQL is set.
void runCase(Query& q, Connection& c, const Case& k)
{
    if (c.defaultDatabase() != k.database)
        c.setDefaultDatabase(k.database);
    q.close();
    q.setSql(k.sql);
    if (k.from.isValid()) {
        // A parameter named F, in any case, gets the window start; every other name gets the end.
        // Exceptions from open reach the caller's catch.
        for (const QString& name : q.parameterNames())
            q.setParam(name, ParamType::DateTime, name.compare(QStringLiteral("F"), Qt::CaseInsensitive) == 0 ? k.from : k.to);
    }
    q.open();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// `ms` holds one time per attempt, failed ones included; `firstFailure` keeps only the first
// message.
struct Latencies {
    std::vector<double> ms;
    int failures = 0;
    QString firstFailure;
    void print(const char* what) const
    {
        // Max prints 0 for no samples, and the first failure is cut to 100 characters.
        std::printf("  %-38s %6zu queries  p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms  failed %d%s%s\n", what, ms.size(),
                    percentile(ms, 0.5), percentile(ms, 0.99), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()),
                    failures, firstFailure.isEmpty() ? "" : "  first: ", qPrintable(firstFailure.left(100)));
    }
};

// The status board's small query, every 20 ms for `seconds`, on one open
// connection or on a new connection each time.
Latencies watch(const QString& connectionString, int seconds, bool reconnect)
{
    // Each attempt is timed from before any reconnect, so in reconnect mode the login cost is part
    // of the latency. The 20 ms pause is outside the timing.
    Latencies l;
    std::unique_ptr<Connection> c;
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < seconds * 1000LL) {
        QElapsedTimer t;
        t.start();
        try {
            // After a failure the connection was reset, so even the open-connection mode logs in
            // again on the next attempt.
            if (!c || reconnect) {
                c = std::make_unique<Connection>();
                c->setConnectionString(connectionString);
                c->setLoginTimeout(10);
                c->open();
                c->setDefaultDatabase(QStringLiteral("ST_Data"));
            }
            Query q;
            q.setConnection(c.get());
            q.setSql(QStringLiteral("SELECT TOP 1 * FROM Area_B ORDER BY 날짜 DESC"));
            q.open();
            // The query counts as failed unless exactly one row came back.
            if (q.recordCount() != 1)
                throw velmora::Error("no newest row");
        } catch (const std::exception& e) {
            ++l.failures;
            if (l.firstFailure.isEmpty())
                l.firstFailure = QString::fromUtf8(e.what());
            c.reset();
        }
        // Pushed after the try, so failed attempts are timed too.
        l.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return l;
}

// A client that sends "select * from Area_A" and then reads nothing: only the
// first packet of the result is taken (by the driver, as the statement
// starts); the rest stays on the way.
class StalledClient {
public:
    // Connects with the server's ODBC string for ST_Data and executes the statement without
    // fetching. ok_ stays false if either step fails, and st_ stays null if the connect failed.
    StalledClient(SQLHENV env, const SampleServer& server)
    {
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc_);
        const QByteArray cs = server.odbcConnectionString(QStringLiteral("ST_Data")).toUtf8();
        // The completed connection string is not used. A truncated one still counts as success,
        // since SQL_SUCCEEDED accepts SQL_SUCCESS_WITH_INFO.
        SQLCHAR out[16];
        SQLSMALLINT outLen = 0;
        ok_ = SQL_SUCCEEDED(SQLDriverConnectA(dbc_, nullptr, (SQLCHAR*)cs.constData(), SQL_NTS, out, sizeof out,
                                              &outLen, SQL_DRIVER_NOPROMPT));
        if (!ok_)
            return;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st_);
        ok_ = SQL_SUCCEEDED(SQLExecDirectA(st_, (SQLCHAR*)"select * from Area_A", SQL_NTS));
    }
    // Runs for failed clients too: it disconnects and frees the connection handle whether or not a
    // statement was made.
    ~StalledClient()
    {
        // Closing the socket ends the server's side too; no cancel, no reading.
        if (st_)
            SQLFreeHandle(SQL_HANDLE_STMT, st_);
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    }
    bool ok() const { return ok_; }

private:
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    SQLHSTMT st_ = SQL_NULL_HSTMT;
    bool ok_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    // Options are read in name/value pairs. Unknown names are skipped, and a lone last argument is
    // ignored. toInt gives 0 for non-numeric text.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& a = args[i];
        const QString& v = args[i + 1];
        if (a == "--data")
            o.data = v;
        else if (a == "--clients")
            o.clients = v.toInt();
        else if (a == "--seconds")
            o.seconds = v.toInt();
        else if (a == "--stalled")
            o.stalled = v.toInt();
        else if (a == "--watch-seconds")
            o.watchSeconds = v.toInt();
    }
    if (o.data.isEmpty())
        o.data = SampleServer::largeSampleDir();

    // The reference: SQLite's answers, and its time for the mix in one thread.
    std::vector<Case> mix = makeMix(o.data);
    // The timing covers opening, preparing, stepping and digesting every case one after another.
    // Divided by the mix size, it is the mean per statement.
    QElapsedTimer sqliteTime;
    sqliteTime.start();
    for (auto& k : mix) {
        QString error;
        // Any SQLite failure ends the run before the server is started.
        if (!sqliteDigest(o.data, k, error)) {
            std::fprintf(stderr, "sqlite3: %s: %s\n", qPrintable(k.sql), qPrintable(error));
            return 1;
        }
    }
    const double sqliteMsPerQuery = double(sqliteTime.nsecsElapsed()) / 1e6 / double(mix.size());

    SampleServer server(o.data, {"--max-connections", QString::number(o.clients + o.stalled + 16)});
    // Built from the server's own user, password and address, so the client's data layer logs in
    // as it would at a real site.
    const QString cs = velmora::serverConnectionString(server.password(), server.user(), server.serverText());

    // 1. Load.
    std::printf("load: %d logged-in connections for %d s on %s (%zu statements in the mix)\n", o.clients, o.seconds,
                qPrintable(o.data), mix.size());
    // These counters and flags are shared by all load threads. `mutex` guards only `latencies` and
    // `firstProblems`.
    std::atomic<long> done{0}, equal{0}, different{0}, failed{0}, connected{0};
    std::atomic<bool> go{false}, stop{false};
    std::mutex mutex;
    std::vector<double> latencies;
    QStringList firstProblems;
    std::vector<std::thread> threads;
    for (int t = 0; t < o.clients; ++t) {
        // Everything is captured by reference except t, so each thread gets its own index for its
        // seed.
        threads.emplace_back([&, t] {
            std::vector<double> mine;
            Connection c;
            // A failed login counts in `failed` and ends the thread before it waits for `go`; the
            // main loop counts such threads as settled.
            try {
                c.setConnectionString(cs);
                c.setLoginTimeout(30);
                c.open();
                c.setDefaultDatabase(QStringLiteral("ST_Data"));
                ++connected;
            } catch (const std::exception& e) {
                ++failed;
                // Connect messages are added without the five-entry cap applied to later problems.
                std::lock_guard lock(mutex);
                firstProblems << QStringLiteral("connect: ") + QString::fromUtf8(e.what());
                return;
            }
            Query q;
            q.setConnection(&c);
            // Seeded with t+1, so each thread draws its own repeatable sequence of cases.
            QRandomGenerator random(quint32(t + 1));
            // Holds every thread until all logins have settled, so the load phase starts together.
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            while (!stop) {
                const Case& k = mix[random.bounded(quint32(mix.size()))];
                QElapsedTimer timer;
                timer.start();
                try {
                    // Only the round trip is timed; digesting the result is left out of the
                    // latency.
                    runCase(q, c, k);
                    mine.push_back(double(timer.nsecsElapsed()) / 1e6);
                    const auto& result = q.result();
                    if (digestOf(result) == k.expected && result.rowCount() == k.rows) {
                        ++equal;
                    } else {
                        ++different;
                        std::lock_guard lock(mutex);
                        if (firstProblems.size() < 5)
                            firstProblems << QStringLiteral("different: %1 (%2 rows, SQLite %3)")
                                                 .arg(k.sql)
                                                 .arg(result.rowCount())
                                                 .arg(k.rows);
                    }
                } catch (const std::exception& e) {
                    ++failed;
                    std::lock_guard lock(mutex);
                    if (firstProblems.size() < 5)
                        firstProblems << QString::fromUtf8(e.what());
                }
                // Counts every attempt, whether equal, different or failed.
                ++done;
            }
            // Each thread merges its times once at the end, so the lock is not taken per
            // statement.
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    QElapsedTimer wait;
    wait.start();
    // Waits until every thread has connected or failed, for at most 60 s. After that the load
    // starts with whoever is in.
    while (connected + failed < o.clients && wait.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::printf("  %ld connections logged in (%.1f s)\n", long(connected), double(wait.elapsed()) / 1000);
    QElapsedTimer loadTime;
    loadTime.start();
    go = true;
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    // Threads finish the statement they are on before seeing `stop`, so the measured seconds run
    // slightly past o.seconds once join returns.
    stop = true;
    for (auto& t : threads)
        t.join();
    const double seconds = double(loadTime.elapsed()) / 1000;
    std::printf("  %ld statements in %.1f s (%.0f/s): %ld equal to SQLite's rows, %ld different, %ld failed\n",
                long(done), seconds, double(done) / seconds, long(equal), long(different), long(failed));
    std::printf("  through the server: p50 %.2f ms, p99 %.2f ms, max %.2f ms per statement (%d at a time)\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99),
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()), o.clients);
    // The SQLite mean includes digesting, so it is a reference only, not a like-for-like time.
    std::printf("  sqlite3 on the same file, one at a time: %.2f ms per statement (mean of the mix)\n", sqliteMsPerQuery);
    for (const QString& p : firstProblems)
        std::printf("  problem: %s\n", qPrintable(p.left(200)));

    // 2. Stall.
    std::printf("stall: the watchdog's small query, %d s each, alone and beside %d clients that stopped reading\n",
                o.watchSeconds, o.stalled);
    // The watchdog is run alone, first on a kept connection and then reconnecting each time,
    // before any stalled client exists.
    watch(cs, o.watchSeconds, false).print("alone, open connection");
    watch(cs, o.watchSeconds, true).print("alone, new connection each time");
    // One ODBC 3 environment is shared by all stalled clients. It is freed only after they are
    // destroyed.
    SQLHENV env = SQL_NULL_HENV;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    std::vector<std::unique_ptr<StalledClient>> stalled;
    int stalling = 0;
    for (int i = 0; i < o.stalled; ++i) {
        stalled.push_back(std::make_unique<StalledClient>(env, server));
        // Counts only the clients whose connect and execute both succeeded.
        stalling += stalled.back()->ok() ? 1 : 0;
    }
    // Gives the stalled statements a second before the watchdog starts.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("  %d clients sit on select * from Area_A without reading\n", stalling);
    watch(cs, o.watchSeconds, false).print("stalled beside, open connection");
    watch(cs, o.watchSeconds, true).print("stalled beside, new connection each time");
    // Destroying the clients closes their connections, and this must happen before the environment
    // is freed.
    stalled.clear();
    SQLFreeHandle(SQL_HANDLE_ENV, env);

    server.stop(15000);
    // The exit status depends only on the load phase: 0 when no statement differed or failed.
    // Watchdog failures are printed but do not count.
    return different == 0 && failed == 0 ? 0 : 1;
}
