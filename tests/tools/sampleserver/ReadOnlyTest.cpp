// Nothing a client sends changes or creates a file: the databases are served
// read-only, and every kind of write is refused with SQL Server's permission
// errors before it runs.

#include "OdbcClient.h"
#include "SqliteReference.h"
#include "support/SampleServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

// Every file of a folder: its name, size, time of change and contents' hash.
QStringList folderState(const QString& dir)
{
    QStringList state;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        QFile file(f.filePath());
        QByteArray hash;
        if (file.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        state << QString("%1 %2 %3 %4")
                     .arg(f.fileName())
                     .arg(f.size())
                     .arg(f.lastModified().toMSecsSinceEpoch())
                     .arg(QString::fromLatin1(hash));
    }
    return state;
}

} // namespace

TEST(SampleServerReadOnly, WritesOfEveryKindAreRefusedAndNoFileChanges)
{
    SampleData data;  // writable files: only the server keeps them unchanged
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QStringList before = folderState(data.dir());
    SampleServer server(data.dir());

    const QString target = data.path("ST_Data");
    const QString copy = elsewhere.filePath("copy.sqlite");
    struct Case {
        const char* database;  // "" for the login's own database
        QString sql;
        int error;             // SQL Server's error number
    };
    const Case cases[] = {
        // The reproduction: a file attached read-write from the in-memory master.
        {"", "ATTACH DATABASE '" + target + "' AS d; DELETE FROM d.Area_A", 297},
        {"", "VACUUM INTO '" + copy + "'", 297},
        {"ST_Data", "VACUUM INTO '" + copy + "'", 297},
        {"ST_Data", "VACUUM", 297},
        {"ST_Data", "DETACH DATABASE main", 297},
        {"ST_Data", "PRAGMA journal_mode = WAL", 297},
        {"ST_Data", "PRAGMA writable_schema = 1", 297},
        {"ST_Data", "PRAGMA user_version = 7", 297},
        {"ST_Data", "DELETE FROM Area_A", 229},
        {"ST_Data", "INSERT INTO Area_A (날짜) VALUES ('2020-01-01')", 229},
        {"ST_Data", "UPDATE Area_A SET A2011011 = 0", 229},
        {"ST_Data", "CREATE TABLE t (x)", 262},
        {"ST_Data", "CREATE TEMP TABLE t (x)", 262},
        {"ST_Data", "CREATE INDEX i ON Area_A (A2011011)", 262},
        {"ST_Data", "DROP TABLE Area_B", 297},
        {"ST_Data", "DROP INDEX Area_A_날짜", 297},
        {"ST_Data", "ALTER TABLE Area_A ADD COLUMN q", 297},
        {"ST_Data", "REINDEX", 297},
        {"Sensor_ID", "WITH x AS (SELECT 1) DELETE FROM Area", 229},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql.toStdString());
        OdbcClient c;
        ASSERT_FALSE(c.connect(server.odbcConnectionString(k.database)));
        const auto r = c.run(k.sql);
        ASSERT_TRUE(r.error) << "not refused";
        EXPECT_EQ(r.error->native, k.error) << r.error->message.toStdString();
        EXPECT_TRUE(r.error->message.contains("permission")) << r.error->message.toStdString();
    }

    // Reading goes on as before, and describing a table is still allowed.
    OdbcClient reader;
    ASSERT_FALSE(reader.connect(server.odbcConnectionString("ST_Data")));
    const auto count = reader.run("select count(*) from Area_A");
    ASSERT_FALSE(count.error);
    EXPECT_EQ(count.rows.at(0).at(0), sqliteRows(target, "select count(*) from Area_A").at(0).at(0));
    const auto columns = reader.run("PRAGMA table_info(Area_A)");
    ASSERT_FALSE(columns.error) << columns.error->message.toStdString();
    EXPECT_EQ(columns.rows.size(), 71u);

    server.stop();
    EXPECT_EQ(folderState(data.dir()), before);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// Nothing of the server process shows through, nor can be changed: functions
// that would tell an address inside it, load code or read its build are not
// functions of this server; the ordinary ones the client's statements and
// the tools use still work.
TEST(SampleServerReadOnly, FunctionsThatRevealTheProcessAreRefused)
{
    SampleServer server;
    OdbcClient c;
    ASSERT_FALSE(c.connect(server.odbcConnectionString("ST_Data")));
    for (const char* sql : {"select fts3_tokenizer('simple')", "select hex(fts3_tokenizer('porter'))",
                            "select load_extension('/lib/x86_64-linux-gnu/libc.so.6')",
                            "select sqlite_compileoption_get(0)", "select sqlite_offset(날짜) from Area_A"}) {
        SCOPED_TRACE(sql);
        const auto r = c.run(QString::fromUtf8(sql));
        ASSERT_TRUE(r.error) << r.rows.size() << " rows";
        EXPECT_EQ(r.error->native, 195) << r.error->message.toStdString();
        EXPECT_TRUE(r.error->message.contains("is not a recognized built-in function name"))
            << r.error->message.toStdString();
    }
    const auto ordinary = c.run(QString::fromUtf8(
        "select count(*), max(날짜), min(날짜), abs(-2), round(2.5), lower('A'), replace('ab', 'b', 'c'), "
        "coalesce(null, 1), ifnull(null, 2), length('abc'), substr('abc', 2), printf('%d', 7), "
        "strftime('%Y', '2026-01-01'), upper('a') from Area_A where 날짜 like '2%'"));
    EXPECT_FALSE(ordinary.error) << ordinary.error->message.toStdString();
}
