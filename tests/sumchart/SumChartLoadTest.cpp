// The displacement profiles end to end: our own small hole installation
// served by the sample server, read through the real ODBC driver.

#include "SumChartFixture.h"

#include "platform/chart/ChartModel.h"

#include <QElapsedTimer>
#include <QHeaderView>

#include <csignal>

#include <memory>
#include <vector>

using velmora::test::HoleInstallation;
using velmora::test::recorder;

namespace {

constexpr int Pairs = HoleInstallation::Sensors / 2;

double stored(int t, int sensor)
{
    return HoleInstallation::isNull(t, sensor) ? 0.0 : HoleInstallation::reading(t, sensor);
}

// What the displacements of reading time t are against the base time (none:
// every base reading 0), per pair and direction: the reading minus the base
// reading, or in cumulative mode the sum of those from the deepest pair up.
struct Displacements {
    std::vector<double> x, y;
};
Displacements expected(int t, int baseTime, bool cumulative)
{
    Displacements d{std::vector<double>(Pairs), std::vector<double>(Pairs)};
    double sx = 0.0, sy = 0.0;
    for (int j = Pairs - 1; j >= 0; --j) {
        const double x = stored(t, 2 * j) - (baseTime < 0 ? 0.0 : stored(baseTime, 2 * j));
        const double y = stored(t, 2 * j + 1) - (baseTime < 0 ? 0.0 : stored(baseTime, 2 * j + 1));
        sx = cumulative ? sx + x : x;
        sy = cumulative ? sy + y : y;
        d.x[std::size_t(j)] = sx;
        d.y[std::size_t(j)] = sy;
    }
    return d;
}

// Row r of the result table and its two profiles hold the displacements of
// reading time t: the table in the sensors' fields, each profile as the
// anchor at -70 m and then pair j at -2j m from the deepest pair up.
void expectRow(const TFSumChartView* w, int r, const Displacements& d)
{
    SCOPED_TRACE(r);
    const velmora::data::ResultSet& table = *w->kbmMemTable1;
    const std::vector<QPointF>& xs = w->XSeries.at(std::size_t(r))->points();
    const std::vector<QPointF>& ys = w->YSeries.at(std::size_t(r))->points();
    ASSERT_EQ(xs.size(), std::size_t(Pairs + 1));
    ASSERT_EQ(ys.size(), std::size_t(Pairs + 1));
    EXPECT_EQ(xs.front(), QPointF(0, -70));
    EXPECT_EQ(ys.front(), QPointF(0, -70));
    for (int j = 0; j < Pairs; ++j) {
        const std::size_t point = std::size_t(Pairs - j);
        EXPECT_NEAR(table.columns[std::size_t(2 * j + 1)].floats[std::size_t(r)], d.x[std::size_t(j)], 1e-9) << j;
        EXPECT_NEAR(table.columns[std::size_t(2 * j + 2)].floats[std::size_t(r)], d.y[std::size_t(j)], 1e-9) << j;
        EXPECT_NEAR(xs[point].x(), d.x[std::size_t(j)], 1e-9) << j;
        EXPECT_NEAR(ys[point].x(), d.y[std::size_t(j)], 1e-9) << j;
        EXPECT_EQ(xs[point].y(), -2.0 * j);
        EXPECT_EQ(ys[point].y(), -2.0 * j);
    }
}

// Every profile hidden and out of the legend, one X and one Y per row.
void expectAllHidden(const TFSumChartView* w)
{
    ASSERT_EQ(w->XSeries.size(), std::size_t(w->kbmMemTable1->rowCount()));
    ASSERT_EQ(w->YSeries.size(), w->XSeries.size());
    for (std::size_t r = 0; r < w->XSeries.size(); ++r)
        for (const velmora::chart::ProfileSeries* s : {w->XSeries[r], w->YSeries[r]}) {
            EXPECT_FALSE(s->active()) << r;
            EXPECT_FALSE(s->showInLegend()) << r;
        }
}

class SumChartLoad : public velmora::test::SumChartFixture {};

} // namespace

// A worked example on our hole: the period from 00:00 of the start
// day to 00:00 of the day after the end day (excluded), against a base date
// inside it, whose row is all zeros; null readings count as 0; the display
// names that need quoting load and head the grid as they are.
TEST_F(SumChartLoad, ProfilesOfThePeriodAgainstABaseDateInsideIt)
{
    connect();
    TFSumChartView* w = open();
    pickBaseDate(w, QStringLiteral("2026-03-10 06:00:00"));
    load(w, HoleInstallation::StartDay, HoleInstallation::EndDay);
    EXPECT_TRUE(recorder().shown.empty()) << recorder().errors().join(u'\n').toStdString();
    EXPECT_EQ(w->Chart1->model().title(), QStringLiteral("단순 변위"));
    EXPECT_EQ(w->BottomDepth, -70.0);

    EXPECT_EQ(gridColumn(w, 0), (QStringList{QStringLiteral("2026-03-10"), QStringLiteral("2026-03-10 06:00:00"),
                                             QStringLiteral("2026-03-10 12:34:56"), QStringLiteral("2026-03-11 23:50:00")}));
    ASSERT_EQ(w->DBGridEh2->colCount(), HoleInstallation::Sensors + 2);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(w->DBGridEh2->columnFieldName(s + 2), HoleInstallation::sensorName(s));
    // What the grid shows: up to three decimals.
    EXPECT_EQ(w->DBGridEh2->resultModel()->cellText(2, 1), QStringLiteral("0.013"));
    EXPECT_EQ(w->DBGridEh2->resultModel()->cellText(2, 2), QStringLiteral("-0.024"));
    EXPECT_EQ(w->DBGridEh2->resultModel()->cellText(1, 1), QStringLiteral("0"));

    for (int r = 0; r < 4; ++r)
        expectRow(w, r, expected(r + 1, 2, false));
    expectAllHidden(w);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(w->XSeries[std::size_t(r)]->title(), gridColumn(w, 0)[r]);
    // The base row lies on the zero line.
    for (const QPointF& p : w->YSeries[1]->points())
        EXPECT_EQ(p.x(), 0.0);

    // Cumulative: chosen, the whole period loads again.
    const std::vector<QPointF> simpleBottom{w->XSeries[3]->points()[1], w->YSeries[3]->points()[1]};
    const std::vector<QPointF> simpleX = w->XSeries[3]->points();
    w->RzRadioButton7->click();
    EXPECT_EQ(w->Chart1->model().title(), QStringLiteral("누적 변위"));
    ASSERT_EQ(w->kbmMemTable1->rowCount(), 4);
    for (int r = 0; r < 4; ++r)
        expectRow(w, r, expected(r + 1, 2, true));
    expectAllHidden(w);
    // Both modes agree at the deepest pair (-68 m); the top point is the sum.
    EXPECT_EQ(w->XSeries[3]->points()[1], simpleBottom[0]);
    EXPECT_EQ(w->YSeries[3]->points()[1], simpleBottom[1]);
    double sum = 0.0;
    for (std::size_t i = 1; i < simpleX.size(); ++i)
        sum += simpleX[i].x();
    EXPECT_NEAR(w->XSeries[3]->points().back().x(), sum, 1e-9);
    EXPECT_EQ(w->XSeries[3]->points().back().y(), 0.0);
    EXPECT_TRUE(recorder().shown.empty());
}

// Pressing "데이터 보기" again gives the same table and profiles, every one
// hidden again; the profiles of the earlier load, and the table they read,
// are freed at once rather than kept until the window closes.
TEST_F(SumChartLoad, ReloadGivesTheSameProfilesAndFreesTheEarlierOnes)
{
    connect();
    TFSumChartView* w = open();
    load(w, HoleInstallation::StartDay, HoleInstallation::EndDay);
    ASSERT_EQ(w->kbmMemTable1->rowCount(), 4);
    std::vector<std::vector<QPointF>> before;
    for (const auto* s : w->XSeries)
        before.push_back(s->points());
    w->XSeries[2]->setActive(true);
    w->XSeries[2]->setShowInLegend(true);
    const std::weak_ptr<velmora::data::ResultSet> earlierTable = w->kbmMemTable1;

    w->Button6->click();
    EXPECT_TRUE(earlierTable.expired());
    EXPECT_EQ(w->Chart1->model().profileSeriesCount(), 8u);
    ASSERT_EQ(w->XSeries.size(), before.size());
    for (std::size_t r = 0; r < before.size(); ++r)
        EXPECT_EQ(w->XSeries[r]->points(), before[r]);
    expectAllHidden(w);
    EXPECT_TRUE(recorder().shown.empty());
}

// The ninth reading time takes the first one's point style, the nineteenth
// its colour; the X and Y profile of a time look alike.
TEST_F(SumChartLoad, StyleRepeatsEveryEightRowsAndColourEveryEighteen)
{
    connect();
    TFSumChartView* w = open();
    load(w, HoleInstallation::HourlyDay, HoleInstallation::HourlyDay);
    ASSERT_EQ(w->XSeries.size(), 24u);
    const auto& x = w->XSeries;
    EXPECT_EQ(x[0]->pointStyle(), velmora::chart::PointStyle::Rectangle);
    EXPECT_EQ(x[1]->pointStyle(), velmora::chart::PointStyle::Circle);
    EXPECT_EQ(x[7]->pointStyle(), velmora::chart::PointStyle::Hexagon);
    EXPECT_EQ(x[8]->pointStyle(), x[0]->pointStyle());
    EXPECT_EQ(x[0]->color(), QColor(130, 155, 254));
    EXPECT_EQ(x[17]->color(), QColor(0, 0, 0));
    EXPECT_NE(x[17]->color(), x[0]->color());
    EXPECT_EQ(x[18]->color(), x[0]->color());
    for (std::size_t r = 0; r < x.size(); ++r) {
        EXPECT_EQ(w->YSeries[r]->pointStyle(), x[r]->pointStyle());
        EXPECT_EQ(w->YSeries[r]->color(), x[r]->color());
        EXPECT_EQ(x[r]->penWidth(), 2.0);
        EXPECT_EQ(x[r]->pointWidth(), 4);
        EXPECT_TRUE(x[r]->pointsVisible());
    }
}

// A period without readings, and a start day after the end day: the table
// keeps its fields and has no rows, every profile leaves the chart, and
// nothing is said.
TEST_F(SumChartLoad, PeriodWithoutReadingsEmptiesTableAndChart)
{
    connect();
    TFSumChartView* w = open();
    load(w, HoleInstallation::StartDay, HoleInstallation::EndDay);
    ASSERT_EQ(w->Chart1->model().profileSeriesCount(), 8u);
    for (auto [start, end] : {std::pair{"2026-03-15", "2026-03-16"}, std::pair{HoleInstallation::EndDay, HoleInstallation::StartDay}}) {
        load(w, start, end);
        ASSERT_TRUE(w->kbmMemTable1);
        EXPECT_EQ(w->kbmMemTable1->rowCount(), 0);
        EXPECT_EQ(w->DBGridEh2->colCount(), HoleInstallation::Sensors + 2);
        EXPECT_EQ(w->Chart1->model().profileSeriesCount(), 0u);
        EXPECT_TRUE(w->XSeries.empty());
    }
    EXPECT_TRUE(recorder().shown.empty());
}

// A load whose readings the server cannot send whole (a value it cannot
// convert, partway through the period): the server's message is shown, and
// nothing of the period's rows reaches the table or the chart; the earlier
// load's profiles stay as any failed load leaves them.
TEST_F(SumChartLoad, ALoadThatFailsPartWayKeepsNothingOfIt)
{
    hole.exec("ST_Data", QStringLiteral("UPDATE Area_A SET %1 = 'not a number' WHERE 날짜 = '%2 12:00:00';")
                             .arg(HoleInstallation::sensorCode(6), QString::fromLatin1(HoleInstallation::HourlyDay)));
    connect();
    TFSumChartView* w = open();
    load(w, HoleInstallation::StartDay, HoleInstallation::EndDay);
    ASSERT_EQ(w->kbmMemTable1->rowCount(), 4);
    const std::vector<velmora::chart::ProfileSeries*> earlier = w->XSeries;

    load(w, HoleInstallation::HourlyDay, HoleInstallation::HourlyDay);
    ASSERT_EQ(recorder().errors().size(), 1);
    EXPECT_TRUE(recorder().errors()[0].contains("Error converting data type nvarchar to float."))
        << recorder().errors()[0].toStdString();
    EXPECT_EQ(gridColumn(w, 0), QStringList());
    EXPECT_EQ(w->XSeries, earlier);
    EXPECT_EQ(w->Chart1->model().profileSeriesCount(), 8u);
    for (const velmora::chart::ProfileSeries* s : w->XSeries)
        EXPECT_FALSE(s->title().startsWith(QString::fromLatin1(HoleInstallation::HourlyDay))) << s->title().toStdString();
}

// A server that stops answering during a load: once the statement's time
// limit has passed the user reads SQL Server's time-out text, the window
// goes on, and once the server answers again a reconnect loads as before.
TEST_F(SumChartLoad, AServerThatStopsAnsweringTimesOutAndAReconnectLoads)
{
    connect();
    TFSumChartView* w = open();
    for (velmora::data::Connection* c : {site.SensorIDConnection, site.DBConnection, site.RawDBConnection})
        c->setCommandTimeout(1);
    const pid_t server = pid_t(hole.server().processId());
    ::kill(server, SIGSTOP);
    QElapsedTimer waited;
    waited.start();
    load(w, HoleInstallation::StartDay, HoleInstallation::EndDay);
    ::kill(server, SIGCONT);
    EXPECT_LT(waited.elapsed(), 10000);
    // A server that answers not even the cancel leaves the link dead: the
    // site is disconnected and the message says so, the time-out text beneath.
    ASSERT_EQ(recorder().errors().size(), 1);
    EXPECT_TRUE(recorder().errors()[0].endsWith(QStringLiteral("\nQuery timeout expired")))
        << recorder().errors()[0].toStdString();
    EXPECT_FALSE(site.ServerConnected);
    EXPECT_FALSE(w->isClosed());

    // The main window's reconnect, to the same server.
    velmora::test::connectSite(site, hole.server().serverText());
    recorder().clear();
    load(w, HoleInstallation::StartDay, HoleInstallation::EndDay);
    EXPECT_TRUE(recorder().shown.empty()) << recorder().errors().join(u'\n').toStdString();
    EXPECT_EQ(w->kbmMemTable1->rowCount(), 4);
}

// A stored base date that is not in the list: nothing is selected and the
// load uses the stored text. Between two readings, the base row is the first
// reading after it; later than every reading, there is no base row and the
// displacements are the readings themselves (a null one 0).
TEST_F(SumChartLoad, ABaseDateBetweenOrAfterTheReadings)
{
    const struct {
        const char* stored;
        int baseTime;
    } cases[] = {{"2026-03-10 03:00:00", 2}, {"2027-01-01 00:00:00", -1}};
    connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        storeBaseDate(QString::fromLatin1(c.stored));
        TFSumChartView* w = open();
        EXPECT_EQ(w->ComboBox1->currentIndex(), -1);
        EXPECT_EQ(w->BaseDate, QString::fromLatin1(c.stored));
        for (bool cumulative : {false, true}) {
            (cumulative ? w->RzRadioButton7 : w->RzRadioButton6)->setChecked(true);
            load(w, HoleInstallation::StartDay, HoleInstallation::EndDay);
            ASSERT_EQ(w->kbmMemTable1->rowCount(), 4);
            for (int r = 0; r < 4; ++r)
                expectRow(w, r, expected(r + 1, c.baseTime, cumulative));
        }
        EXPECT_EQ(storedBaseDate(), QString::fromLatin1(c.stored));
        w->close();
    }
    EXPECT_TRUE(recorder().shown.empty());
}

// Not logged in, or not connected: only the message, nothing rebuilt, but
// the chart's title already shows the chosen mode.
TEST_F(SumChartLoad, WithoutLoginOrConnectionOnlyTheTitleChanges)
{
    connect();
    TFSumChartView* w = open();
    load(w, HoleInstallation::StartDay, HoleInstallation::EndDay);
    const velmora::data::ResultSet* table = w->kbmMemTable1.get();
    const velmora::chart::ProfileSeries* first = w->XSeries.front();

    site.DBReady = false;
    w->RzRadioButton7->click();
    EXPECT_EQ(w->Chart1->model().title(), QStringLiteral("누적 변위"));
    EXPECT_EQ(recorder().messages(), QStringList{QStringLiteral("로그인 되어 있지 않습니다.")});

    recorder().clear();
    site.DBReady = true;
    site.DBConnection->close();
    w->RzRadioButton6->click();
    EXPECT_EQ(w->Chart1->model().title(), QStringLiteral("단순 변위"));
    EXPECT_EQ(recorder().messages(), QStringList{QStringLiteral("시스템 데이터 베이스에 연결 되어 있지 않습니다.")});

    EXPECT_EQ(w->kbmMemTable1.get(), table);
    EXPECT_EQ(table->rowCount(), 4);
    EXPECT_EQ(w->XSeries.front(), first);
    EXPECT_TRUE(recorder().errors().isEmpty());
}

// An empty base-date list: "데이터가 없습니다.", the grid emptied (the new
// fields, no rows), while the profiles on the chart, a shown one too, stay.
TEST_F(SumChartLoad, EmptyBaseDateListSaysThereIsNoData)
{
    connect();
    TFSumChartView* w = open();
    load(w, HoleInstallation::StartDay, HoleInstallation::EndDay);
    w->XSeries[1]->setActive(true);
    const std::vector<velmora::chart::ProfileSeries*> profiles = w->XSeries;

    hole.exec(QStringLiteral("ST_Data"), QStringLiteral("DELETE FROM Area_A;"));
    emit w->ComboBox2->activated(0);
    EXPECT_EQ(w->ComboBox1->count(), 0);
    w->Button6->click();
    EXPECT_EQ(recorder().messages(), QStringList{QStringLiteral("데이터가 없습니다.")});
    EXPECT_EQ(w->DBGridEh2->resultModel()->rowCount(), 0);
    EXPECT_EQ(w->DBGridEh2->colCount(), HoleInstallation::Sensors + 2);
    EXPECT_EQ(w->XSeries, profiles);
    EXPECT_TRUE(w->XSeries[1]->active());
    EXPECT_EQ(w->XSeries[1]->points().size(), 36u);
}

// Sensor lists the table cannot be built from end the load with an error box:
// two display names alike but for case, and an empty list, leave the table
// closed; an odd number of sensors ends at the base row with the table open
// and empty. The chart and its profiles stay as they were every time.
TEST_F(SumChartLoad, SensorListsWithoutATableEndTheLoad)
{
    connect();
    TFSumChartView* w = open();
    load(w, HoleInstallation::StartDay, HoleInstallation::EndDay);
    const std::vector<velmora::chart::ProfileSeries*> profiles = w->XSeries;
    const struct {
        const char* change;
        const char* undo;
        bool tableOpen;
    } cases[] = {
        {"UPDATE Sensor_Info SET 센서명 = '지중경사06x' WHERE 센서코드 = 'A2011051';",
         "UPDATE Sensor_Info SET 센서명 = '지중경사08X' WHERE 센서코드 = 'A2011051';", false},
        {"DELETE FROM Sensor_Info WHERE 센서코드 = 'A2011352';",
         "INSERT INTO Sensor_Info VALUES ('A2011352', '지중경사68Y');", true},
        {"CREATE TABLE Kept AS SELECT * FROM Sensor_Info; DELETE FROM Sensor_Info WHERE 센서코드 LIKE 'A2011%';",
         "INSERT INTO Sensor_Info SELECT * FROM Kept WHERE 센서코드 LIKE 'A2011%'; DROP TABLE Kept;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        recorder().clear();
        hole.exec(QStringLiteral("Sensor_ID"), QString::fromUtf8(c.change));
        w->Button6->click();
        hole.exec(QStringLiteral("Sensor_ID"), QString::fromUtf8(c.undo));
        EXPECT_EQ(recorder().errors().size(), 1);
        EXPECT_TRUE(recorder().messages().isEmpty());
        EXPECT_EQ(w->resultTableOpen(), c.tableOpen);
        EXPECT_EQ(w->DBGridEh2->resultModel()->rowCount(), 0);
        EXPECT_EQ(w->XSeries, profiles);
        EXPECT_EQ(w->Chart1->model().profileSeriesCount(), 8u);
    }
    // The list as it was loads again.
    recorder().clear();
    w->Button6->click();
    EXPECT_TRUE(recorder().shown.empty());
    EXPECT_EQ(w->kbmMemTable1->rowCount(), 4);
}
