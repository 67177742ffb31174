// The generated installation: what the status board, the chart tree, the
// displacement view and the data search need of it, and readings that look
// like a site's.

#include "SqliteReference.h"
#include "support/SampleServer.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace velmora::test;

namespace {

// Path of one generated SQLite file in the sample data directory; for example, db("ST_Data") gives
// <dir>/ST_Data.sqlite.
QString db(const QString& name)
{
    return SampleServer::sampleDataDir() + "/" + name + ".sqlite";
}

// Zero-pads to the two digits the channel codes use: two(7) gives "07" and two(35) gives "35". A
// value of 100 or more stays three digits wide and lengthens the code.
QString two(int n)
{
    return QString("%1").arg(n, 2, 10, QChar('0'));
}

// The status board's 111 value cells.
QStringList boardCells()
{
    QStringList cells;
    // 35 points, each with suffixes 1 and 2, give the 70 A codes; for example, nn=13 gives
    // A2011131 and A2011132.
    for (int nn = 1; nn <= 35; ++nn)
        cells << "A2011" + two(nn) + "1" << "A2011" + two(nn) + "2";
    for (int nn = 1; nn <= 8; ++nn)
        cells << "B0311" + two(nn) + "1";
    // 7 points with four suffixes each make 28 codes. The suffix "0" comes after "3", so the list
    // is not in sorted order, which is why the first test sorts it before comparing.
    for (int nn = 1; nn <= 7; ++nn)
        for (const char* c : {"1", "2", "3", "0"})
            cells << "B0811" + two(nn) + c;
    // Two more B codes and three C codes make the totals A 70, B 8+28+2 = 38 and C 3. These are
    // the per-table column counts the first test expects, and 111 in all.
    cells << "B0511011" << "B0511021" << "C0211011" << "C0211012" << "C1411011";
    return cells;
}

// Takes column c of each row as text, and at() throws if a row is narrower than c+1. A null cell
// becomes an empty string through toString.
QStringList column(const std::vector<std::vector<QVariant>>& rows, int c = 0)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.at(std::size_t(c)).toString();
    return out;
}

int generate(const QString& dir, const QStringList& extra)
{
    QProcess p;
    p.start(SampleServer::generatorProgram(), QStringList{"--out", dir} + extra);
    // Waits at most 60 s for the generator.
    p.waitForFinished(60000);
    // A crash gives -1, which keeps it apart from the generator's own exit codes, such as the 2
    // the argument checks at the end of the determinism test expect.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

TEST(SampleInstallation, EveryStatusCellIsAChannelWithAColumnAndAUsableName)
{
    const QStringList cells = boardCells();
    // Checks the list itself before it is held against the database.
    ASSERT_EQ(cells.size(), 111);
    // Ordering by code on the database side and sorting the board list makes the two lists
    // directly comparable. A missing, extra or duplicated channel then fails the equality.
    const auto info = sqliteRows(db("Sensor_ID"), "select 센서코드, 센서명 from Sensor_Info order by 센서코드");
    QStringList codes = column(info);
    QStringList sorted = cells;
    sorted.sort();
    EXPECT_EQ(codes, sorted);
    const QStringList names = column(info, 1);
    // 111 distinct names among 111 rows, so no two channels share a display name.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 111);

    for (const QString& file : {QString("ST_Data"), QString("ST_DataRaw")}) {
        for (const auto& [letter, count] : {std::pair{"A", 70}, {"B", 38}, {"C", 3}}) {
            const auto cols = column(sqliteRows(db(file), QString("select name from pragma_table_info('Area_%1')").arg(letter)));
            ASSERT_EQ(cols.size(), count + 1) << file.toStdString() << letter;
            EXPECT_EQ(cols.first(), "날짜");
            for (const QString& c : cols.mid(1))
                EXPECT_TRUE(cells.contains(c) && c.startsWith(letter)) << c.toStdString();
        }
    }
    // Each display name works unquoted as a column alias, as the displacement
    // and data search windows use it.
    for (const auto& row : info) {
        // The table letter is the first character of the code. For example, a code A2011131 reads
        // column A2011131 from Area_A under its display name as an unquoted alias.
        const QString sql = QString("select 날짜, %1 as %2 from Area_%3 limit 1")
                                .arg(row[0].toString(), row[1].toString(), row[0].toString().left(1));
        // A name that is not a bare identifier makes the prepare fail, and sqliteRows then throws.
        EXPECT_NO_THROW(sqliteRows(db("ST_Data"), sql)) << sql.toStdString();
        // The first character is a Hangul syllable, a Latin letter or an underscore, and the rest
        // may also be digits. This keeps spaces and punctuation, which would need quoting, out of
        // names.
        EXPECT_TRUE(QRegularExpression("^[가-힣A-Za-z_][가-힣A-Za-z0-9_]*$").match(row[1].toString()).hasMatch());
    }
}

// The chart tree's leaves resolve, through the four look-ups of the chart
// window, to the 41 index rows of the installation.
TEST(SampleInstallation, ChartTreeLeavesResolveToTheirCodes)
{
    // One leaf of the chart tree as the window names it: area, sensor type and sensor display
    // name. The position is Point_A for every leaf.
    struct Leaf {
        const char* area;
        const char* type;
        QString sensor;
    };
    std::vector<Leaf> leaves;
    for (int n = 1; n <= 8; ++n)
        leaves.push_back({"1단면B", "변형률계", "변형률_B" + two(n)});
    for (int n = 1; n <= 7; ++n)
        leaves.push_back({"1단면B", "하중계", "하중_B" + two(n)});
    for (int n = 1; n <= 2; ++n)
        leaves.push_back({"1단면B", "지하수위계", "지하수위_B" + two(n)});
    leaves.push_back({"2단면", "구조물경사계", "구조물경사_C01"});
    leaves.push_back({"2단면", "균열계", "균열_C01"});

    const QStringList cells = boardCells();
    int rows = 0;
    for (const auto& leaf : leaves) {
        // Each of the first three look-ups must give exactly one row, and the first column of that
        // row is the ID that goes into the code.
        const auto area = sqliteRows(db("Sensor_ID"), "Select * from Area where 지역=?;", {leaf.area});
        const auto pos = sqliteRows(db("Sensor_ID"), "Select * from Position_Name where Name=?;", {"Point_A"});
        const auto type = sqliteRows(db("Sensor_ID"), "Select * from Sensor_Type where Type=?;", {leaf.type});
        ASSERT_EQ(area.size(), 1u);
        ASSERT_EQ(pos.size(), 1u);
        ASSERT_EQ(type.size(), 1u) << leaf.type;
        // The fourth look-up finds the sensor by area ID, display name and type ID together.
        const auto sensor = sqliteRows(db("Sensor_ID"),
                                       "Select * from Sensor_Name where 지역_ID=? AND 센서명=? AND 센서타입_ID=?;",
                                       {area[0][0].toString(), leaf.sensor, type[0][0].toString()});
        ASSERT_EQ(sensor.size(), 1u) << leaf.sensor.toStdString();
        const int typeNo = type[0][0].toInt();
        // Code = area ID + two-digit type ID + two-digit position ID + two-digit sensor ID. For
        // example, area "B", type 3, position 11 and sensor 2 give B031102, whose board cell is
        // B0311021.
        const QString code = area[0][0].toString() + two(typeNo) + two(pos[0][0].toInt()) + two(sensor[0][0].toInt());
        // A type 8 channel owns four board cells (suffixes 0 to 3), a type 2 channel owns two and
        // any other type owns one.
        const QStringList digits = typeNo == 8 ? QStringList{"0", "1", "2", "3"}
                                   : typeNo == 2 ? QStringList{"1", "2"}
                                                 : QStringList{"1"};
        for (const QString& d : digits) {
            EXPECT_TRUE(cells.contains(code + d)) << (code + d).toStdString();
            ++rows;
        }
    }
    // 41 is every B and C board cell (38 + 3). Each of them must be reached by exactly one leaf
    // and suffix, and the A codes have no leaf here.
    EXPECT_EQ(rows, 41);
    // The type lists: types with Count 0 are left out; the three excluded
    // types are known to the database.
    const auto listed = column(sqliteRows(db("Sensor_ID"), "select Type from Sensor_Type where Count <> 0 order by ID;"));
    const auto all = column(sqliteRows(db("Sensor_ID"), "select Type from Sensor_Type order by ID"));
    // At least one type has Count 0 and is left out of the list.
    EXPECT_LT(listed.size(), all.size());
    for (const char* t : {"지중경사계", "내공변위계", "도상침하계"})
        EXPECT_TRUE(listed.contains(t)) << t;
}

TEST(SampleInstallation, ReadingsLookLikeASite)
{
    // max() works on text here. The fixed-width time format, which the glob check below enforces,
    // makes the textual maximum the latest time.
    const QString newest = sqliteRows(db("ST_Data"), "select max(날짜) from Area_A")[0][0].toString();
    const QDateTime last = QDateTime::fromString(newest, "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(last.isValid()) << newest.toStdString();
    // The newest reading is at most a day old, so a generated installation ends near the present.
    EXPECT_LE(last.secsTo(QDateTime::currentDateTime()), 24 * 3600);
    const QString weekAgo = QDateTime::currentDateTime().addDays(-7).toString("yyyy-MM-dd HH:mm:ss");
    for (const char* file : {"ST_Data", "ST_DataRaw"})
        for (const char* t : {"Area_A", "Area_B", "Area_C"}) {
            // 144 readings a day is one every 10 minutes, so more than 6 × 144 in the last week
            // means more than six days' worth in every table of both files.
            const auto n = sqliteRows(db(file), QString("select count(*) from %1 where 날짜 >= ?").arg(t), {weekAgo});
            EXPECT_GT(n[0][0].toInt(), 6 * 144) << file << t;
            // Every time must be a whole minute in the form yyyy-MM-dd HH:mm:00.
            const auto bad = sqliteRows(db(file), QString("select count(*) from %1 where 날짜 not glob "
                                                          "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:00'")
                                                      .arg(t));
            EXPECT_EQ(bad[0][0].toInt(), 0) << file << t;
        }
    // The raw database holds the same times with other values.
    EXPECT_EQ(sqliteRows(db("ST_Data"), "select count(*), min(날짜), max(날짜) from Area_B"),
              sqliteRows(db("ST_DataRaw"), "select count(*), min(날짜), max(날짜) from Area_B"));
    // Same times in both files, but a different average on the same channel.
    EXPECT_NE(sqliteRows(db("ST_Data"), "select avg(B0311011) from Area_B")[0][0],
              sqliteRows(db("ST_DataRaw"), "select avg(B0311011) from Area_B")[0][0]);

    // The hole: a shear zone near 24 m that grows, nothing at the bottom.
    const auto first = sqliteRows(db("ST_Data"), "select A2011131, A2011351 from Area_A order by 날짜 limit 1")[0];
    // A2011131 must rise by more than 1.0 from the first reading and end above A2011011, while
    // A2011351 stays within ±0.3.
    const auto now = sqliteRows(db("ST_Data"), "select A2011131, A2011351, A2011011 from Area_A order by 날짜 desc limit 1")[0];
    EXPECT_GT(now[0].toDouble(), first[0].toDouble() + 1.0);
    EXPECT_GT(now[0].toDouble(), now[2].toDouble());
    EXPECT_LT(std::abs(now[1].toDouble()), 0.3);
    // A daily cycle on the strain gauges, gaps and empty readings.
    const auto day = sqliteRows(db("ST_Data"), "select max(B0311011) - min(B0311011) from Area_B where 날짜 >= ?", {weekAgo});
    // Over the last week B0311011 must swing by more than 10.
    EXPECT_GT(day[0][0].toDouble(), 10.0);
    // More than 100 null readings on B0511021.
    EXPECT_GT(sqliteRows(db("ST_Data"), "select count(*) from Area_B where B0511021 is null")[0][0].toInt(), 100);
    // The expected count on a 10-minute grid is the span in days × 144 + 1; exactly one day gives
    // 145. A count more than half a reading below that means readings are missing.
    const auto count = sqliteRows(db("ST_Data"), "select count(*), (julianday(max(날짜)) - julianday(min(날짜))) * 144 + 1 from Area_C")[0];
    EXPECT_LT(count[0].toDouble(), count[1].toDouble() - 0.5);  // some readings missing
}

TEST(SampleInstallation, SameSeedSameReadings)
{
    // Each directory is removed when it goes out of scope.
    QTemporaryDir a, b, c;
    ASSERT_EQ(generate(a.path(), {"--days", "2", "--seed", "42"}), 0);
    ASSERT_EQ(generate(b.path(), {"--days", "2", "--seed", "42"}), 0);
    ASSERT_EQ(generate(c.path(), {"--days", "2", "--seed", "43"}), 0);
    // Compared at the times all three hold (a run may start one interval
    // later than another).
    auto byTime = [](const QString& dir) {
        // Keying rows by their time compares the runs slot by slot, even when one run starts an
        // interval later than another.
        std::map<QString, std::vector<QVariant>> rows;
        for (auto& r : sqliteRows(dir + "/ST_Data.sqlite", "select * from Area_A"))
            rows[r[0].toString()] = r;
        return rows;
    };
    const auto ra = byTime(a.path()), rb = byTime(b.path()), rc = byTime(c.path());
    int common = 0;
    for (const auto& [time, row] : ra) {
        // Only times that all three runs hold are compared.
        if (!rb.count(time) || !rc.count(time))
            continue;
        ++common;
        EXPECT_EQ(row, rb.at(time)) << time.toStdString();
        // A different seed must differ at every shared time, not only somewhere.
        EXPECT_NE(row, rc.at(time)) << time.toStdString();
    }
    // More than 200 shared 10-minute slots means about 1.4 of the two generated days overlap.
    EXPECT_GT(common, 200);
    // "--days 0" and an unknown option must both be refused with exit code 2.
    EXPECT_EQ(generate(a.path(), {"--days", "0"}), 2);
    EXPECT_EQ(generate(a.path(), {"--bogus"}), 2);
}
