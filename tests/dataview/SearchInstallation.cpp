/*
 * Builds the three SQLite databases that the search tests read, inside the installation's
 * temporary folder. The constructor writes a sensor catalogue into Sensor_ID, and writes the same
 * area tables into ST_Data and ST_DataRaw. The only difference between the two readings databases
 * is that each value in ST_DataRaw is 1000 higher. After construction, exec runs further SQL
 * against any of the three files, addressed by base name.
 */
#include "SearchInstallation.h"

#include "support/SampleServer.h"

#include <stdexcept>

namespace velmora::test {

namespace {

// Sensor_Name is created empty. The sensor names include quotes, brackets, a semicolon and a
// comment marker. One code is lower case, one type number (99) has no Sensor_Type row, and
// A0801011 gets an Area_A column but no Sensor_Info row.
const char* const sensorId = R"SQL(
CREATE TABLE Area (ID NVARCHAR(10), 지역 NVARCHAR(50));
INSERT INTO Area VALUES ('A','1단면A'),('B','1단면B'),('C','2단면'),('D','공사예정');
CREATE TABLE Position_Name (ID INTEGER, Name NVARCHAR(50));
INSERT INTO Position_Name VALUES (1,'P-1'),(2,'P-2'),(11,'Point_A');
CREATE TABLE Sensor_Type (ID INTEGER, Type NVARCHAR(50), Count INTEGER, VMin FLOAT, VMax FLOAT, MTime INTEGER,
                          "Limit" FLOAT, ETC INTEGER, Unit NVARCHAR(20));
INSERT INTO Sensor_Type VALUES
  (2,'구조물경사계',4,-10,10,1440,2,0,'˚'),(3,'변형률계',2,-100,100,1440,50,0,'με'),
  (5,'지하수위계',5,-20,0,1440,5,0,'m'),(8,'하중계',1,0,100,1440,50,0,'ton'),
  (9,'경사계',2,-10,10,1440,2,0,'˚'),(14,'균열계',2,0,10,1440,2,0,'mm'),
  (20,'지중경사계',2,-50,50,1440,10,0,'mm'),(28,'내공변위계',1,-50,50,1440,10,0,'mm'),
  (30,'도상침하계',3,-50,50,1440,10,0,'mm'),(40,'미사용',0,0,1,1,1,0,'');
CREATE TABLE Sensor_Name (ID INTEGER, 지역_ID NVARCHAR(10), 센서명 NVARCHAR(50), 센서타입_ID INTEGER);
CREATE TABLE Sensor_Info (센서코드 NVARCHAR(10), 센서명 NVARCHAR(50));
INSERT INTO Sensor_Info VALUES
  ('A1401011','균열계 12'),('A1401012','균열계 1'),
  ('a0501011','수위계 "1호"'),('A0501010','수위계 합'),('A0501013','수위계 [3]'),
  ('A0201011','경사계 X'),('A0201012','경사계 Y'),
  ('A2001011','Hole X-1 x'),('A2001012','Hole X-2 x'),
  ('A0301011','변형률계 ''S1''; --'),
  ('A0901011','경사계9 X'),('A2801013','내공 3'),
  ('A0599011','수위계 99'),('A9901011','미등록 타입'),
  ('B0501011','수위 B'),
  ('C0501011','수위 C'),('CXY01011','이상 코드'),('Z0501011','외부 센서');
)SQL";

// Area_A's columns stand in no particular order; the search sorts them.
const char* const areaColumns[] = {"A2001012", "A1401012", "a0501011", "A0201012", "A0801011", "A0501010",
                                   "A2001011", "A0201011", "A1401011", "A0301011", "A0901011", "A2801013",
                                   "A0501013", "A0599011", "A9901011"};

// Each cell is offset + row + column index / 1000 + 0.0004, printed to four places. For example,
// row 2, column 3 at offset 0 gives 2.0034.
QString areaATable(double offset)
{
    QString create = QStringLiteral("CREATE TABLE Area_A (날짜 DATETIME");
    QString names = QStringLiteral("날짜");
    for (const char* c : areaColumns) {
        create += QStringLiteral(", %1 FLOAT").arg(QString::fromLatin1(c));
        names += QStringLiteral(", ") + QString::fromLatin1(c);
    }
    create += QStringLiteral(");\n");
    // The stamps lie at, or one second either side of, the midnights that open StartDay and close
    // EndDay.
    const char* stamps[] = {"2026-03-09 23:59:59", "2026-03-10 00:00:00", "2026-03-11 12:34:56",
                            "2026-03-12 00:00:00", "2026-03-12 00:00:01"};
    int row = 0;
    for (const char* s : stamps) {
        QString values = QStringLiteral("'%1'").arg(QString::fromLatin1(s));
        // c indexes areaColumns, so c == 8 below is A1401011.
        for (int c = 0; c < int(std::size(areaColumns)); ++c) {
            // One null: the crack gauge A1401011 at the start-day midnight.
            if (row == 1 && c == 8)
                values += QStringLiteral(", NULL");
            else
                values += QStringLiteral(", %1").arg(offset + row + c / 1000.0 + 0.0004, 0, 'f', 4);
        }
        // The explicit column list follows the same order as the CREATE statement.
        create += QStringLiteral("INSERT INTO Area_A (%1) VALUES (%2);\n").arg(names, values);
        ++row;
    }
    return create;
}

QString longTable(double offset)
{
    // The recursive count runs i from 0 to LongRows - 1, one minute apart. The last value at
    // offset 0 is 69.999. The strftime markers carry no digit, so arg fills only %1 and %2.
    QString sql = QStringLiteral("CREATE TABLE Area_B (날짜 DATETIME, B0501011 FLOAT);\n"
                                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
                                 "INSERT INTO Area_B SELECT strftime('%Y-%m-%d %H:%M:%S', '2026-01-01', '+' || i || ' minutes'),"
                                 " %2 + i / 1000.0 FROM n;\n")
                      .arg(SearchInstallation::LongRows - 1)
                      .arg(offset);
    // Area C: a column whose code has letters where the type stands, and one
    // of an area that has no Area row.
    sql += QStringLiteral("CREATE TABLE Area_C (날짜 DATETIME, C0501011 FLOAT, CXY01011 FLOAT, Z0501011 FLOAT);\n"
                          "INSERT INTO Area_C VALUES ('2026-03-10 08:00:00', 1.25, 2.5, 3.75);\n");
    return sql;
}

} // namespace

SearchInstallation::SearchInstallation()
{
    // The catalogue text is UTF-8 because of its Hangul names.
    velmora::test::execSqlite(dir.filePath(QStringLiteral("Sensor_ID.sqlite")), QString::fromUtf8(sensorId));
    // Readings at offset 0 for the processed database.
    velmora::test::execSqlite(dir.filePath(QStringLiteral("ST_Data.sqlite")), areaATable(0.0) + longTable(0.0));
    // The raw database gets the same rows 1000 higher.
    velmora::test::execSqlite(dir.filePath(QStringLiteral("ST_DataRaw.sqlite")), areaATable(1000.0) + longTable(1000.0));
}

void SearchInstallation::exec(const QString& database, const QString& sql) const
{
    // Appending ".sqlite" makes exec("ST_Data", ...) reach the file the constructor wrote.
    velmora::test::execSqlite(dir.filePath(database + QStringLiteral(".sqlite")), sql);
}

} // namespace velmora::test
