#pragma once
// Work shared out over the processor's cores (internal to the chart layer):
// the calling thread and threads of Qt's global pool take the items of one
// job in turn, so a job gets done even while the pool is busy elsewhere.

#include <cstddef>
#include <functional>

namespace velmora::chart {

// Runs work(i) for every i in [0, count), side by side; returns when every
// item has run. The items must not depend on each other. The first exception
// an item throws is thrown again here, after the other items have run.
void runSideBySide(std::size_t count, const std::function<void(std::size_t)>& work);

} // namespace velmora::chart
