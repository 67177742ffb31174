// Time order, min/max pyramid and the per-pixel-column envelope of a time
// series (see Envelope.h).

#include "platform/chart/Envelope.h"

#include "platform/core/Stamp.h"
#include "platform/data/DataLayer.h"

namespace velmora::chart {

using velmora::data::FieldType;
using velmora::data::ResultSet;

double keyOfStamp(std::int64_t stamp)
{
    return velmora::daySerialFromStamp(stamp);
}

namespace {
std::int64_t stampAtOrAfter(double key)
{
    return std::int64_t(std::ceil((key - velmora::unixEpochDaySerial) * double(velmora::msPerDay)));
}
} // namespace

// ---------------------------------------------------------------------------

TimeOrder::TimeOrder(const ResultSet& result, int column)
{
    if (column < 0 || column >= result.columnCount() || result.columns[std::size_t(column)].type != FieldType::DateTime)
        return;
    const auto& c = result.columns[std::size_t(column)];
    stamps_ = c.stamps.data();
    const std::vector<std::uint32_t>& order = result.order;
    bool inOrder = true;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint32_t r = order[i];
        if (c.nulls[r] || (i > 0 && c.stamps[r] < c.stamps[order[i - 1]])) {
            inOrder = false;
            break;
        }
    }
    if (inOrder) {
        rows_ = order.data();
        count_ = order.size();
        return;
    }
    for (const std::uint32_t r : order)
        if (!c.nulls[r])
            sorted_.push_back(r);
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return c.stamps[a] < c.stamps[b]; });
    sorted_.shrink_to_fit();
    rows_ = sorted_.data();
    count_ = sorted_.size();
}

std::size_t TimeOrder::lowerBound(std::int64_t stamp, std::size_t from) const
{
    std::size_t lo = from;
    std::size_t hi = count_;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (stamps_[rows_[mid]] < stamp)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

Readings::Readings(const ResultSet& result, int column, const TimeOrder& order)
    : nulls_(result.columns[std::size_t(column)].nulls),
      values_(result.columns[std::size_t(column)].floats.data()),
      order_(&order)
{
}

// ---------------------------------------------------------------------------

MinMaxPyramid::MinMaxPyramid(const Readings& readings) : readings_(readings)
{
    // Level 0 summarises blocks of points; each further level blocks of the
    // level below, until one level has at most fanOut entries.
    std::size_t below = readings.size();
    int level = -1;
    while (below > fanOut) {
        Level next;
        const std::size_t n = (below + fanOut - 1) / fanOut;
        next.min.resize(n);
        next.max.resize(n);
        next.hasNull.resize(n);
        for (std::size_t b = 0; b < n; ++b) {
            const Span s = scan(level, b * fanOut, std::min(below, (b + 1) * fanOut));
            next.min[b] = s.min;
            next.max[b] = s.max;
            next.hasNull[b] = s.hasNull;
        }
        levels_.push_back(std::move(next));
        below = n;
        ++level;
    }
}

Span MinMaxPyramid::scan(int level, std::size_t from, std::size_t to) const
{
    Span s;
    if (level < 0) {
        for (std::size_t i = from; i < to; ++i) {
            const double v = readings_.value(i);
            if (std::isnan(v))
                s.hasNull = true;
            else
                s.add(v);
        }
        return s;
    }
    const Level& l = levels_[std::size_t(level)];
    for (std::size_t i = from; i < to; ++i) {
        if (l.min[i] < s.min)
            s.min = l.min[i];
        if (l.max[i] > s.max)
            s.max = l.max[i];
        s.hasNull = s.hasNull || l.hasNull[i];
    }
    return s;
}

Span MinMaxPyramid::range(std::size_t from, std::size_t to) const
{
    // Scan the ragged ends at each level and go up with the whole blocks
    // between them.
    Span s;
    int level = -1;
    while (from < to) {
        if (level + 1 >= int(levels_.size()) || to - from < 2 * fanOut) {
            s.merge(scan(level, from, to));
            break;
        }
        const std::size_t a = (from + fanOut - 1) / fanOut;
        const std::size_t b = to / fanOut;
        if (a >= b) {
            s.merge(scan(level, from, to));
            break;
        }
        s.merge(scan(level, from, a * fanOut));
        s.merge(scan(level, b * fanOut, to));
        from = a;
        to = b;
        ++level;
    }
    return s;
}

std::size_t MinMaxPyramid::bytes() const
{
    std::size_t n = 0;
    for (const Level& l : levels_)
        n += l.min.capacity() * sizeof(double) * 2 + l.hasNull.capacity() / 8;
    return n;
}

// ---------------------------------------------------------------------------

void ColumnBounds::find(const TimeOrder& order, const PixelMap& map)
{
    at.resize(std::size_t(map.columns + 2 * margin) + 1);
    const double step = (map.keyMax - map.keyMin) / map.columns;
    std::size_t from = 0;
    for (int j = -margin; j <= map.columns + margin; ++j) {
        from = order.lowerBound(stampAtOrAfter(map.keyMin + j * step), from);
        at[std::size_t(j + margin)] = from;
    }
}

namespace {
// A pixel range on one column's vertical line; empty until something is added.
struct Bar {
    double x = 0;
    double top = std::numeric_limits<double>::infinity();
    double bottom = -std::numeric_limits<double>::infinity();
    void add(double y)
    {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    bool empty() const { return !(top <= bottom); }
};
} // namespace

void buildEnvelope(const Readings& readings, const MinMaxPyramid& pyramid, const TimeOrder& order,
                   const ColumnBounds& bounds, const PixelMap& map, int pointHeight, EnvelopeLines& out)
{
    out.clear();
    const std::size_t count = readings.size();
    const auto& at = bounds.at;
    const double half = pointHeight / 2.0;

    // The column before, as far as a join to the next column needs it.
    struct Previous {
        bool exists = false;
        int column = std::numeric_limits<int>::min() / 2;  // never next to a column
        double x = 0;
        double last = 0;        // value of its last point (NaN: null)
        std::size_t bar = 0;    // its bar in `bars`
        bool split = false;     // its points have nulls: no single bar
    } prev;

    std::vector<Bar> bars;
    bars.reserve(std::size_t(map.columns + 2 * ColumnBounds::margin));

    // The point just before the visible range joins the first visible one.
    if (at.front() > 0) {
        const std::size_t p = at.front() - 1;
        prev.exists = true;
        prev.x = map.xOf(keyOfStamp(order.stamp(p)));
        prev.last = readings.value(p);
        bars.push_back(Bar{prev.x});
        prev.bar = bars.size() - 1;
        prev.split = true;  // never folded: it lies outside the plot
    }

    for (int j = -ColumnBounds::margin; j < map.columns + ColumnBounds::margin; ++j) {
        const std::size_t a = at[std::size_t(j + ColumnBounds::margin)];
        const std::size_t b = at[std::size_t(j + ColumnBounds::margin) + 1];
        if (a == b)
            continue;
        Bar bar;
        bool split = false;
        const double first = readings.value(a);
        const double last = readings.value(b - 1);
        if (b - a == 1) {
            bar.x = map.xOf(keyOfStamp(order.stamp(a)));
            if (pointHeight > 0 && !std::isnan(first))
                out.points.emplace_back(bar.x, map.yOf(first));
        } else {
            bar.x = map.left + j + 0.5;
            const Span s = pyramid.range(a, b);
            if (!s.hasNull) {
                bar.add(map.yOf(s.max));
                bar.add(map.yOf(s.min));
            } else {
                // Each unbroken run of points gets a bar of its own.
                split = true;
                Span run;
                std::size_t runLength = 0;
                auto flush = [&] {
                    if (runLength >= 2)
                        out.line.emplace_back(bar.x, map.yOf(run.max), bar.x, map.yOf(run.min));
                    run = Span();
                    runLength = 0;
                };
                for (std::size_t i = a; i < b; ++i) {
                    const double v = readings.value(i);
                    if (std::isnan(v)) {
                        flush();
                    } else {
                        run.add(v);
                        ++runLength;
                    }
                }
                flush();
            }
            if (pointHeight > 0 && !s.empty())
                out.fatBars.emplace_back(bar.x, map.yOf(s.max) - half, bar.x, map.yOf(s.min) + half);
        }
        bars.push_back(bar);
        const std::size_t self = bars.size() - 1;

        if (prev.exists && !std::isnan(prev.last) && !std::isnan(first)) {
            const double from = map.yOf(prev.last);
            const double to = map.yOf(first);
            if (prev.column == j - 1) {
                // Neighbouring columns: each bar reaches the middle of the join.
                const double mid = (from + to) / 2;
                if (prev.split)
                    out.line.emplace_back(prev.x, from, prev.x, mid);
                else {
                    bars[prev.bar].add(from);
                    bars[prev.bar].add(mid);
                }
                if (split)
                    out.line.emplace_back(bar.x, to, bar.x, mid);
                else {
                    bars[self].add(to);
                    bars[self].add(mid);
                }
            } else {
                out.line.emplace_back(prev.x, from, bar.x, to);
            }
        }
        prev = Previous{true, j, bar.x, last, self, split};
    }

    // The point just after the visible range.
    if (at.back() < count && prev.exists) {
        const std::size_t p = at.back();
        const double v = readings.value(p);
        const double x = map.xOf(keyOfStamp(order.stamp(p)));
        if (!std::isnan(prev.last) && !std::isnan(v))
            out.line.emplace_back(prev.x, map.yOf(prev.last), x, map.yOf(v));
    }

    for (const Bar& bar : bars)
        if (!bar.empty())
            out.line.emplace_back(bar.x, bar.top, bar.x, bar.bottom);
}

void buildAllSegments(const Readings& readings, const TimeOrder& order, const PixelMap& map, EnvelopeLines& out)
{
    out.clear();
    QPointF before;
    bool joined = false;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const double v = readings.value(i);
        if (std::isnan(v)) {
            joined = false;
            continue;
        }
        const QPointF here(map.xOf(keyOfStamp(order.stamp(i))), map.yOf(v));
        if (joined)
            out.line.emplace_back(before, here);
        out.points.push_back(here);
        before = here;
        joined = true;
    }
}

} // namespace velmora::chart
