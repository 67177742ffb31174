// The chart window as a user works it: the time axis after a zoom and a new
// period, a typed span, the value axis after a mouse zoom or scroll, which
// sensor a picked colour lands on, and the right mouse button on the tree.
// Every step through the mouse and keys on the shown window, against the
// sample server.

#include "ChartViewFixture.h"

#include "platform/core/Stamp.h"
#include "platform/widgets/ColorSelector.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/NumericEdit.h"
#include "platform/widgets/ToolPanelTab.h"
#include "platform/widgets/SpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace chartview_test;
using velmora::chart::TimeSeries;
using velmora::test::recorder;

namespace {

class ChartViewUse : public ChartViewTest {
protected:
    // A connected window on screen with the tree opened out.
    TFChartView* openShown()
    {
        connect();
        TFChartView* w = open();
        w->show();
        w->RzCheckTree1->expandAll();
        w->DBChart1->refresh();
        return w;
    }

    static QPoint centre(TFChartView* w, int n)
    {
        return w->RzCheckTree1->visualItemRect(node(w, n)).center();
    }
    // A click on a node's check box.
    static void clickBox(TFChartView* w, int n)
    {
        QTest::mouseClick(w->RzCheckTree1->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w->RzCheckTree1->checkBoxRect(node(w, n)).center());
    }
    static void clickName(TFChartView* w, int n, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(w->RzCheckTree1->viewport(), button, Qt::NoModifier, centre(w, n));
    }
    // Types a text into a spin edit key by key.
    static void type(velmora::widgets::SpinEdit* edit, const char* text)
    {
        edit->lineEdit()->selectAll();
        QTest::keyClicks(edit->lineEdit(), QString::fromLatin1(text));
    }
    // Picks swatch i of the colour selector's drop-down.
    static void pickSwatch(TFChartView* w, int i)
    {
        auto* swatch = w->AdvOfficeColorSelector1->dropDown()->findChild<QToolButton*>(QStringLiteral("swatch%1").arg(i));
        ASSERT_NE(swatch, nullptr);
        QTest::mouseClick(swatch, Qt::LeftButton);
    }

    // The readings of the active series that fall inside the time axis's
    // range as drawn: what the plot shows.
    static std::size_t pointsShown(TFChartView* w)
    {
        w->DBChart1->refresh();
        const velmora::chart::Axis& time = w->DBChart1->model().bottomAxis();
        std::size_t shown = 0;
        for (const auto& area : w->SeriesByArea)
            for (const TimeSeries* s : area)
                if (s && s->active())
                    for (std::size_t i = 0; i < s->pointCount(); ++i)
                        if (s->point(i).x() >= time.minimum() && s->point(i).x() <= time.maximum())
                            ++shown;
        return shown;
    }
    static double lastReading(const TimeSeries* s) { return s->point(s->pointCount() - 1).x(); }
};

// --- The time axis after a zoom, and a typed span ---------------------------------

TEST_F(ChartViewUse, PeriodOrTypeChosenAfterATimeZoomDrawsTheNewReadings)
{
    TFChartView* w = openShown();
    const velmora::chart::Axis& time = w->DBChart1->model().bottomAxis();
    // Each fixes the time axis on a part of the readings, then brings others.
    struct Case {
        const char* fix;
        const char* bring;
    };
    for (const Case& c : {Case{"span", "period"}, Case{"zoom", "all"}, Case{"span", "type"}}) {
        clickBox(w, 7);
        if (QLatin1String(c.fix) == QLatin1String("span"))
            type(w->RzSpinEdit5, "60");
        else
            w->RzButton6->click();
        ASSERT_FALSE(time.automatic()) << c.fix;
        if (QLatin1String(c.bring) == QLatin1String("period")) {
            // The first three days of the sample, while the axis shows its last hour.
            const TimeSeries* s = seriesOf(w, QStringLiteral("B0311011"));
            const QDate first = velmora::dateTimeFromDaySerial(s->point(0).x()).date();
            w->RzDateTimeEdit1->setDate(first);
            w->RzDateTimeEdit2->setDate(first.addDays(2));
            w->RzButton3->click();
        } else if (QLatin1String(c.bring) == QLatin1String("all")) {
            w->RzButton4->click();
        } else {
            w->RzComboBox1->setCurrentIndex(1);
            emit w->RzComboBox1->activated(1);
        }
        clickBox(w, 15);  // the load cells: 28 series
        EXPECT_TRUE(time.automatic()) << c.fix << " " << c.bring;
        const TimeSeries* load = seriesOf(w, QStringLiteral("B0811011"));
        ASSERT_GT(load->pointCount(), 0u);
        EXPECT_EQ(pointsShown(w), 28 * load->pointCount()) << c.fix << " " << c.bring;
        EXPECT_DOUBLE_EQ(time.minimum(), load->point(0).x());
        EXPECT_DOUBLE_EQ(time.maximum(), lastReading(load));
        w->RzButton4->click();
    }
    EXPECT_TRUE(recorder().errors().isEmpty());
}

TEST_F(ChartViewUse, TypedSpanOnAnAutomaticAxisEndsAtTheNewestReading)
{
    TFChartView* w = openShown();
    velmora::chart::Axis& time = w->DBChart1->model().bottomAxis();
    clickBox(w, 7);
    w->DBChart1->refresh();
    const double newest = lastReading(seriesOf(w, QStringLiteral("B0311011")));
    ASSERT_TRUE(time.automatic());
    ASSERT_DOUBLE_EQ(time.maximum(), newest);
    const double minute = velmora::oneMinute;

    // Key by key, every span typed keeps the newest reading at the right.
    for (const char* span : {"60", "1440"}) {
        type(w->RzSpinEdit5, span);
        EXPECT_FALSE(time.automatic());
        EXPECT_NEAR(time.maximum(), newest, 1e-9) << span;
        EXPECT_NEAR(time.maximum() - time.minimum(), QByteArray(span).toDouble() * minute, 1e-9) << span;
        EXPECT_GT(pointsShown(w), 5u) << span;
    }
    // Once the zoom buttons moved the fixed axis, a span keeps its minimum.
    w->RzButton5->click();
    const double left = time.minimum();
    type(w->RzSpinEdit5, "30");
    EXPECT_DOUBLE_EQ(time.minimum(), left);
    EXPECT_NEAR(time.maximum(), left + 30 * minute, 1e-9);
    // A type preset's span leaves an automatic axis automatic.
    w->RzButton4->click();
    ASSERT_TRUE(time.automatic());
    w->RzComboBox2->setCurrentIndex(2);
    emit w->RzComboBox2->activated(2);
    EXPECT_TRUE(time.automatic());
}

// --- The value axis after the mouse ---------------------------------------------------

TEST_F(ChartViewUse, MouseZoomOrScrollNeverLeavesAnEmptyOrInvertedValueAxis)
{
    TFChartView* w = openShown();
    clickBox(w, 7);
    velmora::chart::ChartModel& chart = w->DBChart1->model();
    const velmora::chart::Axis& value = chart.leftAxis();
    const velmora::chart::Axis& time = chart.bottomAxis();
    auto pixel = [&](double t, double v) { return w->DBChart1->pixelOf(time, t, v).toPoint(); };
    auto drag = [&](Qt::MouseButton button, QPoint from, QPoint to) {
        QTest::mousePress(w->DBChart1, button, Qt::NoModifier, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(w->DBChart1, from + (to - from) * i / 4);
        QTest::mouseRelease(w->DBChart1, button, Qt::NoModifier, to);
        w->DBChart1->refresh();
    };
    type(w->RzSpinEdit3, "1");
    type(w->RzSpinEdit4, "1.5");
    w->DBChart1->refresh();
    const double t0 = time.minimum() + 0.2 * (time.maximum() - time.minimum());
    const double t1 = time.minimum() + 0.6 * (time.maximum() - time.minimum());

    // A zoom on 1.21 to 1.24: both ends round to 1.2.
    drag(Qt::LeftButton, pixel(t0, 1.24), pixel(t1, 1.21));
    EXPECT_NEAR(value.minimum(), 1.21, 0.005);
    EXPECT_NEAR(value.maximum(), 1.24, 0.005);
    EXPECT_LT(value.minimum(), value.maximum());
    EXPECT_EQ(w->RzSpinEdit3->text(), QStringLiteral("1.2"));
    EXPECT_EQ(w->RzSpinEdit4->text(), QStringLiteral("1.2"));
    const QStringList labels = w->DBChart1->axisLabels(value);
    EXPECT_GE(labels.size(), 2);
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size()) << labels.join(' ').toStdString();

    // A scroll from -2..2 up by five: 3..7, ends as the edits show them.
    chart.undoZoom();
    type(w->RzSpinEdit3, "-2");
    type(w->RzSpinEdit4, "2");
    w->DBChart1->refresh();
    // In one quick move, past the old maximum.
    const QPoint from = pixel(t0, 0);
    const QPoint to = from + (pixel(t0, -5) - pixel(t0, 0));
    QTest::mousePress(w->DBChart1, Qt::RightButton, Qt::NoModifier, from);
    QTest::mouseMove(w->DBChart1, to);
    QTest::mouseRelease(w->DBChart1, Qt::RightButton, Qt::NoModifier, to);
    w->DBChart1->refresh();
    EXPECT_NEAR(value.minimum(), 3.0, 0.15);
    EXPECT_NEAR(value.maximum() - value.minimum(), 4.0, 1e-9);
    EXPECT_EQ(w->RzSpinEdit3->value(), value.minimum());
    EXPECT_EQ(w->RzSpinEdit4->value(), value.maximum());
    EXPECT_TRUE(recorder().errors().isEmpty());
}

// --- Colours and the right button ----------------------------------------------------

TEST_F(ChartViewUse, PickedColourLandsOnlyOnTheSensorTheLabelShows)
{
    TFChartView* w = openShown();
    const QString c = QStringLiteral("CSeries Color");
    const TimeSeries* last = seriesOf(w, QStringLiteral("C1411011"));
    const velmora::WinColor lastColour = last->colorValue();
    const QString lastStored = velmora::IniFile().readString(c, QStringLiteral("C1411011"), {});
    ASSERT_NE(w->CurrentSensorCode, QString());  // left by the set-up, not by a click

    // Right after opening, and after a type choice: no sensor shown, nothing changes.
    pickSwatch(w, 3);
    w->RzComboBox2->setCurrentIndex(1);
    emit w->RzComboBox2->activated(1);
    pickSwatch(w, 4);
    EXPECT_EQ(last->colorValue(), lastColour);
    EXPECT_EQ(velmora::IniFile().readString(c, QStringLiteral("C1411011"), {}), lastStored);

    // A type node shown: still nothing.
    clickName(w, 15);
    EXPECT_EQ(w->Label4->text(), u8("하중계"));
    pickSwatch(w, 5);
    EXPECT_EQ(last->colorValue(), lastColour);

    // The sensor clicked, then a type choice moves the current code away:
    // the colour goes to the sensor shown.
    clickName(w, 8);
    ASSERT_EQ(w->Label4->text(), QStringLiteral("B0311021"));
    w->RzComboBox2->setCurrentIndex(0);
    emit w->RzComboBox2->activated(0);
    ASSERT_NE(w->CurrentSensorCode, QStringLiteral("B0311021"));
    pickSwatch(w, 16);
    const velmora::WinColor red = velmora::widgets::ColorSelector::paletteColors()[16];
    EXPECT_EQ(seriesOf(w, QStringLiteral("B0311021"))->colorValue(), red);
    EXPECT_EQ(velmora::IniFile().readInteger(QStringLiteral("BSeries Color"), QStringLiteral("B0311021"), -1), red);
    EXPECT_EQ(last->colorValue(), lastColour);
    EXPECT_EQ(velmora::IniFile().readString(c, QStringLiteral("C1411011"), {}), lastStored);
}

TEST_F(ChartViewUse, RightClickActsOnTheSelectedNodeAndSelectsNothing)
{
    TFChartView* w = openShown();
    clickName(w, 8);
    ASSERT_EQ(w->Label4->text(), QStringLiteral("B0311021"));
    clickName(w, 9, Qt::RightButton);
    EXPECT_EQ(w->RzCheckTree1->selectedNode(), node(w, 8));
    EXPECT_EQ(w->Label4->text(), QStringLiteral("B0311021"));
    EXPECT_EQ(w->AdvOfficeColorSelector1->selectedColor(), seriesOf(w, QStringLiteral("B0311021"))->colorValue());
    // On the selected node it shows that node again.
    w->Label4->clear();
    clickName(w, 8, Qt::RightButton);
    EXPECT_EQ(w->Label4->text(), QStringLiteral("B0311021"));
}


// --- Point options, the period commands unconnected, the panels ----------------------

TEST_F(ChartViewUse, PointOptionsApplyToTheChosenTypesSeriesOnlyAndNeedTheConnection)
{
    TFChartView* w = openShown();
    w->AdvToolPanelTab1->setOpenIndex(1);
    w->RzComboBox2->setCurrentIndex(w->RzComboBox2->findText(u8("하중계")));
    emit w->RzComboBox2->activated(w->RzComboBox2->currentIndex());
    const TimeSeries* load = seriesOf(w, QStringLiteral("B0811012"));
    const TimeSeries* strain = seriesOf(w, QStringLiteral("B0311011"));
    const int strainWidth = strain->pointWidth();
    const bool strainShown = strain->pointsVisible();

    w->CheckBox1->setChecked(true);
    QTest::mouseClick(w->CheckBox1, Qt::LeftButton);  // off
    w->RzNumericEdit2->selectAll();
    QTest::keyClicks(w->RzNumericEdit2, QStringLiteral("7"));
    QTest::mouseClick(w->RzButton8, Qt::LeftButton);
    for (const char* code : {"B0811010", "B0811011", "B0811012", "B0811013", "B0811073"}) {
        const TimeSeries* s = seriesOf(w, QString::fromLatin1(code));
        ASSERT_NE(s, nullptr) << code;
        EXPECT_EQ(s->pointWidth(), 7) << code;
        EXPECT_EQ(s->pointHeight(), 7) << code;
        EXPECT_FALSE(s->pointsVisible()) << code;
    }
    EXPECT_EQ(strain->pointWidth(), strainWidth);
    EXPECT_EQ(strain->pointsVisible(), strainShown);

    // Without the connection the button changes nothing.
    site.DBConnection->close();
    w->RzNumericEdit2->selectAll();
    QTest::keyClicks(w->RzNumericEdit2, QStringLiteral("3"));
    QTest::mouseClick(w->CheckBox1, Qt::LeftButton);
    QTest::mouseClick(w->RzButton8, Qt::LeftButton);
    EXPECT_EQ(load->pointWidth(), 7);
    EXPECT_FALSE(load->pointsVisible());
    EXPECT_TRUE(recorder().shown.empty());
}

TEST_F(ChartViewUse, PeriodCommandsWithoutTheConnectionLeaveChecksAndReadingsAlone)
{
    TFChartView* w = openShown();
    clickBox(w, 7);
    velmora::data::Query* b = areaQuery(w, "B");
    const std::uint64_t generation = b->resultGeneration();
    const TimeSeries* strain = seriesOf(w, QStringLiteral("B0311011"));
    const std::size_t points = strain->pointCount();
    site.DBConnection->close();
    w->RzButton3->click();
    w->RzButton4->click();
    EXPECT_EQ(b->resultGeneration(), generation);
    EXPECT_EQ(velmora::widgets::CheckTree::stateIndex(node(w, 7)), velmora::widgets::Checked);
    EXPECT_TRUE(strain->active());
    EXPECT_EQ(strain->pointCount(), points);
    EXPECT_TRUE(recorder().shown.empty());
}

TEST_F(ChartViewUse, SlidingTheSensorPanelOutFitsTheTreeAndLeavingTheTreeMovesTheFocus)
{
    TFChartView* w = openShown();
    // The window grows while the control panel is out; the sensor panel's
    // tab brings the tree back fitted at once.
    QTest::mouseClick(w->AdvToolPanelTab1, Qt::LeftButton, Qt::NoModifier, w->AdvToolPanelTab1->tabRect(1).center());
    ASSERT_EQ(w->AdvToolPanelTab1->openIndex(), 1);
    w->resize(w->size() + QSize(0, 120));
    QTest::mouseClick(w->AdvToolPanelTab1, Qt::LeftButton, Qt::NoModifier, w->AdvToolPanelTab1->tabRect(0).center());
    ASSERT_EQ(w->AdvToolPanelTab1->openIndex(), 0);
    EXPECT_EQ(w->RzCheckTree1->geometry().bottom() + 1, w->Panel1->geometry().top());
    EXPECT_EQ(w->Panel1->geometry().bottom() + 1, w->AdvToolPanel1->height());

    // The mouse leaves the tree: the focus goes to the panel.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->RzCheckTree1->setFocus();
    ASSERT_TRUE(w->RzCheckTree1->hasFocus());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w->RzCheckTree1, &leave);
    EXPECT_TRUE(w->AdvToolPanel1->hasFocus());
}


TEST_F(ChartViewUse, LegendEntryOfAnAreaLetterWithoutAnAreaRowIsASingleBlank)
{
    EditedInstallation copy([](velmora::test::SampleData&) {});
    connect(site, *copy.server);
    TFChartView* w = open();
    w->show();
    w->RzCheckTree1->expandAll();
    // The area row goes after the tree was resolved: the codes stay.
    velmora::test::execSqlite(copy.data.path(QStringLiteral("Sensor_ID")), u8("DELETE FROM Area WHERE ID='C';"));
    clickBox(w, 29);
    clickBox(w, 7);
    w->DBChart1->refresh();
    EXPECT_EQ(w->DBChart1->model().legendTexts(), (QStringList{u8("1단면B 변형률_B01"), " ", " "}));
    EXPECT_TRUE(recorder().errors().isEmpty());
}

} // namespace
