// The chart window's series, check binding, colours, legend, view controls
// and type presets, end to end through the real driver against the sample
// server.

#include "ChartViewFixture.h"

#include "common/AreaLetters.h"
#include "platform/core/Stamp.h"
#include "platform/widgets/ChartPreviewer.h"
#include "platform/widgets/ColorSelector.h"
#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/SpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace chartview_test;
using velmora::chart::PointStyle;
using velmora::chart::TimeSeries;
using velmora::test::recorder;
using velmora::widgets::CheckTree;

namespace {

void check(TFChartView* w, int n, bool on = true)
{
    w->RzCheckTree1->changeState(w->RzCheckTree1->node(n), on ? velmora::widgets::Checked : velmora::widgets::Unchecked);
}

QStringList activeTitles(TFChartView* w)
{
    QStringList titles;
    for (const auto& area : w->SeriesByArea)
        for (const TimeSeries* s : area)
            if (s && s->active())
                titles << s->title();
    return titles;
}

void choose(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text));
    emit box->activated(box->currentIndex());
}

// Types a text into a spin edit as a user does, key by key.
void type(velmora::widgets::SpinEdit* edit, const char* text)
{
    edit->lineEdit()->selectAll();
    QTest::keyClicks(edit->lineEdit(), QString::fromLatin1(text));
}

} // namespace

// --- Series and colours -----------------------------------------------------------------

TEST_F(ChartViewTest, EveryDataColumnButThoseOfThreeTypesGetsAnInactiveSeriesStyledByArea)
{
    connect();
    TFChartView* w = open();
    // Area A holds only inclinometer columns (type 20): slots, no series.
    EXPECT_EQ(w->SeriesCountByArea, (std::array<int, 3>{70, 38, 3}));
    for (const TimeSeries* s : w->SeriesByArea[0])
        EXPECT_EQ(s, nullptr);
    const QStringList columnsB = areaQuery(w, "B")->fieldNames();
    for (int i = 0; i < 38; ++i) {
        const TimeSeries* s = w->SeriesByArea[1][std::size_t(i)];
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->title(), columnsB[i + 1]);
        EXPECT_EQ(s->pointStyle(), PointStyle::Circle);
        EXPECT_EQ(s->penWidth(), 2.0);
        EXPECT_FALSE(s->active());
        EXPECT_FALSE(s->showInLegend());
        EXPECT_FALSE(s->bound());
        EXPECT_EQ(s->pointWidth(), 4);
    }
    for (const TimeSeries* s : w->SeriesByArea[2])
        EXPECT_EQ(s->pointStyle(), PointStyle::Triangle);
    // Every index row knows its slot; the first type's point options reach its series.
    for (int r = 0; r < w->kbmMemTable1->rowCount(); ++r) {
        const QString code = w->kbmMemTable1->sensorCode(r);
        ASSERT_NE(seriesOf(w, code), nullptr) << code.toStdString();
        EXPECT_EQ(seriesOf(w, code)->title(), code);
    }
    EXPECT_EQ(seriesOf(w, QStringLiteral("C0211012"))->pointWidth(), 3);
    EXPECT_EQ(seriesOf(w, QStringLiteral("C1411011"))->pointWidth(), 4);
}

TEST_F(ChartViewTest, ColoursAreDrawnAndStoredOnFirstSightThenReadFromTheFile)
{
    connect();
    TFChartView* first = open();
    velmora::IniFile stored;
    const QString b = QStringLiteral("BSeries Color");
    for (const char* code : {"B0311011", "B0811013", "B0511021"}) {
        const TimeSeries* s = seriesOf(first, QString::fromLatin1(code));
        EXPECT_EQ(stored.readInteger(b, QString::fromLatin1(code), -1), s->colorValue()) << code;
    }
    EXPECT_TRUE(stored.valueExists(QStringLiteral("CSeries Color"), QStringLiteral("C1411011")));
    EXPECT_FALSE(stored.sectionExists(QStringLiteral("ASeries Color")));

    // Stored values as decimal, hexadecimal, or unreadable.
    {
        velmora::IniFile ini;
        ini.writeString(b, QStringLiteral("B0311011"), QStringLiteral("255"));
        ini.writeString(b, QStringLiteral("B0311021"), QStringLiteral("$FF00"));
        ini.writeString(b, QStringLiteral("B0311031"), QStringLiteral("0x00ff0000"));
        ini.writeString(b, QStringLiteral("B0311041"), QStringLiteral("빨강"));
    }
    // The colour the second window will draw for B0311041: series are made
    // area by area in column order, one random colour each.
    std::minstd_rand generator = velmora::chartview::seriesColorGenerator();
    velmora::WinColor drawn = -1;
    for (const QString& column : areaQuery(first, "B")->fieldNames().mid(1)) {
        if (velmora::chartview::typeWithoutSeries(velmora::sensorTypeOf(column)))
            continue;
        const velmora::WinColor colour = velmora::chartview::drawSeriesColor(generator);
        if (column == QStringLiteral("B0311041")) {
            drawn = colour;
            break;
        }
    }
    ASSERT_NE(drawn, -1);
    TFChartView* second = open();
    EXPECT_EQ(seriesOf(second, QStringLiteral("B0311011"))->colorValue(), 255);
    EXPECT_EQ(seriesOf(second, QStringLiteral("B0311021"))->colorValue(), 0xFF00);
    EXPECT_EQ(seriesOf(second, QStringLiteral("B0311031"))->colorValue(), 0xFF0000);
    EXPECT_EQ(seriesOf(second, QStringLiteral("B0811013"))->colorValue(),
              seriesOf(first, QStringLiteral("B0811013"))->colorValue());
    // Unreadable: the random colour drawn for it, and the file left as it was.
    EXPECT_EQ(seriesOf(second, QStringLiteral("B0311041"))->colorValue(), drawn);
    EXPECT_EQ(velmora::IniFile().readString(b, QStringLiteral("B0311041"), {}), u8("빨강"));
}

// --- Check binding ---------------------------------------------------------------------------

TEST_F(ChartViewTest, CheckingASensorBindsItsChannelsByTypeAndUncheckingUndoesIt)
{
    connect();
    TFChartView* w = open();
    velmora::data::Query* b = areaQuery(w, "B");

    check(w, 16);  // a load cell: four channels
    EXPECT_EQ(activeTitles(w), (QStringList{"B0811010", "B0811011", "B0811012", "B0811013"}));
    EXPECT_EQ(w->CurrentSensorCode, QStringLiteral("B0811013"));
    const TimeSeries* load = seriesOf(w, QStringLiteral("B0811012"));
    EXPECT_EQ(load->query(), b);
    EXPECT_TRUE(load->showInLegend());
    EXPECT_EQ(load->pointCount(), std::size_t(b->recordCount()));

    check(w, 29);  // a tiltmeter: two channels, the second then the first
    EXPECT_EQ(w->CurrentSensorCode, QStringLiteral("C0211011"));
    EXPECT_TRUE(seriesOf(w, QStringLiteral("C0211012"))->active());
    EXPECT_EQ(seriesOf(w, QStringLiteral("C0211011"))->query(), areaQuery(w, "C"));
    check(w, 7);  // one channel
    EXPECT_EQ(activeTitles(w).size(), 7);

    check(w, 16, false);
    EXPECT_FALSE(load->bound());
    EXPECT_FALSE(load->active());
    EXPECT_FALSE(load->showInLegend());
    EXPECT_EQ(activeTitles(w), (QStringList{"B0311011", "C0211011", "C0211012"}));

    // A type node checks every sensor below it, one change per sensor.
    int changes = 0;
    QObject::connect(w->RzCheckTree1, &CheckTree::stateChange, [&](QTreeWidgetItem* n, int) {
        changes += CheckTree::hasChildren(n) ? 0 : 1;
    });
    check(w, 15);
    EXPECT_EQ(changes, 7);
    EXPECT_EQ(activeTitles(w).size(), 3 + 28);

    // Unchecking an area root reopens its own area query and unbinds its sensors.
    const std::uint64_t before = b->resultGeneration();
    check(w, 4, false);
    EXPECT_GT(b->resultGeneration(), before);
    EXPECT_TRUE(b->active());
    EXPECT_EQ(activeTitles(w), (QStringList{"C0211011", "C0211012"}));
}

// --- An edited installation for the series' edge cases -------------------------------

void editSeriesEdges(velmora::test::SampleData& d)
{
    // Area C keeps only its date column; area B gains a column without an
    // index row and columns of types 12 and 22.
    d.exec("ST_Data",
           "CREATE TABLE Area_C2 AS SELECT 날짜 FROM Area_C; DROP TABLE Area_C;"
           " ALTER TABLE Area_C2 RENAME TO Area_C;"
           "ALTER TABLE Area_B ADD COLUMN B0399011 FLOAT; ALTER TABLE Area_B ADD COLUMN B1211011 FLOAT;"
           "ALTER TABLE Area_B ADD COLUMN B2211011 FLOAT; UPDATE Area_B SET B0399011 = 1.5;");
    d.exec("Sensor_ID",
           "DELETE FROM Sensor_Info WHERE 센서코드='B0311011';"
           // Presets for the point bits, units and ranges.
           "UPDATE Sensor_Type SET ETC=140 WHERE ID=3; UPDATE Sensor_Type SET ETC=15 WHERE ID=5;"
           "UPDATE Sensor_Type SET ETC=396 WHERE ID=8; UPDATE Sensor_Type SET ETC=NULL, Unit='' WHERE ID=14;"
           "UPDATE Sensor_Type SET VMin=30, VMax=100 WHERE ID=5;"
           "UPDATE Sensor_Type SET VMin=-100, VMax=-50 WHERE ID=14;");
}
using ChartViewSeriesEdges = EditedSuite<editSeriesEdges>;

TEST_F(ChartViewSeriesEdges, DateOnlyTableAndColumnsWithoutIndexRowOrOfExcludedTypes)
{
    connect(site, *edited->server);
    TFChartView* w = open();
    EXPECT_EQ(w->SeriesCountByArea, (std::array<int, 3>{70, 41, 0}));
    EXPECT_TRUE(w->SeriesByArea[2].empty());
    const std::vector<TimeSeries*>& b = w->SeriesByArea[1];
    EXPECT_EQ(b[38]->title(), QStringLiteral("B0399011"));  // no index row, still a series
    EXPECT_EQ(b[39], nullptr);                              // type 12
    EXPECT_EQ(b[40], nullptr);                              // type 22
    EXPECT_EQ(w->kbmMemTable1->locateCode(QStringLiteral("B0399011")), -1);
    EXPECT_TRUE(velmora::IniFile().valueExists(QStringLiteral("BSeries Color"), QStringLiteral("B0399011")));
    // Checking C's sensors finds no series; the commands pass the empty slots over.
    check(w, 29);
    check(w, 7);
    EXPECT_EQ(activeTitles(w), QStringList{"B0311011"});
    w->RzButton4->click();
    EXPECT_TRUE(recorder().shown.empty());
    EXPECT_TRUE(activeTitles(w).isEmpty());
}

TEST_F(ChartViewSeriesEdges, LegendShowsAreaAndDisplayNameOrASingleBlank)
{
    connect(site, *edited->server);
    TFChartView* w = open();
    check(w, 7);
    check(w, 24);
    w->DBChart1->refresh();
    EXPECT_EQ(w->DBChart1->model().legendTexts(), (QStringList{" ", u8("1단면B 지하수위_B01")}));
}

TEST_F(ChartViewSeriesEdges, TypePresetsSetPointsUnitsAndRanges)
{
    connect(site, *edited->server);
    TFChartView* w = open();
    struct Case {
        const char* type;
        bool shown;
        const char* size;
        const char* title;
    };
    const Case cases[] = {
        {"변형률계", true, "12", "Value(με)"},
        {"지하수위계", false, "15", "Value(m)"},
        {"하중계", true, "12", "Value(t)"},
        {"균열계", false, "0", "Value()"},
    };
    for (const Case& c : cases) {
        choose(w->RzComboBox2, u8(c.type));
        EXPECT_EQ(w->CheckBox1->isChecked(), c.shown) << c.type;
        EXPECT_EQ(w->RzNumericEdit2->text(), QString::fromLatin1(c.size)) << c.type;
        EXPECT_EQ(w->DBChart1->model().leftAxis().title(), u8(c.title)) << c.type;
    }
    // Each type's options went to its own series only; the tree panel's list stays.
    EXPECT_EQ(seriesOf(w, QStringLiteral("B0311011"))->pointWidth(), 12);
    EXPECT_TRUE(seriesOf(w, QStringLiteral("B0311011"))->pointsVisible());
    EXPECT_EQ(seriesOf(w, QStringLiteral("B0511011"))->pointWidth(), 15);
    EXPECT_FALSE(seriesOf(w, QStringLiteral("B0511011"))->pointsVisible());
    EXPECT_EQ(seriesOf(w, QStringLiteral("B0811012"))->pointHeight(), 12);
    EXPECT_EQ(w->RzComboBox1->currentIndex(), 0);
    // The walk leaves the last index row's code current.
    EXPECT_EQ(w->CurrentSensorCode, QStringLiteral("C1411011"));

    // Ranges: the minimum gives way to the maximum edit as it stands.
    struct Range {
        const char* type;
        double min;
        double max;
        const char* minText;
    };
    for (const Range& r : {Range{"지하수위계", 24, 100, "24.0"}, Range{"균열계", -100, -50, "-100.0"}}) {
        w->RzSpinEdit3->setValue(-24);
        w->RzSpinEdit4->setValue(24);
        choose(w->RzComboBox2, u8(r.type));
        EXPECT_EQ(w->DBChart1->model().leftAxis().minimum(), r.min) << r.type;
        EXPECT_EQ(w->DBChart1->model().leftAxis().maximum(), r.max) << r.type;
        EXPECT_EQ(w->RzSpinEdit3->text(), QString::fromLatin1(r.minText)) << r.type;
    }
}

// --- Mouse-down and colours -----------------------------------------------------------------

TEST_F(ChartViewTest, MouseDownShowsTheSelectedSensorAndAPickedColourIsKeptEvenAfterADisconnect)
{
    connect();
    TFChartView* w = open();
    w->show();
    w->RzCheckTree1->expandAll();
    auto centre = [&](int n) { return w->RzCheckTree1->visualItemRect(node(w, n)).center(); };
    const TimeSeries* strain = seriesOf(w, QStringLiteral("B0311021"));

    // A click on a sensor's name selects it and shows its code and colour.
    QTest::mouseClick(w->RzCheckTree1->viewport(), Qt::LeftButton, Qt::NoModifier, centre(8));
    EXPECT_EQ(w->Label4->text(), QStringLiteral("B0311021"));
    EXPECT_EQ(w->AdvOfficeColorSelector1->selectedColor(), strain->colorValue());
    EXPECT_EQ(w->CurrentSensorCode, QStringLiteral("B0311021"));

    // Away from any node, or on a node that is not the selected one: nothing.
    w->RzCheckTree1MouseDown(QPoint(5, w->RzCheckTree1->viewport()->height() - 2));
    w->RzCheckTree1MouseDown(centre(9));
    EXPECT_EQ(w->Label4->text(), QStringLiteral("B0311021"));
    // The selected type node: its text and black.
    QTest::mouseClick(w->RzCheckTree1->viewport(), Qt::LeftButton, Qt::NoModifier, centre(15));
    EXPECT_EQ(w->Label4->text(), u8("하중계"));
    EXPECT_EQ(w->AdvOfficeColorSelector1->selectedColor(), velmora::winBlack);
    EXPECT_EQ(w->CurrentSensorCode, QStringLiteral("B0311021"));

    // Back to the sensor, then the connection goes: the colour picked still
    // recolours its series and is stored under its code.
    QTest::mouseClick(w->RzCheckTree1->viewport(), Qt::LeftButton, Qt::NoModifier, centre(8));
    site.SensorIDConnection->close();
    site.DBConnection->close();
    emit w->AdvOfficeColorSelector1->colorPicked(velmora::winRgb(0, 128, 255));
    EXPECT_EQ(strain->colorValue(), velmora::winRgb(0, 128, 255));
    EXPECT_EQ(velmora::IniFile().readInteger(QStringLiteral("BSeries Color"), QStringLiteral("B0311021"), -1),
              velmora::winRgb(0, 128, 255));
    // Without the connection a mouse-down does nothing.
    QTest::mouseClick(w->RzCheckTree1->viewport(), Qt::LeftButton, Qt::NoModifier, centre(9));
    EXPECT_EQ(w->Label4->text(), QStringLiteral("B0311021"));
}

// --- Value and time axes ------------------------------------------------------------------

TEST_F(ChartViewTest, ValueZoomMovesEachEndByTwoAndAHalfPercentAndTheEditsGiveWay)
{
    connect();
    TFChartView* w = open();
    velmora::chart::Axis& value = w->DBChart1->model().leftAxis();
    struct Case {
        QPushButton* button;
        double min;
        double max;
        const char* minText;
        const char* maxText;
    };
    for (const Case& c : {Case{w->RzButton1, -25.2, 25.2, "-25.2", "25.2"}, Case{w->RzButton2, -22.8, 22.8, "-22.8", "22.8"}}) {
        w->RzSpinEdit3->setValue(-24);
        w->RzSpinEdit4->setValue(24);
        c.button->click();
        EXPECT_DOUBLE_EQ(value.minimum(), c.min);
        EXPECT_DOUBLE_EQ(value.maximum(), c.max);
        EXPECT_EQ(w->RzSpinEdit3->text(), QString::fromLatin1(c.minText));
        EXPECT_EQ(w->RzSpinEdit4->text(), QString::fromLatin1(c.maxText));
    }

    // Typed past the other edit, the typed edit gives way; one point is allowed.
    w->RzSpinEdit3->setValue(-25);
    w->RzSpinEdit4->setValue(25);
    type(w->RzSpinEdit3, "30");
    EXPECT_EQ(w->RzSpinEdit3->text(), QStringLiteral("25.0"));
    EXPECT_EQ(value.minimum(), 25.0);
    EXPECT_EQ(value.maximum(), 25.0);
    // "-1.0" becomes "-7" by one keystroke, so -7 alone decides.
    w->RzSpinEdit3->setValue(-5);
    w->RzSpinEdit4->setValue(-1);
    w->RzSpinEdit4->lineEdit()->setSelection(1, 3);
    QTest::keyClicks(w->RzSpinEdit4->lineEdit(), QStringLiteral("7"));
    EXPECT_EQ(w->RzSpinEdit4->text(), QStringLiteral("-5.0"));
    EXPECT_EQ(value.minimum(), -5.0);
    EXPECT_EQ(value.maximum(), -5.0);
    EXPECT_TRUE(recorder().errors().isEmpty());
}

// A negative maximum typed key by key: the "-" on its way is no value yet, so
// the maximum does not give way to the minimum before the digit comes.
TEST_F(ChartViewTest, ANegativeMaximumCanBeTyped)
{
    connect();
    TFChartView* w = open();
    velmora::chart::Axis& value = w->DBChart1->model().leftAxis();
    w->RzSpinEdit3->setValue(-5);
    w->RzSpinEdit4->setValue(25);
    recorder().clear();
    type(w->RzSpinEdit4, "-1");
    EXPECT_EQ(value.maximum(), -1.0);
    QTest::keyClick(w->RzSpinEdit4, Qt::Key_Return);
    EXPECT_EQ(w->RzSpinEdit4->text(), QStringLiteral("-1.0"));
    EXPECT_EQ(w->RzSpinEdit3->text(), QStringLiteral("-5.0"));
    EXPECT_EQ(value.minimum(), -5.0);
    EXPECT_EQ(value.maximum(), -1.0);
    EXPECT_TRUE(recorder().shown.empty());
}

TEST_F(ChartViewTest, TimeZoomSpanEditAndMouseZoomKeepWholeMinutes)
{
    connect();
    TFChartView* w = open();
    check(w, 7);
    velmora::chart::ChartModel& chart = w->DBChart1->model();
    velmora::chart::Axis& time = chart.bottomAxis();
    w->DBChart1->refresh();
    ASSERT_TRUE(time.automatic());  // the set-up left it automatic
    const double t0 = time.minimum() + 1.0;
    const double minute = velmora::oneMinute;
    auto span = [&] { return (time.maximum() - time.minimum()) / minute; };
    // A fixed axis of 62.7 minutes, the span edit showing another number.
    auto fixed627 = [&] {
        time.setAutomatic(false);
        time.setRange(t0, t0 + 62.7 * minute);
        EXPECT_EQ(w->RzSpinEdit5->text(), QStringLiteral("10080"));
    };

    fixed627();
    w->RzButton5->click();
    EXPECT_EQ(w->RzSpinEdit5->text(), QStringLiteral("65"));
    EXPECT_NEAR(span(), 65.0, 1e-6);
    w->RzSpinEdit5->setValue(10080);
    fixed627();
    w->RzButton6->click();
    EXPECT_EQ(w->RzSpinEdit5->text(), QStringLiteral("59"));
    EXPECT_NEAR(span(), 59.0, 1e-6);

    // A mouse zoom to 62.7 minutes shows 63 and cuts the axis to it.
    chart.zoom({{&time, t0, t0 + 62.7 * minute}, {&chart.leftAxis(), -1.5, 0.5}});
    EXPECT_EQ(w->RzSpinEdit5->text(), QStringLiteral("63"));
    EXPECT_NEAR(span(), 63.0, 1e-6);
    EXPECT_EQ(w->RzSpinEdit3->text(), QStringLiteral("-1.5"));
    EXPECT_EQ(w->RzSpinEdit4->text(), QStringLiteral("0.5"));
    // Longer than the edit's range: 300000 minutes.
    chart.zoom({{&time, t0 - 250.0, t0}});
    EXPECT_EQ(w->RzSpinEdit5->text(), QStringLiteral("300000"));
    EXPECT_NEAR(span(), 300000.0, 1e-4);
    // The span edit on a fixed axis: 90 minutes, then none.
    w->RzSpinEdit5->setValue(90);
    EXPECT_NEAR(span(), 90.0, 1e-6);
    w->RzSpinEdit5->setValue(0);
    EXPECT_EQ(time.maximum(), time.minimum());

    // Undoing the zoom makes the axis automatic again.
    chart.undoZoom();
    EXPECT_TRUE(time.automatic());
    w->DBChart1->refresh();
    const double allReadings = span();
    EXPECT_GT(allReadings, 20 * 1440.0);
    // A span typed into the edit fixes the axis from the range shown.
    type(w->RzSpinEdit5, "120");
    EXPECT_FALSE(time.automatic());
    EXPECT_NEAR(span(), 120.0, 1e-6);
    EXPECT_TRUE(recorder().errors().isEmpty());
}

// --- The alarm band -------------------------------------------------------------------------

TEST_F(ChartViewTest, BandDragSetsTheLimitFromTheMovedEdge)
{
    connect();
    TFChartView* w = open();
    struct Case {
        double start;
        double end;
        double limit;
        const char* edit;
        double band;
    };
    const Case cases[] = {
        {2, -3.456, 3.456, "3.46", 3.46},  // the end edge
        {2.5, -2, 2.5, "2.5", 2.5},        // the start edge
        {2.004, -2, 2, "2", 2},            // too little a move: counts as the end, back to 2
        {-1.2, -2, 1.2, "1.2", 1.2},       // the start dragged past zero
    };
    velmora::registry::Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\VelmoraQRTClient"), true));
    for (const Case& c : cases) {
        w->RzNumericEdit1->setValue(2);
        w->RzButton7->click();
        w->ChartTool4->setStart(c.start);
        w->ChartTool4->setEnd(c.end);
        emit w->ChartTool4->resized();
        EXPECT_EQ(site.Limit, c.limit) << c.start << " " << c.end;
        EXPECT_EQ(reg.readFloat(QStringLiteral("Limit")), c.limit) << c.start << " " << c.end;
        EXPECT_EQ(w->RzNumericEdit1->text(), QString::fromLatin1(c.edit));
        EXPECT_EQ(w->ChartTool4->start(), c.band);
        EXPECT_EQ(w->ChartTool4->end(), -c.band);
    }

    // The same through the mouse: the lower edge dragged down in the shown chart.
    w->RzNumericEdit1->setValue(1);
    w->RzButton7->click();
    w->show();
    w->DBChart1->refresh();
    velmora::chart::ChartModel& chart = w->DBChart1->model();
    const double x = chart.bottomAxis().minimum() + 0.5 * (chart.bottomAxis().maximum() - chart.bottomAxis().minimum());
    const QPoint edge = w->DBChart1->pixelOf(chart.bottomAxis(), x, -1).toPoint();
    QTest::mousePress(w->DBChart1, Qt::LeftButton, Qt::NoModifier, edge);
    QTest::mouseMove(w->DBChart1, edge + QPoint(0, 30));
    QTest::mouseRelease(w->DBChart1, Qt::LeftButton, Qt::NoModifier, edge + QPoint(0, 30));
    // The limit is where the edge was let go: the value 30 pixels below -1.
    const double perPixel = 1.0 / (w->DBChart1->pixelOf(chart.bottomAxis(), x, -1).y() -
                                   w->DBChart1->pixelOf(chart.bottomAxis(), x, 0).y());
    EXPECT_NEAR(site.Limit, 1.0 + 30 * perPixel, perPixel);
    EXPECT_EQ(w->RzNumericEdit1->text(), w->RzNumericEdit1->textFor(site.Limit));
    EXPECT_EQ(w->ChartTool4->start(), w->RzNumericEdit1->value());
    EXPECT_EQ(w->ChartTool4->end(), -w->RzNumericEdit1->value());
    EXPECT_FALSE(chart.zoomedIn());
}

// --- Print ------------------------------------------------------------------------------------

TEST_F(ChartViewTest, ChartPrintPreviewsTheChartThroughTheMainWindowsPreviewer)
{
    ChartPreviewer previewer;
    previewer.title = u8("챠트 프린트 미리보기");
    site.ChartPreviewer1 = &previewer;
    connect();
    TFChartView* w = open();
    check(w, 7);
    w->Button2->click();
    ASSERT_EQ(recorder().shown.size(), 1u);
    EXPECT_EQ(recorder().shown[0].kind, velmora::test::Shown::Preview);
    EXPECT_EQ(recorder().shown[0].text, u8("챠트 프린트 미리보기"));
    EXPECT_EQ(previewer.chart(), w->DBChart1);
    // The page shows what the chart shows: its legend drawn anew with the entry.
    QImage page(800, 560, QImage::Format_ARGB32);
    w->DBChart1->paintPage(page);
    EXPECT_EQ(w->DBChart1->model().legendTexts(), QStringList{u8("1단면B 변형률_B01")});
}

// --- A legend look-up that the server refuses -----------------------------------------------

TEST_F(ChartViewTest, RefusedLegendLookUpIsReportedOnceUntilADrawingSucceeds)
{
    EditedInstallation noInfo([](velmora::test::SampleData&) {});
    connect(site, *noInfo.server);
    TFChartView* w = open();
    const QString sensorId = noInfo.data.path(QStringLiteral("Sensor_ID"));
    velmora::test::execSqlite(sensorId, u8("ALTER TABLE Sensor_Info RENAME TO Sensor_Info_Away;"));

    check(w, 7);
    w->DBChart1->refresh();
    ASSERT_EQ(recorder().errors().size(), 1);
    EXPECT_TRUE(recorder().errors()[0].contains(QStringLiteral("Sensor_Info")));
    // Meanwhile each entry shows its sensor code, and further drawings stay quiet.
    EXPECT_EQ(w->DBChart1->model().legendTexts(), QStringList{"B0311011"});
    check(w, 24);
    w->DBChart1->refresh();
    w->resize(w->size() + QSize(20, 20));
    w->DBChart1->model().refreshLegend();
    w->DBChart1->refresh();
    EXPECT_EQ(recorder().errors().size(), 1);
    EXPECT_EQ(w->DBChart1->model().legendTexts(), (QStringList{"B0311011", "B0511011"}));

    // The table is back: the next drawing shows the names.
    velmora::test::execSqlite(sensorId, u8("ALTER TABLE Sensor_Info_Away RENAME TO Sensor_Info;"));
    w->DBChart1->model().refreshLegend();
    w->DBChart1->refresh();
    EXPECT_EQ(w->DBChart1->model().legendTexts(), (QStringList{u8("1단면B 변형률_B01"), u8("1단면B 지하수위_B01")}));
    // Gone again after a drawing that succeeded: reported again, once.
    velmora::test::execSqlite(sensorId, u8("ALTER TABLE Sensor_Info RENAME TO Sensor_Info_Away;"));
    w->DBChart1->model().refreshLegend();
    w->DBChart1->refresh();
    w->DBChart1->model().refreshLegend();
    w->DBChart1->refresh();
    EXPECT_EQ(recorder().errors().size(), 2);
}
