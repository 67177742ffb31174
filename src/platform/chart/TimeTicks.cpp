// The calendar steps of a time axis (see TimeTicks.h).

#include "platform/chart/TimeTicks.h"

#include "platform/core/Stamp.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmora::chart {

namespace {

// Mean Gregorian year; a month is its twelfth, 30.436875 days.
constexpr double daysPerMonth = 365.2425 / 12.0;
constexpr double daysPerYear = 365.2425;

// Month and year lengths are averages, good only for comparing spans in timeStepFor().
double unitDays(TimeUnit unit)
{
    switch (unit) {
    case TimeUnit::Second: return 1.0 / 86400.0;
    case TimeUnit::Minute: return 1.0 / 1440.0;
    case TimeUnit::Hour: return 1.0 / 24.0;
    case TimeUnit::Day: return 1.0;
    case TimeUnit::Week: return 7.0;
    case TimeUnit::Month: return daysPerMonth;
    case TimeUnit::Year: return daysPerYear;
    }
    return 1.0;
}

// Month and Year give 0; timeTicks() handles those steps by calendar before it uses this.
std::int64_t unitMs(TimeUnit unit)
{
    switch (unit) {
    case TimeUnit::Second: return 1000;
    case TimeUnit::Minute: return 60000;
    case TimeUnit::Hour: return 3600000;
    case TimeUnit::Day: return msPerDay;
    case TimeUnit::Week: return 7 * msPerDay;
    default: return 0;
    }
}

// Rounds toward negative infinity: floorDiv(-7, 12) gives 0 from the division, the remainder is
// nonzero and the signs differ, so the result is -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Months counted from January of year 0, and back.
std::int64_t monthIndex(const QDate& d)
{
    // For example, March 2024 becomes 2024 * 12 + 2 = 24290.
    return std::int64_t(d.year()) * 12 + (d.month() - 1);
}

double daySerialOfMonth(std::int64_t index)
{
    // floorDiv keeps the month between 1 and 12 for negative indexes too; 24290 gives 2024 and
    // month 3, the first of March 2024.
    const auto year = int(floorDiv(index, 12));
    const auto month = unsigned(index - std::int64_t(year) * 12 + 1);
    return daySerialFromStamp(stampFromCivil(year, month, 1));
}

} // namespace

double TimeStep::days() const
{
    return unitDays(unit) * count;
}

TimeStep timeStepFor(double spanDays, int maxTicks)
{
    static constexpr TimeStep ladder[] = {
        {TimeUnit::Second, 1}, {TimeUnit::Second, 2},  {TimeUnit::Second, 5}, {TimeUnit::Second, 10},
        {TimeUnit::Second, 15}, {TimeUnit::Second, 30}, {TimeUnit::Minute, 1}, {TimeUnit::Minute, 2},
        {TimeUnit::Minute, 5}, {TimeUnit::Minute, 10}, {TimeUnit::Minute, 15}, {TimeUnit::Minute, 30},
        {TimeUnit::Hour, 1},   {TimeUnit::Hour, 2},    {TimeUnit::Hour, 3},    {TimeUnit::Hour, 6},
        {TimeUnit::Hour, 12},  {TimeUnit::Day, 1},     {TimeUnit::Day, 2},     {TimeUnit::Week, 1},
        {TimeUnit::Week, 2},   {TimeUnit::Month, 1},   {TimeUnit::Month, 2},   {TimeUnit::Month, 3},
        {TimeUnit::Month, 6},
    };
    if (!(spanDays > 0) || !std::isfinite(spanDays))
        return ladder[0];
    // A maxTicks of zero or less still allows two steps. For example, spanDays 1 and maxTicks 5
    // give most 6; 3 hours make 8 steps and 6 hours make 4, so the result is 6 hours.
    const double most = std::max(1, maxTicks) + 1;
    for (const TimeStep& step : ladder)
        if (spanDays / step.days() <= most)
            return step;
    // Years: 1, 2, 5 times a power of ten.
    for (int power = 1; power <= 100000000; power *= 10)
        for (int round : {1, 2, 5})
            if (spanDays / (daysPerYear * round * power) <= most)
                return {TimeUnit::Year, round * power};
    return {TimeUnit::Year, 1000000000};
}

std::vector<double> timeTicks(double lo, double hi, TimeStep step)
{
    std::vector<double> ticks;
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi || step.count < 1)
        return ticks;
    // Ticks within a millisecond of an end still count as on the axis.
    const std::int64_t first = stampAtOrAfterDaySerial(lo) - 1;
    const std::int64_t last = stampFromDaySerial(hi) + 1;
    if (step.unit == TimeUnit::Month || step.unit == TimeUnit::Year) {
        const std::int64_t months = step.unit == TimeUnit::Month ? step.count : std::int64_t(step.count) * 12;
        const std::int64_t start = monthIndex(dateOfStamp(first));
        // Starts at the first multiple of `months` at or after the start month. For example, 24290
        // (March 2024) with a three-month step gives floorDiv(24292, 3) * 3 = 24291, April, so the
        // ticks fall on January, April, July and October.
        for (std::int64_t m = floorDiv(start + months - 1, months) * months;; m += months) {
            const double t = daySerialOfMonth(m);
            if (stampFromDaySerial(t) > last)
                break;
            // The first candidate can fall before `first` because the start month's first day
            // precedes lo; it is skipped.
            if (stampFromDaySerial(t) >= first)
                ticks.push_back(t);
        }
        return ticks;
    }
    const std::int64_t length = unitMs(step.unit) * step.count;
    // Days count from the day serials' origin, weeks from a Monday
    // (1970-01-05), the rest from midnight.
    const std::int64_t origin = step.unit == TimeUnit::Week  ? 4 * msPerDay
                                : step.unit == TimeUnit::Day ? stampFromCivil(1899, 12, 30)
                                                             : 0;
    // Rounds up to the first whole multiple of length past origin at or after first. For example,
    // 6-hour steps begin at the next 00:00, 06:00, 12:00 or 18:00.
    for (std::int64_t t = origin + floorDiv(first - origin + length - 1, length) * length; t <= last; t += length)
        ticks.push_back(daySerialFromStamp(t));
    return ticks;
}

QString timeTickFormat(const QString& format, TimeStep step)
{
    if (step.unit != TimeUnit::Month && step.unit != TimeUnit::Year)
        return format;
    // Any "yy" in the format, "yyyy" included, already shows the year.
    if (format.contains(QLatin1String("yy")))
        return format;
    // "MM-dd hh:mm:ss" becomes "MM-dd yyyy", and "MM-dd" with no blank also becomes "MM-dd yyyy".
    const qsizetype blank = format.indexOf(QLatin1Char(' '));
    return (blank < 0 ? format : format.left(blank)) + QStringLiteral(" yyyy");
}

} // namespace velmora::chart
