/*
 * Picks the dragged band edge by comparing the start edge, rounded to hundredths, with the edit's
 * value.
 */
#include "common/LimitBand.h"

#include <cmath>

namespace velmora {

double bandStartRounded(double start)
{
    return std::fabs(std::trunc((start + 0.005) * 100.0)) / 100.0;
}

double limitAfterDrag(double start, double end, double editValue)
{
    return bandStartRounded(start) == editValue ? std::fabs(end) : std::fabs(start);
}

} // namespace velmora
