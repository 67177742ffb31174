/*
 * Builds the hole installation's SQLite files in a temporary directory. The constructor writes
 * Sensor_ID with each sensor's code and name plus two foreign sensors, ST_Data's Area_A with one
 * row per reading time, and an empty ST_DataRaw table. The static helpers give codes, names, times
 * and readings, so tests can compute the values the database holds. exec changes a database
 * afterwards, and serve then starts the sample server on the directory.
 */
#include "HoleInstallation.h"

#include "support/SampleServer.h"

#include <cmath>
#include <vector>

namespace velmora::test {

namespace {

// Seven times around the start and end days' midnights, then 24 hourly ones, so timeCount is 31.
std::vector<QDateTime> readingTimes()
{
    std::vector<QDateTime> times;
    for (const char* t : {"2026-03-09 23:50:00", "2026-03-10 00:00:00", "2026-03-10 06:00:00", "2026-03-10 12:34:56",
                          "2026-03-11 23:50:00", "2026-03-12 00:00:00", "2026-03-12 00:10:00"})
        times.push_back(QDateTime::fromString(QString::fromLatin1(t), QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    for (int hour = 0; hour < 24; ++hour)
        times.push_back(QDateTime(QDate(2026, 3, 20), QTime(hour, 0)));
    return times;
}

} // namespace

QString HoleInstallation::sensorCode(int sensor)
{
    // Sensors 2j and 2j+1 share pair number j+1 and end in 1 and 2: sensor 11 gives A2011062.
    return QStringLiteral("A2011%1%2").arg(sensor / 2 + 1, 2, 10, QLatin1Char('0')).arg(sensor % 2 + 1);
}

QString HoleInstallation::sensorName(int sensor)
{
    // Names that are no plain SQL alias: a blank, quotes, brackets.
    switch (sensor) {
    case 0: return QStringLiteral("지중 00X");
    case 1: return QStringLiteral("지중'00Y");
    case 2: return QStringLiteral("지중[02]X");
    case 3: return QStringLiteral("지중]02Y\"");
    default: break;
    }
    // Both sensors of a pair use the even index 2j: sensor 9 gives 지중경사08Y.
    return QStringLiteral("지중경사%1%2").arg((sensor / 2) * 2, 2, 10, QLatin1Char('0')).arg(sensor % 2 ? 'Y' : 'X');
}

QDateTime HoleInstallation::time(int t)
{
    // Built once on first use; at() throws for t outside 0 to timeCount()-1.
    static const std::vector<QDateTime> times = readingTimes();
    return times.at(std::size_t(t));
}

int HoleInstallation::timeCount()
{
    return int(readingTimes().size());
}

// For t 1 and sensor 2: 10 + 0.039 + 0.2 - 0.1 = 10.139, then rounded to four decimals.
double HoleInstallation::reading(int t, int sensor)
{
    // Four decimals, as stored; every sensor and time its own value.
    return std::round((10.0 + t * (sensor + 1) * 0.013 + sensor * 0.1 - (sensor % 3) * t * 0.05) * 10000.0) / 10000.0;
}

bool HoleInstallation::isNull(int t, int sensor)
{
    return t == NullTime && (sensor == 11 || sensor == 14);
}

HoleInstallation::HoleInstallation()
{
    QString sensors = QStringLiteral("CREATE TABLE Sensor_Info (센서코드 NVARCHAR(10), 센서명 NVARCHAR(50));\n"
                                     "INSERT INTO Sensor_Info VALUES ('A1401011','균열계 1'),('A2021011','다른 홀 X')");
    for (int s = 0; s < Sensors; ++s)
        sensors += QStringLiteral(",('%1','%2')").arg(sensorCode(s), QString(sensorName(s)).replace('\'', "''"));
    sensors += QStringLiteral(";\n");
    velmora::test::execSqlite(dir_.filePath(QStringLiteral("Sensor_ID.sqlite")), sensors);

    // A1401011 is a column outside the hole, given 1.5 in every row.
    QString data = QStringLiteral("CREATE TABLE Area_A (날짜 DATETIME NOT NULL, A1401011 FLOAT");
    QString columns = QStringLiteral("날짜, A1401011");
    for (int s = 0; s < Sensors; ++s) {
        data += QStringLiteral(", %1 FLOAT").arg(sensorCode(s));
        columns += QStringLiteral(", ") + sensorCode(s);
    }
    data += QStringLiteral(");\n");
    for (int t = 0; t < timeCount(); ++t) {
        QString values = QStringLiteral("'%1', 1.5").arg(time(t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        for (int s = 0; s < Sensors; ++s)
            values += isNull(t, s) ? QStringLiteral(", NULL") : QStringLiteral(", %1").arg(reading(t, s), 0, 'f', 4);
        data += QStringLiteral("INSERT INTO Area_A (%1) VALUES (%2);\n").arg(columns, values);
    }
    velmora::test::execSqlite(dir_.filePath(QStringLiteral("ST_Data.sqlite")), data);
    velmora::test::execSqlite(dir_.filePath(QStringLiteral("ST_DataRaw.sqlite")),
                              QStringLiteral("CREATE TABLE Area_A (날짜 DATETIME);"));
}

HoleInstallation::~HoleInstallation() = default;

void HoleInstallation::exec(const QString& database, const QString& sql) const
{
    velmora::test::execSqlite(dir_.filePath(database + QStringLiteral(".sqlite")), sql);
}

velmora::test::SampleServer& HoleInstallation::serve()
{
    // Each call replaces and destroys any earlier server; server() needs serve() to have run
    // first.
    server_ = std::make_unique<velmora::test::SampleServer>(dir_.path());
    return *server_;
}

} // namespace velmora::test
