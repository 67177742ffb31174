#pragma once
// The drawing's indexes of the time series (internal to the chart layer):
// for each series the time order of its result, its readings and their
// min-max pyramid (Envelope.h), built from the result the series is bound to
// and built again when that changes. The scene owns them; the model only
// tells what each series reads (TimeSeries::source) and when that changed
// (TimeSeries::sourceChanges).

#include "platform/chart/ChartModel.h"
#include "platform/chart/Envelope.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace velmora::chart {

class SeriesIndexes {
public:
    // The index of `series` for its bound result as it is now, built when
    // missing or out of date; nullptr when nothing drawable is bound.
    const SeriesIndex* of(const TimeSeries& series);
    // Builds the missing indexes of the model's active time series, several
    // at once, after letting go of every index that is out of date.
    void build(ChartModel& model);

private:
    struct Entry {
        std::uint64_t changes = 0;  // the series' sourceChanges() when built
        std::unique_ptr<SeriesIndex> index;
    };
    // True when something drawable is bound to `series` and its index was
    // built from something else (or not yet); the index is dropped when
    // nothing drawable is bound.
    bool stale(const TimeSeries& series);
    // Lets go of the indexes whose series changed what they read since.
    void dropOutdated();
    // A new index of the series' bound result, all but its pyramid.
    std::unique_ptr<SeriesIndex> start(const TimeSeries& series);
    // The time order of a result's column, shared by the series drawn from it.
    std::shared_ptr<TimeOrder> timeOrder(const velmora::data::ResultSet& result, int column, std::uint64_t generation);

    std::unordered_map<const TimeSeries*, Entry> entries_;
    struct SharedOrder {
        const velmora::data::ResultSet* result;
        int column;
        std::uint64_t generation;
        std::weak_ptr<TimeOrder> order;
    };
    std::vector<SharedOrder> orders_;
};

} // namespace velmora::chart
