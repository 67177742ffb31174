// The drawing's indexes of the time series (see SeriesIndexes.h).

#include "platform/chart/SeriesIndexes.h"

#include "platform/data/ResultSet.h"

namespace velmora::chart {

using velmora::data::ResultSet;

// Reads the series' binding first because source() fills x, y and generation, and every comparison
// below needs them. With nothing bound, the entry is erased and false is returned, so of() builds
// nothing and then finds no entry.
bool SeriesIndexes::stale(const TimeSeries& series)
{
    int x = -1;
    int y = -1;
    std::uint64_t generation = 0;
    const ResultSet* result = series.source(x, y, generation);
    const auto it = entries_.find(&series);
    if (!result) {
        if (it != entries_.end())
            entries_.erase(it);
        return false;
    }
    if (it == entries_.end())
        return true;
    const SeriesIndex* index = it->second.index.get();
    // Any one mismatch makes the index stale: a missing index, a sourceChanges() that moved since
    // building, or a different result, x or y column or generation.
    return !(index && it->second.changes == series.sourceChanges() && index->result == result &&
             index->xColumn == x && index->yColumn == y && index->generation == generation);
}

void SeriesIndexes::dropOutdated()
{
    // Reads sourceChanges() through every key pointer, so each series in entries_ must still exist
    // when this runs.
    std::erase_if(entries_, [](const auto& e) { return e.first->sourceChanges() != e.second.changes; });
}

std::unique_ptr<SeriesIndex> SeriesIndexes::start(const TimeSeries& series)
{
    auto fresh = std::make_unique<SeriesIndex>();
    // Runs only after stale() returned true, so source() returns a non-null result here; it fills
    // the three fields of the new index directly.
    fresh->result = series.source(fresh->xColumn, fresh->yColumn, fresh->generation);
    // Goes through timeOrder() so that series drawn from the same result column and generation
    // share one TimeOrder.
    fresh->order = timeOrder(*fresh->result, fresh->xColumn, fresh->generation);
    fresh->readings = std::make_unique<Readings>(*fresh->result, fresh->yColumn, *fresh->order);
    return fresh;
}

const SeriesIndex* SeriesIndexes::of(const TimeSeries& series)
{
    if (stale(series)) {
        dropOutdated();
        auto fresh = start(series);
        // Unlike build(), the pyramid is made here for this one series.
        fresh->pyramid = std::make_unique<MinMaxPyramid>(*fresh->readings);
        entries_[&series] = {series.sourceChanges(), std::move(fresh)};
    }
    // Finds nothing when stale() erased the entry because nothing drawable is bound.
    const auto it = entries_.find(&series);
    return it == entries_.end() ? nullptr : it->second.index.get();
}

void SeriesIndexes::build(ChartModel& model)
{
    // The time orders are shared between series: made here, one after the
    // other; the pyramids, which read every reading, side by side.
    dropOutdated();
    std::vector<const TimeSeries*> stale;
    std::vector<std::unique_ptr<SeriesIndex>> fresh;
    for (std::size_t i = 0; i < model.timeSeriesCount(); ++i) {
        const TimeSeries& t = model.timeSeries(i);
        if (t.active() && this->stale(t)) {
            stale.push_back(&t);
            // stale and fresh are pushed together, so stale[i] is the series of fresh[i] when they
            // are stored below.
            fresh.push_back(start(t));
        }
    }
    std::vector<SeriesIndex*> building;
    for (const auto& f : fresh)
        building.push_back(f.get());
    // Fills the pyramids of all fresh indexes in one call, after every time order exists.
    buildPyramids(building);
    for (std::size_t i = 0; i < stale.size(); ++i)
        entries_[stale[i]] = {stale[i]->sourceChanges(), std::move(fresh[i])};
}

std::shared_ptr<TimeOrder> SeriesIndexes::timeOrder(const ResultSet& result, int column, std::uint64_t generation)
{
    // Only weak references are kept, so an order lives only while some index holds it; expired
    // ones are pruned first.
    std::erase_if(orders_, [](const SharedOrder& s) { return s.order.expired(); });
    for (const SharedOrder& s : orders_)
        if (s.result == &result && s.column == column && s.generation == generation)
            if (auto order = s.order.lock())
                return order;
    // A new generation of the same result and column finds no match and gets its own order.
    auto order = std::make_shared<TimeOrder>(result, column);
    orders_.push_back({&result, column, generation, order});
    return order;
}

} // namespace velmora::chart
