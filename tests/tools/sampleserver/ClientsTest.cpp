// Clients that are not ours - FreeTDS's tsql, unixODBC's isql and Debian's
// python3 with pymssql - against the sample server, each result held
// against SQLite's answer on the same file.

#include "ClientStatements.h"
#include "SqliteReference.h"
#include "support/SampleServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

// Outcome of one tool run. code stays -1 when the tool never started, outran its time limit or did
// not exit normally, so a test can tell these cases from a real exit code.
struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

// Starts the program, writes all of input to its standard input and closes it. It waits up to ten
// seconds for the start and two minutes for the end. Standard output and error are read only after
// exit, decoded as UTF-8.
ToolRun run(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    ToolRun r;
    if (!p.waitForStarted(10000))
        return r;
    p.write(input);
    // Closing stdin is what lets tsql and isql reach the end of their commands and exit; without
    // it the run would end only by the two-minute time-out.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        // A tool still running at the time-out is killed and reaped, and its partial output is
        // dropped, so no process outlives the test.
        p.kill();
        p.waitForFinished();
        return r;
    }
    // An abnormal end such as a crash counts as -1, not whatever exitCode would report.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Tab-separated lines after a header line into rows; `nullText` is how the
// tool prints a null.
std::vector<std::vector<QVariant>> tabRows(const QString& out, const QString& nullText, QStringList* header)
{
    std::vector<std::vector<QVariant>> rows;
    QStringList lines = out.split('\n');
    // Statements without a result (USE) leave blank lines before it.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    if (lines.isEmpty())
        return rows;
    // The first non-blank line becomes the column names even when header is null. Every later line
    // is a row, so an inner blank line becomes a one-cell row.
    const QStringList names = lines.takeFirst().split('\t');
    if (header)
        *header = names;
    // Matches tsql's 12-hour form: a three-letter month, a day, a four-digit year, then
    // hour:minute with AM or PM and no seconds.
    static const QRegularExpression tsqlDate(R"(^([A-Z][a-z]{2}) +(\d{1,2}) (\d{4}) +(\d{1,2}):(\d{2})(AM|PM)$)");
    for (const QString& line : lines) {
        std::vector<QVariant> row;
        for (const QString& cell : line.split('\t')) {
            // The null text is checked first. With isql's empty null text, every empty cell
            // therefore reads as null.
            if (cell == nullText) {
                row.emplace_back();
                continue;
            }
            // tsql shows date-times as "Nov 18 2026 01:10AM"; the readings lie
            // on whole minutes, so this is exact enough to compare.
            const auto m = tsqlDate.match(cell);
            if (m.hasMatch()) {
                // indexOf counts from 0 for Jan, so adding 1 gives months 1 to 12. A capitalised
                // name missing from the list would give 0.
                const int month = QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                                              "Nov", "Dec"}.indexOf(m.captured(1)) + 1;
                // Converts to a 24-hour clock: 12AM gives 0, 12PM gives 12 and 01PM gives 13.
                int hour = m.captured(4).toInt() % 12 + (m.captured(6) == "PM" ? 12 : 0);
                // Rebuilds the text as zero-padded year-month-day hour:minute:00. For example,
                // month 3, day 5, 01PM and minute 07 give -03-05 13:07:00, with seconds always 00.
                row.emplace_back(QString("%1-%2-%3 %4:%5:00")
                                     .arg(m.captured(3))
                                     .arg(month, 2, 10, QChar('0'))
                                     .arg(m.captured(2).toInt(), 2, 10, QChar('0'))
                                     .arg(hour, 2, 10, QChar('0'))
                                     .arg(m.captured(5)));
                continue;
            }
            // Every other cell is kept as its printed text.
            row.emplace_back(cell);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Tests share one sample server and build each tool's connection flags from its address and port.
class OtherClients : public SharedSampleServer {
protected:

    // An empty db leaves out -D, so the login names no database. The password can be overridden so
    // a test can try a refused login.
    QStringList tsqlArgs(const QString& db, const QString& password = "7391") const
    {
        QStringList a{"-H", server->address(), "-p", QString::number(server->port()), "-U", "User", "-P", password, "-o", "fq"};
        if (!db.isEmpty())
            a << "-D" << db;
        return a;
    }
    // isql prints the server's messages only when verbose, and then among
    // the rows.
    QStringList isqlArgs(const QString& db, bool verbose = false) const
    {
        // -k passes a full connection string. -x0x09 makes tab the separator and -c prints column
        // names first, which is the layout tabRows reads.
        QStringList a{"-k", server->odbcConnectionString(db), "-b", "-x0x09", "-c"};
        if (verbose)
            a << "-v";
        return a;
    }
};

} // namespace

TEST_F(OtherClients, TsqlGetsSqlitesRows)
{
    // Without a database named, sp_helpdb must list the databases the server holds, including
    // these two.
    const ToolRun list = run("tsql", tsqlArgs(""), "EXEC sp_helpdb;\ngo\n");
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains("ST_DataRaw") && list.out.contains("Sensor_ID"));

    for (const auto& s : clientStatements(*server)) {
        SCOPED_TRACE(s.sql.left(120).toStdString());
        // Each statement gets its own tsql process. It switches with USE, then sends the statement
        // with its parameters written in by withLiterals, each batch ended by go.
        const ToolRun r = run("tsql", tsqlArgs(""), ("USE " + s.db + "\ngo\n" + withLiterals(s) + "\ngo\n").toUtf8());
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QStringList params;
        for (const auto& p : s.params)
            params << sqliteText(p);
        // With a time of day of whole minutes only, tsql's format is exact.
        auto want = sqliteRows(sampleFile(*server, s.db), s.sql, params);
        // Any 19-character value with '-' at index 4 is taken as a full date-time, and its seconds
        // are set to 00 to match the form tabRows rebuilds.
        for (auto& row : want)
            for (auto& cell : row)
                if (cell.toString().size() == 19 && cell.toString()[4] == '-')
                    cell = cell.toString().left(17) + "00";
        QString why;
        // tsql prints NULL for a null, and the column names are not needed here.
        EXPECT_TRUE(sameRows(tabRows(r.out, "NULL", nullptr), want, &why)) << why.toStdString();
    }
}

TEST_F(OtherClients, TsqlSeesRefusalsAndMissingTables)
{
    // The same user with a different password must fail with a nonzero exit and the login-failed
    // message with its number.
    const ToolRun refused = run("tsql", tsqlArgs("", "7390"), "select 1\ngo\n");
    EXPECT_NE(refused.code, 0);
    EXPECT_TRUE((refused.out + refused.err).contains("Login failed for user 'User'")) << refused.err.toStdString();
    EXPECT_TRUE((refused.out + refused.err).contains("18456"));

    // One process runs a good count and then a query on a missing table. The count must still
    // appear as a whole line, and the failure must show as message 208.
    const ToolRun missing = run("tsql", tsqlArgs(""), "USE ST_DataRaw\ngo\nselect count(*) from Area_C\ngo\nselect * from Area_Q\ngo\n");
    const QString count = sqliteRows(sampleFile(*server, "ST_DataRaw"), "select count(*) from Area_C")[0][0].toString();
    EXPECT_TRUE(missing.out.split('\n').contains(count)) << missing.out.toStdString();
    EXPECT_TRUE((missing.out + missing.err).contains("Msg 208")) << missing.err.toStdString();
    EXPECT_TRUE((missing.out + missing.err).contains("Invalid object name 'Area_Q'."));
}

TEST_F(OtherClients, TsqlGetsEveryResultOfALongBatchWithoutSeparators)
{
    QString batch;
    // Forty SELECTs in one batch with no semicolons or go between them. Each must come back as its
    // own result, in order.
    for (int i = 1; i <= 40; ++i)
        batch += QString("SET NOCOUNT ON SELECT %1 AS n ").arg(i);
    // Adds -o q to the default flags. The values are then all output lines except blanks and the
    // column name n.
    const ToolRun r = run("tsql", tsqlArgs("") << "-o" << "q", (batch + "\ngo\n").toUtf8());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList values;
    for (const QString& line : r.out.split('\n'))
        if (!line.isEmpty() && line != "n")
            values << line;
    QStringList expected;
    for (int i = 1; i <= 40; ++i)
        expected << QString::number(i);
    EXPECT_EQ(values, expected) << r.out.toStdString() << r.err.toStdString();
}

TEST_F(OtherClients, IsqlGetsSqlitesRows)
{
    for (const auto& s : clientStatements(*server)) {
        SCOPED_TRACE(s.sql.left(120).toStdString());
        // USE and the statement go on separate lines with no go separator.
        const ToolRun r = run("isql", isqlArgs(""), ("USE " + s.db + "\n" + withLiterals(s) + "\n").toUtf8());
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QStringList header;
        // isql prints a null as an empty field, so empty cells are read as nulls here.
        const auto got = tabRows(r.out, "", &header);
        QStringList params;
        for (const auto& p : s.params)
            params << sqliteText(p);
        QString why;
        EXPECT_TRUE(sameRows(got, sqliteRows(sampleFile(*server, s.db), s.sql, params), &why)) << why.toStdString();
    }
    // Verbose mode is needed for the server's messages to appear. The database list shows up as
    // tab-separated rows.
    const ToolRun missing = run("isql", isqlArgs("ST_Data", true), "EXEC sp_helpdb;\nUSE ST_DataRaw\nselect * from Area_Q\n");
    EXPECT_TRUE(missing.out.contains("ST_DataRaw\t")) << missing.out.toStdString();
    EXPECT_TRUE((missing.out + missing.err).contains("Invalid object name 'Area_Q'.")) << missing.out.toStdString();
    // A connection string with the wrong password must make isql fail and show the login-failed
    // message.
    const ToolRun refused = run("isql", {"-k", server->odbcConnectionString("User", "0000", ""), "-b", "-v"}, "select 1\n");
    EXPECT_NE(refused.code, 0);
    EXPECT_TRUE((refused.out + refused.err).contains("Login failed for user 'User'."));
}

TEST_F(OtherClients, PymssqlGetsSqlitesRows)
{
    QJsonArray cases;
    for (const auto& s : clientStatements(*server)) {
        QJsonArray params;
        for (const auto& p : s.params) {
            // Each parameter is tagged with its type so the script can rebuild an int, a date-time
            // (sent in SQLite's text form) or a string.
            if (p.typeId() == QMetaType::Int)
                params.append(QJsonObject{{"t", "int"}, {"v", p.toInt()}});
            else if (p.typeId() == QMetaType::QDateTime)
                params.append(QJsonObject{{"t", "dt"}, {"v", sqliteText(p)}});
            else
                params.append(QJsonObject{{"t", "str"}, {"v", p.toString()}});
        }
        cases.append(QJsonObject{{"db", s.db}, {"sql", s.sql}, {"params", params}});
    }
    // The whole job, with connection details and every case, goes to the script as one JSON
    // document on its standard input.
    const QJsonObject job{{"server", server->address()}, {"port", server->port()}, {"user", server->user()},
                           {"password", server->password()}, {"dataDir", server->dataDir()}, {"cases", cases}};
    const ToolRun r = run("/usr/bin/python3", {QString(VELMORA_SOURCE_DIR) + "/tests/tools/sampleserver/pymssql_compare.py"},
                      QJsonDocument(job).toJson());
    // The script decides the exit code by its own comparisons. It must also report that it checked
    // exactly as many statements as were sent.
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString("checked %1 statements").arg(cases.size()))) << r.out.toStdString();
}
