// What the chart windows rely on: the axes' refusals, zoom and its undo, the
// band's resized event, the legend's text hook, gaps for null readings,
// tips, and series that follow a query through its re-queries.

#include "ChartFixture.h"

#include "platform/core/Stamp.h"
#include "support/RecordingPrompts.h"

#include <QSignalSpy>

#include <cmath>
#include <functional>

using namespace velmora::chart;
using velmora::test::ChartFixture;

namespace {

TEST(ChartAxis, RefusesAnEndPastTheOtherWithTheTextsTheWindowsShow)
{
    struct Case {
        double min, max;
        bool minimum;  // set the minimum (else the maximum)
        double value;
        const char* refusal;  // nullptr: accepted
    };
    const Case cases[] = {
        {0, 10, true, 11, "Axis Minimum Value must be <= Maximum"},
        {0, 10, true, 10, nullptr},  // a range of one value is allowed
        {0, 10, false, -1, "Axis Maximum Value must be >= Minimum"},
        {0, 10, false, 0, nullptr},
        // The chart window's set-up writes the minimum first, against the
        // layout's range: -24 is above -41 and refused.
        {-91, -41, true, -24, "Axis Minimum Value must be <= Maximum"},
        {-91, -41, false, 24, nullptr},
        {0, 10, true, std::nan(""), "Axis Minimum Value must be <= Maximum"},
    };
    for (const Case& c : cases) {
        ChartModel model;
        Axis& axis = model.leftAxis();
        axis.setRange(c.min, c.max);
        auto set = [&] { c.minimum ? axis.setMinimum(c.value) : axis.setMaximum(c.value); };
        if (c.refusal) {
            try {
                set();
                ADD_FAILURE() << "accepted " << c.value;
            } catch (const AxisError& e) {
                EXPECT_EQ(e.message(), QString::fromLatin1(c.refusal));
            }
            EXPECT_EQ(axis.minimum(), c.min);
            EXPECT_EQ(axis.maximum(), c.max);
        } else {
            EXPECT_NO_THROW(set());
            EXPECT_EQ(c.minimum ? axis.minimum() : axis.maximum(), c.value);
        }
    }
}

TEST_F(ChartFixture, ZoomFixesTheAxesAndUndoRestoresRangesAndAutomaticState)
{
    addSeries(0);
    addSeries(1);
    chart.refresh();
    ChartModel& m = chart.model();
    Axis& time = m.bottomAxis();
    Axis& value = m.leftAxis();
    ASSERT_TRUE(time.automatic());
    const double firstReading = readings.columns[0].stamps.front() / 86400000.0 + 25569.0;
    const double lastReading = readings.columns[0].stamps.back() / 86400000.0 + 25569.0;
    EXPECT_NEAR(time.minimum(), firstReading, 1e-9);  // the data's range
    EXPECT_NEAR(time.maximum(), lastReading, 1e-9);

    QSignalSpy zoomed(&m, &ChartModel::zoomed);
    QSignalSpy undone(&m, &ChartModel::zoomUndone);
    QSignalSpy scrolled(&m, &ChartModel::scrolled);
    // The handler sees the ranges after the change.
    double seenMin = 0;
    QObject::connect(&m, &ChartModel::zoomed, [&] { seenMin = value.minimum(); });

    const double t0 = time.minimum() + 0.25 * (lastReading - firstReading);
    const double t1 = time.minimum() + 0.5 * (lastReading - firstReading);
    drag(Qt::LeftButton, at(t0, 10), at(t1, -5));
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_FALSE(time.automatic());
    EXPECT_NEAR(time.minimum(), t0, 0.01);
    EXPECT_NEAR(time.maximum(), t1, 0.01);
    EXPECT_NEAR(value.minimum(), -5, 0.2);
    EXPECT_NEAR(value.maximum(), 10, 0.2);
    EXPECT_EQ(seenMin, value.minimum());

    // A second zoom, then a scroll to the left by a quarter of the plot.
    drag(Qt::LeftButton, at(t0, 5), at(t0 + (t1 - t0) / 2, 0));
    EXPECT_EQ(zoomed.count(), 2);
    const double before = time.minimum();
    const double span = time.maximum() - time.minimum();
    const QPoint middle = at(time.minimum() + span / 2, 2);
    drag(Qt::RightButton, middle, middle - QPoint(at(time.minimum() + span / 4, 2).x() - at(time.minimum(), 2).x(), 0));
    EXPECT_GE(scrolled.count(), 1);
    EXPECT_NEAR(time.minimum(), before + span / 4, span * 0.02);
    EXPECT_EQ(undone.count(), 0);

    // Toward the upper left: everything of before the first zoom comes back.
    const QPoint centre = at((time.minimum() + time.maximum()) / 2, (value.minimum() + value.maximum()) / 2);
    drag(Qt::LeftButton, centre + QPoint(60, 40), centre);
    EXPECT_EQ(undone.count(), 1);
    EXPECT_EQ(zoomed.count(), 2);
    EXPECT_TRUE(time.automatic());
    EXPECT_FALSE(value.automatic());
    EXPECT_EQ(value.minimum(), -25);
    EXPECT_EQ(value.maximum(), 25);
    EXPECT_NEAR(time.minimum(), firstReading, 1e-9);
    EXPECT_NEAR(time.maximum(), lastReading, 1e-9);
    EXPECT_FALSE(m.zoomedIn());

    // A drag too small to mean a rectangle changes nothing.
    drag(Qt::LeftButton, at(t0, 0), at(t0, 0) + QPoint(3, 3));
    EXPECT_EQ(zoomed.count(), 2);
    EXPECT_TRUE(time.automatic());
}

TEST_F(ChartFixture, BandRaisesResizedOnceWhenTheUserReleasesADraggedEdgeNeverFromCode)
{
    addSeries(0);
    ChartModel& m = chart.model();
    Band& band = m.addBand(m.leftAxis());
    QSignalSpy resized(&band, &Band::resized);
    QSignalSpy zoomed(&m, &ChartModel::zoomed);
    band.setStart(3);
    band.setEnd(-3);
    chart.refresh();
    EXPECT_EQ(resized.count(), 0);

    const double x = m.bottomAxis().minimum() + 0.3 * (m.bottomAxis().maximum() - m.bottomAxis().minimum());
    const QPoint start = at(x, 3);
    QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, start);
    for (int dy = 10; dy <= 40; dy += 10) {
        QTest::mouseMove(&chart, start - QPoint(0, dy));
        EXPECT_EQ(resized.count(), 0) << "while dragging";
    }
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, start - QPoint(0, 40));
    EXPECT_EQ(resized.count(), 1);
    EXPECT_EQ(zoomed.count(), 0);
    chart.refresh();
    EXPECT_NEAR(at(x, band.start()).y(), start.y() - 40, 1);
    EXPECT_EQ(band.end(), -3);

    // The end edge, then a press and release without a move.
    const QPoint end = at(x, -3);
    drag(Qt::LeftButton, end, end + QPoint(0, 25));
    EXPECT_EQ(resized.count(), 2);
    EXPECT_LT(band.end(), -3);
    const QPoint edge = at(x, band.end());
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, edge);
    EXPECT_EQ(resized.count(), 2);
}

TEST_F(ChartFixture, LegendHookRunsOncePerListedActiveEntryPerLegendDrawing)
{
    QStringList calls;
    ChartModel& m = chart.model();
    m.setLegendTextHook([&](const Series&, const QString& code) {
        calls << code;
        return QStringLiteral("1단면B ") + code;
    });
    TimeSeries& a = addSeries(0);                 // active, listed
    addSeries(1);                                 // active, listed
    addSeries(2, true, false);                    // active, not listed
    TimeSeries& hidden = addSeries(0, false, true);  // listed, inactive
    hidden.setTitle(QStringLiteral("HIDDEN"));
    chart.refresh();
    const QStringList listed{a.title(), m.timeSeries(1).title()};
    EXPECT_EQ(calls, listed);
    EXPECT_EQ(m.legendTexts(), QStringList({"1단면B " + listed[0], "1단면B " + listed[1]}));

    // Zoom, scroll, a band drag and repaints redraw the plot, not the legend.
    calls.clear();
    const double t = m.bottomAxis().minimum() + 0.4 * (m.bottomAxis().maximum() - m.bottomAxis().minimum());
    drag(Qt::LeftButton, at(t, 10), at(t + 0.3, 0));
    drag(Qt::RightButton, at(t, 5), at(t, 5) + QPoint(30, 10));
    chart.repaint();
    chart.refresh();
    EXPECT_TRUE(calls.isEmpty());

    // A new entry draws the legend anew: every entry once more.
    hidden.setActive(true);
    chart.refresh();
    EXPECT_EQ(calls, QStringList({listed[0], listed[1], "HIDDEN"}));
    calls.clear();
    chart.renderImage(QSize(400, 300));  // print and export draw it too
    EXPECT_EQ(calls.size(), 3);
}

TEST_F(ChartFixture, FailingLegendHookShowsTheTitleAndReportsOncePerDrawingOutsidePainting)
{
    ChartModel& m = chart.model();
    addSeries(0);
    TimeSeries& failing = addSeries(1);
    addSeries(2);
    m.setLegendTextHook([&](const Series& s, const QString& code) -> QString {
        if (&s != &failing)
            return QStringLiteral("name ") + code;
        throw velmora::Error("connection lost");
    });
    chart.refresh();
    // No handler: the standard error box, once for the drawing.
    EXPECT_EQ(velmora::test::recorder().errors(), QStringList({"connection lost"}));
    EXPECT_EQ(m.legendTexts()[1], failing.title());
    EXPECT_TRUE(m.legendTexts()[0].startsWith("name "));

    QStringList handled;
    m.setFailureHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const velmora::Error& error) {
            handled << error.message();
        }
    });
    // Painting never draws the legend: the pending drawing waits for the frame.
    m.refreshLegend();
    chart.repaint();
    EXPECT_TRUE(handled.isEmpty());
    chart.refresh();
    EXPECT_EQ(handled, QStringList({"connection lost"}));
    chart.refresh();  // nothing changed: no drawing of the legend, no report
    EXPECT_EQ(handled.size(), 1);

    // Each drawing of the legend tells whether its texts were all made, before
    // the failure is handled.
    std::vector<bool> drawn;
    QObject::connect(&m, &ChartModel::legendDrawn, [&](bool failed) {
        drawn.push_back(failed);
        EXPECT_EQ(handled.size(), failed ? 1u : 2u);
    });
    m.refreshLegend();
    chart.refresh();
    failing.setActive(false);
    chart.refresh();
    chart.renderImage(QSize(300, 200));
    EXPECT_EQ(drawn, (std::vector<bool>{true, false, false}));
}

TEST_F(ChartFixture, NullReadingIsAGapNeverADropToZero)
{
    // Sparse (points apart) and dense (many points a pixel) lines.
    for (const std::size_t rows : {std::size_t(12), std::size_t(60000)}) {
        velmora::test::ReadingsShape shape;
        shape.rows = rows;
        shape.stepMs = 600000;
        velmora::data::ResultSet flat = velmora::test::syntheticReadings(shape);
        const std::size_t gapFrom = rows / 3;
        const std::size_t gapTo = rows / 2;
        for (std::size_t i = 0; i < rows; ++i) {
            flat.columns[1].floats[i] = 10.0;
            flat.columns[1].nulls[i] = i >= gapFrom && i < gapTo;
        }
        ChartModel& m = chart.model();
        m.leftAxis().setRange(5, 15);
        m.leftAxis().setGridVisible(false);
        m.bottomAxis().setGridVisible(false);
        TimeSeries& s = m.addTimeSeries();
        s.bind(flat, 0, 1);
        s.setColor(Qt::red);
        s.setPointsVisible(false);
        s.setActive(true);
        chart.refresh();

        const QImage image = chart.grab().toImage();
        auto red = [&](QPoint p) {
            const QColor c = image.pixelColor(p);
            return c.red() - c.green() > 60;
        };
        const int y = at(s.point(0).x(), 10).y();
        const int lastBefore = at(s.point(gapFrom - 1).x(), 10).x();
        const int firstAfter = at(s.point(gapTo).x(), 10).x();
        ASSERT_GT(firstAfter - lastBefore, 8);
        EXPECT_TRUE(red({lastBefore - 3, y}) || red({lastBefore - 3, y + 1})) << rows;
        EXPECT_TRUE(red({firstAfter + 3, y}) || red({firstAfter + 3, y + 1})) << rows;
        for (int x = lastBefore + 3; x <= firstAfter - 3; ++x)
            for (int dy = -3; dy <= 3; ++dy)
                ASSERT_FALSE(red({x, y + dy})) << rows << " rows: ink in the gap at " << x;
        // Nothing anywhere below the line: no drop toward zero.
        const int bottom = at(s.point(0).x(), 5).y();
        for (int x = at(s.point(0).x(), 0).x(); x < at(s.point(rows - 1).x(), 0).x(); x += 2)
            for (int yy = y + 4; yy < bottom; yy += 3)
                ASSERT_FALSE(red({x, yy})) << rows << " rows: ink below the line at " << x << "," << yy;
        s.setActive(false);
        s.unbind();
    }
}

TEST_F(ChartFixture, SeriesOfSeveralResultsAreEachDrawnAtTheirReadings)
{
    // Three results (three time columns, as three area tables): dense, dense
    // from a later start, and sparse; each a flat line at its own level in
    // its own colour, all drawn in one frame.
    struct Line {
        std::size_t rows;
        std::int64_t stepMs;
        int startDay;
        double level;
        QColor color;
    };
    const Line lines[] = {{60000, 600000, 0, -10, Qt::red}, {30000, 600000, 100, 0, Qt::blue}, {40, 86400000, 0, 10, Qt::green}};
    std::vector<velmora::data::ResultSet> results;
    for (const Line& l : lines) {
        velmora::test::ReadingsShape shape;
        shape.rows = l.rows;
        shape.stepMs = l.stepMs;
        shape.start = shape.start.addDays(l.startDay);
        results.push_back(velmora::test::syntheticReadings(shape));
        std::fill(results.back().columns[1].floats.begin(), results.back().columns[1].floats.end(), l.level);
    }
    ChartModel& m = chart.model();
    m.leftAxis().setGridVisible(false);
    m.bottomAxis().setGridVisible(false);
    std::vector<TimeSeries*> series;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        TimeSeries& s = m.addTimeSeries();
        s.bind(results[i], 0, 1);
        s.setColor(lines[i].color);
        s.setPointsVisible(false);
        s.setActive(true);
        series.push_back(&s);
    }
    chart.refresh();

    const QImage image = chart.grab().toImage();
    // The line's own colour, antialiased toward white at most half way.
    auto inColour = [&](QPoint p, const QColor& c) {
        const QColor seen = image.pixelColor(p);
        return std::abs(seen.red() - c.red()) < 128 && std::abs(seen.green() - c.green()) < 128 &&
               std::abs(seen.blue() - c.blue()) < 128;
    };
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        const TimeSeries& s = *series[i];
        const QPointF middle = s.point(s.pointCount() / 2);
        const QPoint at = this->at(middle.x(), lines[i].level);
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy)
            found = inColour(at + QPoint(0, dy), lines[i].color);
        EXPECT_TRUE(found) << "line " << i << " at " << at.x() << "," << at.y();
    }
}

TEST_F(ChartFixture, TipShowsXAndYOfThePointUnderTheMouseThenHides)
{
    EXPECT_EQ(chart.model().tips().showDelayMs, 300);
    EXPECT_EQ(chart.model().tips().hideDelayMs, 3000);
    chart.model().tips().showDelayMs = 30;
    chart.model().tips().hideDelayMs = 300;
    TimeSeries& s = addSeries(1);
    chart.refresh();
    const QPointF p = s.point(20);
    QTest::mouseMove(&chart, at(p.x(), p.y()));
    EXPECT_TRUE(chart.tipText().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!chart.tipText().isEmpty(), 200);
    const QString expected = velmora::dateTimeFromDaySerial(p.x()).toString("yyyy-MM-dd hh:mm:ss") + " " +
                             QString::number(p.y(), 'f', 3);
    EXPECT_EQ(chart.tipText(), expected);
    QTRY_VERIFY_WITH_TIMEOUT(chart.tipText().isEmpty(), 1000);

    // Away from every point: no tip.
    QTest::mouseMove(&chart, at(p.x(), 24));
    QTest::qWait(100);
    EXPECT_TRUE(chart.tipText().isEmpty());
}

TEST(ChartBinding, SeriesFollowsItsQueryThroughCloseReopenAndDestruction)
{
    ChartModel model;
    auto* query = new velmora::data::Query;
    velmora::test::ReadingsShape shape;
    shape.rows = 100;
    query->result() = velmora::test::syntheticReadings(shape);
    query->sort(QString());  // as an open does: the query announces its result
    TimeSeries& s = model.addTimeSeries();
    s.bind(*query, QStringLiteral("날짜"), QStringLiteral("b0311001"));  // names without regard to case
    EXPECT_EQ(s.pointCount(), 100u);
    const QPointF first = s.point(0);

    query->close();
    EXPECT_EQ(s.pointCount(), 0u);
    shape.rows = 50;
    query->result() = velmora::test::syntheticReadings(shape);
    query->sort(QString());
    EXPECT_EQ(s.pointCount(), 50u);
    EXPECT_EQ(s.point(0), first);

    TimeSeries& missing = model.addTimeSeries();
    missing.bind(*query, QStringLiteral("날짜"), QStringLiteral("C9999999"));
    EXPECT_EQ(missing.pointCount(), 0u);

    delete query;
    EXPECT_FALSE(s.bound());
    EXPECT_EQ(s.pointCount(), 0u);
}

TEST_F(ChartFixture, EachChangeOfWhatASeriesReadsReachesTheNextFrame)
{
    // The drawing keeps an index of each series between frames: a new
    // binding, a result changed in place, a result changed while unbound and
    // bound again at the same address, and a query's new result must each be
    // drawn at the next frame, at the new level and with the automatic range
    // taken from it.
    ChartModel& m = chart.model();
    m.leftAxis().setAutomatic(true);
    velmora::test::ReadingsShape shape;
    shape.rows = 24;
    shape.stepMs = 3600000;
    velmora::data::ResultSet flat = velmora::test::syntheticReadings(shape);
    auto level = [](velmora::data::ResultSet& r, double v) {
        for (double& f : r.columns[1].floats)
            f = v;
    };
    velmora::data::Query query;
    TimeSeries& s = m.addTimeSeries();
    s.setColor(Qt::red);
    s.setPointsVisible(false);
    s.setActive(true);
    struct Step {
        const char* what;
        std::function<void()> change;
        double level;
    };
    const Step steps[] = {
        {"bound", [&] { level(flat, 10); s.bind(flat, 0, 1); }, 10},
        {"changed in place", [&] { level(flat, 20); s.resultChanged(); }, 20},
        {"unbound, changed, bound again", [&] { s.unbind(); level(flat, 30); s.bind(flat, 0, 1); }, 30},
        {"bound to a query",
         [&] {
             query.result() = flat;
             level(query.result(), 40);
             query.sort(QString());
             s.bind(query, flat.columns[0].name, flat.columns[1].name);
         },
         40},
        {"the query's new result",
         [&] {
             query.result() = flat;
             level(query.result(), 50);
             query.sort(QString());
         },
         50},
    };
    for (const Step& step : steps) {
        step.change();
        chart.refresh();
        EXPECT_EQ(m.leftAxis().minimum(), step.level - 1) << step.what;
        EXPECT_EQ(m.leftAxis().maximum(), step.level + 1) << step.what;
        const QImage image = chart.grab().toImage();
        const QPoint middle = at(s.point(12).x(), step.level);
        bool red = false;
        for (int dy = -1; dy <= 1 && !red; ++dy) {
            const QColor c = image.pixelColor(middle + QPoint(0, dy));
            red = c.red() - c.green() > 60;
        }
        EXPECT_TRUE(red) << step.what;
    }
}

TEST(ChartBinding, RowsOutOfTimeOrderAreDrawnInTimeOrder)
{
    velmora::test::ReadingsShape shape;
    shape.rows = 10;
    velmora::data::ResultSet r = velmora::test::syntheticReadings(shape);
    std::reverse(r.order.begin(), r.order.end());
    r.columns[0].nulls[3] = true;  // a row without a time is left out
    ChartModel model;
    TimeSeries& s = model.addTimeSeries();
    s.bind(r, 0, 1);
    ASSERT_EQ(s.pointCount(), 9u);
    for (std::size_t i = 1; i < s.pointCount(); ++i)
        EXPECT_LT(s.point(i - 1).x(), s.point(i).x());
}

TEST(ChartColours, SeriesTakeWindowsColourValues)
{
    ChartModel model;
    TimeSeries& s = model.addTimeSeries();
    s.setColorValue(7485192);  // 0x00BBGGRR: red 8, green 55, blue 114
    EXPECT_EQ(s.color(), QColor(8, 55, 114));
    EXPECT_EQ(s.colorValue(), 7485192);
}

// The displacement chart's axes: depth on the left, two manual horizontal
// axes of the given range, no time axis.
std::pair<Axis*, Axis*> addDisplacementAxes(ChartModel& m, double range)
{
    m.bottomAxis().setVisible(false);
    m.leftAxis().setRange(-71, 0);
    Axis& x = m.addCustomAxis();
    Axis& y = m.addCustomAxis();
    for (Axis* a : {&x, &y}) {
        a->setAutomatic(false);
        a->setRange(-range, range);
    }
    return {&x, &y};
}

TEST_F(ChartFixture, CustomAxesSpanTheirPartOfThePlotAndCarryProfilesAndBands)
{
    ChartModel& m = chart.model();
    auto [xp, yp] = addDisplacementAxes(m, 50);
    Axis& x = *xp;
    Axis& y = *yp;
    x.setPosition(0, 47);
    y.setPosition(53, 100);
    ProfileSeries& p = m.addProfileSeries(y);
    for (int depth = 0; depth <= 35; ++depth)
        p.addPoint(depth * 0.5, -70 + 2 * depth);
    p.setActive(true);
    Band& band = m.addBand(y);
    band.setStart(5);
    band.setEnd(-5);
    chart.refresh();

    const double left = chart.pixelOf(x, -50, 0).x();
    const double middle = chart.pixelOf(x, 50, 0).x();
    const double right = chart.pixelOf(y, 50, 0).x();
    const double yStart = chart.pixelOf(y, -50, 0).x();
    EXPECT_NEAR((middle - left) / (right - left), 0.47, 0.01);
    EXPECT_NEAR((yStart - left) / (right - left), 0.53, 0.01);

    // The profile's tip reads its own axis.
    m.tips().showDelayMs = 10;
    const QPointF point = chart.pixelOf(y, p.points()[10].x(), p.points()[10].y());
    QTest::mouseMove(&chart, point.toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(!chart.tipText().isEmpty(), 200);
    EXPECT_EQ(chart.tipText(), QStringLiteral("5 -50"));

    // Dragging the band's edge on the custom axis.
    QSignalSpy resized(&band, &Band::resized);
    const QPoint edge = chart.pixelOf(y, 5, -30).toPoint();
    drag(Qt::LeftButton, edge, edge + QPoint(20, 0));
    EXPECT_EQ(resized.count(), 1);
    EXPECT_GT(band.start(), 5);
}

// A minimum increment steps by round numbers above it where its labels would
// crowd the axis, and by itself where they have room.
TEST_F(ChartFixture, MinimumIncrementsLeaveRoomBetweenLabels)
{
    ChartModel& m = chart.model();
    Axis& depth = m.leftAxis();
    depth.setRange(-71, 0);
    depth.setMinimumIncrement(0.5);
    Axis& x = m.addCustomAxis();
    x.setAutomatic(false);
    x.setRange(-50, 50);
    x.setPosition(0, 47);
    x.setMinimumIncrement(1.0);
    chart.refresh();
    const QFontMetrics metrics(chart.font());
    const double rounds[] = {0.5, 1, 2, 5, 10, 20, 50};
    for (Axis* a : {&depth, &x}) {
        EXPECT_GT(a->increment(), a->minimumIncrement());
        EXPECT_NE(std::find(std::begin(rounds), std::end(rounds), a->increment()), std::end(rounds)) << a->increment();
    }
    const double rowPixels = chart.pixelOf(x, 0, -71 + depth.increment()).y() - chart.pixelOf(x, 0, -71).y();
    EXPECT_GE(std::fabs(rowPixels), metrics.height());
    const double columnPixels = chart.pixelOf(x, x.increment(), 0).x() - chart.pixelOf(x, 0, 0).x();
    EXPECT_GE(columnPixels, metrics.horizontalAdvance(QStringLiteral("-50")));
    // Half the step would crowd.
    EXPECT_LT(std::fabs(rowPixels) / 2, metrics.height() + 4.0);

    // Room enough: the step itself.
    depth.setRange(-3, 0);
    chart.refresh();
    EXPECT_EQ(depth.increment(), 0.5);
    // Turned off, the increment stays as set.
    depth.setMinimumIncrement(0);
    depth.setIncrement(0.25);
    depth.setRange(-71, 0);
    chart.refresh();
    EXPECT_EQ(depth.increment(), 0.25);
}

// Two custom axes side by side leave out the labels at their facing ends
// where those would run into each other ("200-200"); far enough apart, every
// label is drawn.
TEST_F(ChartFixture, FacingEndsOfAdjacentAxesKeepTheirLabelsApart)
{
    auto [xp, yp] = addDisplacementAxes(chart.model(), 200);
    Axis& x = *xp;
    Axis& y = *yp;
    x.setIncrement(100);
    y.setIncrement(100);
    // Whether any label ink (dark text; the grid is light) lies in the gap
    // between the two axes, around the foot of the plot.
    auto inkInGap = [&] {
        chart.refresh();
        const QImage image = chart.grab().toImage();
        const QPointF end = chart.pixelOf(x, 200, -71);
        const QPointF start = chart.pixelOf(y, -200, -71);
        const int rows = 2 * QFontMetrics(chart.font()).height();
        int ink = 0;
        for (int px = int(end.x()) + 2; px < int(start.x()) - 1; ++px)
            for (int py = std::max(0, int(end.y()) - rows); py < std::min(image.height(), int(end.y()) + rows); ++py)
                ink += qGray(image.pixel(px, py)) < 128 ? 1 : 0;
        return ink;
    };
    chart.resize(420, 500);
    x.setPosition(0, 47);
    y.setPosition(53, 100);
    EXPECT_EQ(inkInGap(), 0);
    // Far apart, the end labels are drawn (and reach into the gap).
    x.setPosition(0, 35);
    y.setPosition(65, 100);
    EXPECT_GT(inkInGap(), 0);
}

// Profiles that read their points from a table in place: read when drawn,
// let go when deactivated, the table kept alive by the series that read it.
TEST_F(ChartFixture, ProfilesReadTheirPointsFromASourceOnlyWhileDrawn)
{
    struct Table : ProfileSource {
        mutable int reads = 0;
        void appendPoints(std::size_t key, std::vector<QPointF>& out) const override
        {
            ++reads;
            for (int depth = 0; depth <= 35; ++depth)
                out.emplace_back(double(key) + depth * 0.5, -70 + 2 * depth);
        }
    };
    ChartModel& m = chart.model();
    m.bottomAxis().setVisible(false);
    m.leftAxis().setRange(-71, 0);
    Axis& x = m.addCustomAxis();
    x.setAutomatic(false);
    x.setRange(-50, 50);
    auto table = std::make_shared<Table>();
    std::weak_ptr<Table> alive = table;
    ProfileSeries& drawn = m.addProfileSeries(x);
    ProfileSeries& hidden = m.addProfileSeries(x);
    drawn.setSource(table, 3);
    hidden.setSource(table, 4);
    table.reset();
    drawn.setActive(true);
    chart.refresh();
    chart.refresh();
    EXPECT_EQ(alive.lock()->reads, 1);  // once for the drawn one, kept while drawn

    m.tips().showDelayMs = 10;
    const QPointF point = chart.pixelOf(x, drawn.points()[10].x(), drawn.points()[10].y());
    QTest::mouseMove(&chart, point.toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(!chart.tipText().isEmpty(), 200);
    EXPECT_EQ(chart.tipText(), QStringLiteral("8 -50"));
    EXPECT_EQ(alive.lock()->reads, 1);

    // Hidden and shown again: read anew.
    drawn.setActive(false);
    drawn.setActive(true);
    chart.refresh();
    EXPECT_EQ(alive.lock()->reads, 2);
    ASSERT_EQ(hidden.points().size(), 36u);
    EXPECT_EQ(hidden.points().front(), QPointF(4, -70));

    // A point added by hand keeps what was read and leaves the source.
    hidden.addPoint(9, 1);
    EXPECT_EQ(hidden.points().size(), 37u);

    m.removeProfileSeries();
    EXPECT_TRUE(alive.expired());
}

} // namespace
