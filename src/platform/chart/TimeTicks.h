#pragma once
// Where the labelled ticks of a time axis fall and how they read: on calendar
// steps chosen for the span shown (seconds, minutes, hours, days, weeks,
// months, years), each label telling its tick apart from the others. The
// values are day serials (platform/core/Stamp.h). Window-free, tested from
// tables.

#include <QString>

#include <vector>

namespace velmora::chart {

enum class TimeUnit { Second, Minute, Hour, Day, Week, Month, Year };

struct TimeStep {
    TimeUnit unit = TimeUnit::Day;
    int count = 1;
    // The step's length in days (a month 30.436875, a year 365.2425).
    double days() const;
    bool operator==(const TimeStep&) const = default;
};

// The shortest step of the ladder 1, 2, 5, 10, 15, 30 seconds; 1, 2, 5, 10,
// 15, 30 minutes; 1, 2, 3, 6, 12 hours; 1, 2 days; 1, 2 weeks; 1, 2, 3, 6
// months; 1, 2, 5, 10, 20, 50 ... years that puts at most maxTicks + 1 steps
// into spanDays. A span that is not a positive number gets one second.
TimeStep timeStepFor(double spanDays, int maxTicks);

// The ticks from lo to hi (both included) on the step's calendar boundaries:
// seconds, minutes and hours at whole multiples of the step from midnight;
// days at whole multiples from 1899-12-30; weeks on Mondays; months on the
// first of each count-th month from January; years on 1 January of years
// divisible by the count. Empty when lo > hi or either is not finite.
std::vector<double> timeTicks(double lo, double hi, TimeStep step);

// The label format for ticks a step apart, from the axis's date-time format
// (a QDateTime format such as "MM-dd hh:mm:ss"): under a month the format
// itself; from a month on, where every time of day reads 00:00:00, the year
// "yyyy" in place of the part after the first blank (appended after a blank
// when the format has none; the format as it is when it shows the year).
QString timeTickFormat(const QString& format, TimeStep step);

} // namespace velmora::chart
