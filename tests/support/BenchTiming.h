#pragma once
// The timing of benchmarks: one piece of work's wall time, and the median of
// several runs.

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace velmora::test {

// The wall time of `work` in milliseconds.
template <class Work>
double timeMs(Work&& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

// The middle value (the upper one of an even count); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace velmora::test
