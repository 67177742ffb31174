/*
 * Builds the statements the client sends, with parameter values set relative to today.
 * withLiterals writes those parameters into the text as T-SQL literals, and sqliteText gives a
 * parameter in SQLite's stored form. Column lists are read from the sample's Sensor_ID file, so
 * clientStatements needs a server whose data folder holds it. SharedSampleServer keeps one server
 * for a whole test suite.
 */
#include "ClientStatements.h"

#include "SqliteReference.h"
#include "support/SampleServer.h"

#include <QStringList>

namespace velmora::test {

QDateTime midnight(int daysAgo)
{
    return QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(0, 0));
}

QString sqliteText(const QVariant& v)
{
    // Date-times become stored text without milliseconds, such as "yyyy-MM-dd 10:00:00"; any other
    // value gives its plain string form.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
    return v.toString();
}

QString sampleFile(const SampleServer& server, const QString& db)
{
    return server.dataDir() + "/" + db + ".sqlite";
}

QString withLiterals(const ClientStatement& s)
{
    QString out;
    std::size_t next = 0;
    for (const QChar c : s.sql) {
        // Each ? takes the next parameter in order; once they run out, any further ? stays as
        // written.
        if (c != '?' || next >= s.params.size()) {
            out += c;
            continue;
        }
        const QVariant& p = s.params[next++];
        // Ints go in bare, date-times quoted with milliseconds, and anything else as an N'' string
        // with quotes doubled, so a'b becomes N'a''b'.
        if (p.typeId() == QMetaType::Int)
            out += p.toString();
        else if (p.typeId() == QMetaType::QDateTime)
            out += "'" + p.toDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz") + "'";
        else
            out += "N'" + p.toString().replace("'", "''") + "'";
    }
    return out;
}

namespace {

// ", code as display name" for every channel whose code starts with the prefix.
QString selectList(const SampleServer& s, const QString& codePrefix)
{
    QString list;
    for (const auto& row : sqliteRows(sampleFile(s, "Sensor_ID"),
                                      "select 센서코드, 센서명 from Sensor_Info where 센서코드 like ? order by 센서코드",
                                      {codePrefix + "%"}))
        list += ", " + row[0].toString() + " as " + row[1].toString();
    return list;
}

} // namespace

std::vector<ClientStatement> clientStatements(const SampleServer& server)
{
    const QString holeList = selectList(server, "A2011");
    const QString strainList = selectList(server, "B03");
    const QString loadList = selectList(server, "B08");
    // 10:00 five days before today, passed as text rather than a QDateTime, so withLiterals writes
    // it as an N'' string.
    const QString baseDate = midnight(5).addSecs(10 * 3600).toString("yyyy-MM-dd HH:mm:ss");
    // The date ranges run between midnights a few days back, inside the sample's 28 days that end
    // at generation time.
    return {
        {"Sensor_ID", "select * from Area", {}},
        {"Sensor_ID", "Select * from Area where 지역=?;", {QString("1단면B")}},
        {"Sensor_ID", "Select * from Position_Name where Name=?;", {QString("Point_A")}},
        {"Sensor_ID", "Select * from Sensor_Type where Type=?;", {QString("하중계")}},
        {"Sensor_ID", "Select * from Sensor_Name where 지역_ID=? AND 센서명=? AND 센서타입_ID=?;",
         {QString("B"), QString("하중_B03"), 8}},
        {"Sensor_ID",
         "select * from Sensor_Type where Count <> 0 AND Type <> '지중경사계' AND  Type <> '내공변위계' AND  Type <> "
         "'도상침하계' order by ID;",
         {}},
        {"Sensor_ID", "Select * from Sensor_Info a, Area b  where a.센서코드 = ? AND b.ID = ?;",
         {QString("B0811013"), QString("B")}},
        {"Sensor_ID", "select 센서코드, 센서명 from Sensor_Info where 센서코드 like 'A2011%' order by 센서코드;", {}},
        {"Sensor_ID", "select * from Area;", {}},
        {"Sensor_ID", "select * from Sensor_Type where Count <> 0 order by ID;", {}},
        {"Sensor_ID", "Select * from Sensor_Type where Type = ?;", {QString("변형률계")}},
        {"Sensor_ID", "Select * from Sensor_Info order by 센서코드;", {}},
        {"Sensor_ID", "Select * from Area where ID=?;", {QString("C")}},
        {"Sensor_ID", "Select * from Sensor_Type where ID=?;", {14}},
        {"Sensor_ID", "Select * from Position_Name where ID=?;", {11}},
        {"ST_Data", "Select * from Area_A ORDER BY 날짜;", {}},
        {"ST_Data", "Select * from Area_B ORDER BY 날짜;", {}},
        {"ST_Data", "Select * from Area_C;", {}},
        {"ST_Data", "Select * from Area_C where 날짜 >= ? AND 날짜 <= ?;", {midnight(6), midnight(2)}},
        {"ST_Data", "Select 날짜 From Area_A order by 날짜;", {}},
        {"ST_Data", "Select 날짜" + holeList + " From Area_A where 날짜>=? order by 날짜;", {baseDate}},
        {"ST_Data", "Select 날짜" + holeList + " From Area_A where 날짜 >= ? AND 날짜 < ? order by 날짜;",
         {midnight(3), midnight(1)}},
        {"ST_Data", "Select 날짜" + loadList + " from Area_B where 날짜 >= ? AND 날짜 <= ? ORDER BY 날짜;",
         {midnight(4), midnight(2)}},
        {"ST_DataRaw", "Select 날짜" + strainList + " from Area_B where 날짜 >= ? AND 날짜 <= ? ORDER BY 날짜;",
         {midnight(4), midnight(2)}},
    };
}

} // namespace velmora::test

namespace velmora::test {

SampleServer* SharedSampleServer::server = nullptr;

void SharedSampleServer::SetUpTestSuite()
{
    // Created once before the suite's first test; every test of the suite reaches this same server
    // through the static pointer.
    server = new SampleServer;
}

void SharedSampleServer::TearDownTestSuite()
{
    // Deleting stops the server through its destructor, and the pointer is cleared so no later
    // suite sees a dangling one.
    delete server;
    server = nullptr;
}

} // namespace velmora::test
