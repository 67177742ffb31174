// The time axis's ticks: the calendar step chosen for a span, where the ticks
// fall, what their labels read, and a chart of five years drawn on screen and
// on a page with its years in order.

#include "ChartFixture.h"

#include "platform/chart/TimeTicks.h"
#include "platform/core/Stamp.h"

#include <QImage>

using namespace velmora::chart;
using velmora::test::ChartFixture;

namespace {

double serial(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return velmora::daySerialFromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

QStringList texts(const std::vector<double>& ticks, const QString& format)
{
    QStringList out;
    for (double t : ticks)
        out << velmora::dateTimeFromDaySerial(t).toString(format);
    return out;
}

TEST(TimeTicks, StepFitsTheSpanOnTheCalendarLadder)
{
    struct Case {
        double span;
        TimeStep step;
    };
    const double minute = velmora::oneMinute;
    const Case cases[] = {
        {5.0 / 86400, {TimeUnit::Second, 1}},
        {60 * minute, {TimeUnit::Minute, 10}},
        {1.0, {TimeUnit::Hour, 6}},
        {7.0, {TimeUnit::Day, 2}},
        {28.0, {TimeUnit::Week, 1}},
        {90.0, {TimeUnit::Month, 1}},
        {365.0, {TimeUnit::Month, 2}},
        {400.0, {TimeUnit::Month, 3}},
        {5 * 365.25, {TimeUnit::Year, 1}},
        {40 * 365.25, {TimeUnit::Year, 10}},
        {0.0, {TimeUnit::Second, 1}},
        {-3.0, {TimeUnit::Second, 1}},
        {std::nan(""), {TimeUnit::Second, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeStepFor(c.span, 5), c.step) << c.span;
}

TEST(TimeTicks, TicksFallOnCalendarBoundaries)
{
    struct Case {
        double lo;
        double hi;
        TimeStep step;
        const char* format;
        QStringList expected;
    };
    const Case cases[] = {
        // Five years from a summer day: 1 January of each year, in order.
        {serial(2021, 7, 30, 13, 5), serial(2026, 7, 29, 9), {TimeUnit::Year, 1}, "yyyy-MM-dd",
         {"2022-01-01", "2023-01-01", "2024-01-01", "2025-01-01", "2026-01-01"}},
        // Quarters from January; a tick at an end counts.
        {serial(2023, 1, 1), serial(2023, 12, 31), {TimeUnit::Month, 3}, "yyyy-MM-dd",
         {"2023-01-01", "2023-04-01", "2023-07-01", "2023-10-01"}},
        // Months across a year's end; February's short month.
        {serial(2023, 11, 15), serial(2024, 3, 1), {TimeUnit::Month, 1}, "yyyy-MM-dd",
         {"2023-12-01", "2024-01-01", "2024-02-01", "2024-03-01"}},
        // Weeks on Mondays.
        {serial(2024, 2, 1), serial(2024, 2, 29), {TimeUnit::Week, 1}, "yyyy-MM-dd ddd",
         {"2024-02-05 Mon", "2024-02-12 Mon", "2024-02-19 Mon", "2024-02-26 Mon"}},
        // Hours from midnight, across a leap day.
        {serial(2024, 2, 28, 19, 30), serial(2024, 2, 29, 8), {TimeUnit::Hour, 6}, "MM-dd hh:mm",
         {"02-29 00:00", "02-29 06:00"}},
        {serial(2024, 2, 28, 23, 59, 58), serial(2024, 2, 29, 0, 0, 4), {TimeUnit::Second, 2}, "hh:mm:ss",
         {"23:59:58", "00:00:00", "00:00:02", "00:00:04"}},
        // Years before 1970 and a century step.
        {serial(1890, 6, 1), serial(2110, 1, 1), {TimeUnit::Year, 100}, "yyyy", {"1900", "2000", "2100"}},
        // Nothing for a reversed or empty range.
        {serial(2024, 1, 2), serial(2024, 1, 1), {TimeUnit::Day, 1}, "yyyy", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(timeTicks(c.lo, c.hi, c.step), QString::fromLatin1(c.format)), c.expected) << c.format;
}

TEST(TimeTicks, LabelsShowTheYearWhereTicksAreAMonthOrMoreApart)
{
    const QString f = QStringLiteral("MM-dd hh:mm:ss");
    EXPECT_EQ(timeTickFormat(f, {TimeUnit::Week, 2}), f);
    EXPECT_EQ(timeTickFormat(f, {TimeUnit::Month, 1}), QStringLiteral("MM-dd yyyy"));
    EXPECT_EQ(timeTickFormat(f, {TimeUnit::Year, 5}), QStringLiteral("MM-dd yyyy"));
    EXPECT_EQ(timeTickFormat(QStringLiteral("MM-dd"), {TimeUnit::Year, 1}), QStringLiteral("MM-dd yyyy"));
    EXPECT_EQ(timeTickFormat(QStringLiteral("yyyy-MM-dd hh"), {TimeUnit::Year, 1}), QStringLiteral("yyyy-MM-dd hh"));
}

// Five years of daily readings: the labels read in calendar order, each
// different from the others, on screen and on a printed page alike.
TEST_F(ChartFixture, FiveYearsReadInOrderWithTheirYearsOnScreenAndOnAPage)
{
    velmora::test::ReadingsShape shape;
    shape.rows = 5 * 365;
    shape.stepMs = velmora::msPerDay;
    shape.start = QDateTime(QDate(2021, 7, 30), QTime(12, 0));
    readings = velmora::test::syntheticReadings(shape);
    addSeries(0);
    chart.refresh();
    const Axis& time = chart.model().bottomAxis();
    auto check = [&](const QStringList& labels) {
        ASSERT_GE(labels.size(), 4);
        for (int i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].section(QLatin1Char('\n'), 0, 0), QStringLiteral("01-01")) << labels[i].toStdString();
            if (i > 0) {
                EXPECT_GT(labels[i].section(QLatin1Char('\n'), 1).toInt(), labels[i - 1].section(QLatin1Char('\n'), 1).toInt());
            }
        }
        EXPECT_TRUE(labels.contains(QStringLiteral("01-01\n2022")));
        EXPECT_FALSE(labels.join(QLatin1Char(' ')).contains(QStringLiteral("00:00:00")));
    };
    check(chart.axisLabels(time));
    QImage page(1100, 780, QImage::Format_ARGB32);
    chart.paintPage(page);
    check(chart.axisLabels(time));

    // A week shows its days with the time of day.
    auto& axis = chart.model().bottomAxis();
    axis.setAutomatic(false);
    axis.setRange(serial(2023, 3, 1), serial(2023, 3, 8));
    chart.refresh();
    // (A label at the plot's left edge that would stand out of the widget is
    // not drawn.)
    const QStringList week{"03-01\n00:00:00", "03-03\n00:00:00", "03-05\n00:00:00", "03-07\n00:00:00"};
    const QStringList drawn = chart.axisLabels(time);
    ASSERT_GE(drawn.size(), 3);
    EXPECT_EQ(drawn, week.mid(week.size() - drawn.size()));
}

} // namespace
