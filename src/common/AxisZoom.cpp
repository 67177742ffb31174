/*
 * Computes the axis buttons' zoom ranges and converts the span of a day-serial time axis into
 * minutes, each function working on a copied range.
 */
#include "common/AxisZoom.h"

#include "platform/core/Stamp.h"

#include <cmath>

namespace velmora {

double zoomStep(const AxisRange& range)
{
    return ((range.max - range.min) * 0.5) * 0.05;
}

AxisRange zoomedOut(const AxisRange& range)
{
    const double d = zoomStep(range);
    return {range.min - d, range.max + d};
}

AxisRange zoomedIn(const AxisRange& range)
{
    const double d = zoomStep(range);
    return {range.min + d, range.max - d};
}

AxisRange zoomedInGuarded(const AxisRange& range)
{
    const double d = zoomStep(range);
    AxisRange r = range;
    // The second check compares against r.min after the minimum may have moved, so the maximum is
    // never left below the minimum.
    if (!(range.min + d > range.max))
        r.min = range.min + d;
    if (!(range.max - d < r.min))
        r.max = range.max - d;
    return r;
}

double spanMinutes(const AxisRange& range)
{
    return (range.max - range.min) / oneMinute;
}

std::int64_t spanMinutesTruncated(const AxisRange& range)
{
    // Truncation goes toward zero: a span of 2.5 minutes gives 2, and one of -2.5 gives -2.
    return std::int64_t(std::trunc(spanMinutes(range)));
}

std::int64_t roundHalfEven(double value)
{
    return std::llrint(value);  // the rounding in force, which the program never changes: to nearest, ties to even
}

} // namespace velmora
