#pragma once
// The zoom steps of the chart windows' axis buttons and the conversion
// between a time axis and its span in whole minutes.
//
// One zoom step moves each end of an axis by 2.5 % of its span, computed as
// ((max - min) x 0.5) x 0.05 in double precision: "축소" (zoom out) moves the
// ends apart, "확대" (zoom in) toward each other. Time axes hold day serials
// (one minute is 1/1440 of a day, velmora::oneMinute).

#include <cstdint>

namespace velmora {

struct AxisRange {
    double min = 0.0;
    double max = 0.0;
    bool operator==(const AxisRange&) const = default;
};

// 2.5 % of the span: ((max - min) x 0.5) x 0.05.
double zoomStep(const AxisRange& range);

// Both ends moved out by one step (minimum first, then maximum).
AxisRange zoomedOut(const AxisRange& range);
// Both ends moved in by one step, without any guard: a range of one point
// stays one point, and the ends never cross since each moves by 2.5 %.
AxisRange zoomedIn(const AxisRange& range);
// Zoom in for a time axis, each end moving only while the minimum stays at or
// below the maximum: the minimum moves when min + d is not above max, then
// the maximum moves when max - d is not below the minimum as it then stands.
AxisRange zoomedInGuarded(const AxisRange& range);

// One zoom step applied to an axis (any type with minimum(), maximum(),
// setMinimum(double) and setMaximum(double): the chart layer's axis; the
// rules know no chart): the minimum set first, then the maximum. Returns the
// range set.
template <class Axis>
AxisRange zoomAxis(Axis& axis, AxisRange (*step)(const AxisRange&))
{
    const AxisRange r = step(AxisRange{axis.minimum(), axis.maximum()});
    axis.setMinimum(r.min);
    axis.setMaximum(r.max);
    return r;
}

// The span of a time axis in whole minutes, truncated toward zero (what the
// zoom buttons write into the span edit).
std::int64_t spanMinutesTruncated(const AxisRange& range);
// The span in minutes, not rounded (what a mouse zoom writes into the span edit).
double spanMinutes(const AxisRange& range);
// A number rounded to the nearest whole number, a tie going to the even one
// (how the span edit's value is taken as a count of minutes).
std::int64_t roundHalfEven(double value);

} // namespace velmora
