#pragma once
// A shown chart of hourly readings with a manual value axis and an automatic
// time axis, as the sensor chart window sets it up, and the mouse gestures
// the tests drive on it.

#include "platform/chart/Chart.h"
#include "support/SyntheticReadings.h"

#include <QTest>
#include <gtest/gtest.h>

namespace velmora::test {

class ChartFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReadingsShape shape;
        shape.rows = 48;
        shape.sensors = 3;
        shape.stepMs = 3600000;
        readings = syntheticReadings(shape);
        chart.resize(800, 500);
        auto& m = chart.model();
        m.bottomAxis().setDateTimeLabels(QStringLiteral("MM-dd hh:mm:ss"), true);
        m.leftAxis().setAutomatic(false);
        m.leftAxis().setRange(-25, 25);
        chart.show();
        chart.refresh();
    }

    velmora::chart::TimeSeries& addSeries(int sensor, bool active = true, bool listed = true)
    {
        auto& s = chart.model().addTimeSeries();
        s.setTitle(readings.columns[std::size_t(sensor) + 1].name);
        s.bind(readings, 0, sensor + 1);
        s.setActive(active);
        s.setShowInLegend(listed);
        return s;
    }

    QPoint at(double x, double y)
    {
        return chart.pixelOf(chart.model().bottomAxis(), x, y).toPoint();
    }

    // Press, move in a few steps, release: as a hand drags.
    void drag(Qt::MouseButton button, QPoint from, QPoint to)
    {
        QTest::mousePress(&chart, button, Qt::NoModifier, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(&chart, from + (to - from) * i / 4);
        QTest::mouseRelease(&chart, button, Qt::NoModifier, to);
        chart.refresh();
    }

    velmora::data::ResultSet readings;
    velmora::chart::Chart chart;
};

} // namespace velmora::test
