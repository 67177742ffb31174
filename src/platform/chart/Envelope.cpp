// Time order, min/max pyramid and the per-pixel-column envelope of a time
// series (see Envelope.h).

#include "platform/chart/Envelope.h"

#include "platform/chart/Parallel.h"
#include "platform/core/Stamp.h"
#include "platform/data/ResultSet.h"

namespace velmora::chart {

using velmora::data::FieldType;
using velmora::data::ResultSet;
using velmora::daySerialFromStamp;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

void prefetch(const void* address)
{
    __builtin_prefetch(address);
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
    bool direct = true;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint32_t r = order[i];
        if (c.nulls[r] || (i > 0 && c.stamps[r] < c.stamps[order[i - 1]])) {
            inOrder = false;
            break;
        }
        direct = direct && r == i;
    }
    if (inOrder) {
        rows_ = order.data();
        count_ = order.size();
        direct_ = direct;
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
        if (this->stamp(mid) < stamp)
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

bool Flags::any(std::size_t from, std::size_t to) const
{
    if (from >= to)
        return false;
    const std::size_t first = from / 64;
    const std::size_t last = (to - 1) / 64;
    const std::uint64_t head = ~std::uint64_t(0) << (from % 64);
    const std::uint64_t tail = ~std::uint64_t(0) >> (63 - (to - 1) % 64);
    if (first == last)
        return words_[first] & head & tail;
    if (words_[first] & head || words_[last] & tail)
        return true;
    for (std::size_t w = first + 1; w < last; ++w)
        if (words_[w])
            return true;
    return false;
}

// ---------------------------------------------------------------------------

MinMaxPyramid::MinMaxPyramid(const Readings& readings) : readings_(readings)
{
    // Level 0 summarises blocks of points; each further level blocks of the
    // level below, until one level has at most fanOut entries. A NaN that is
    // not flagged null counts as a null.
    const std::size_t n = readings.size();
    if (n > fanOut) {
        Level first;
        const std::size_t blocks = (n + fanOut - 1) / fanOut;
        first.extents.resize(blocks);
        auto markNull = [&](std::size_t b) {
            if (first.nulls.empty())
                first.nulls.resize(blocks);
            first.nulls.set(b);
        };
        if (readings.direct()) {
            // Stored in time order: read the values and null flags straight,
            // a block at a time; a block without nulls in a plain loop.
            const double* v = readings.values();
            auto isNull = readings.nulls().begin();
            for (std::size_t b = 0; b < blocks; ++b) {
                const std::size_t from = b * fanOut;
                const std::size_t to = std::min(n, from + fanOut);
                bool nulls = false;
                for (std::size_t i = from; i < to; ++i, ++isNull)
                    nulls = nulls || *isNull;
                Extent e{infinity, -infinity};
                if (!nulls) {
                    bool nans = false;
                    for (std::size_t i = from; i < to; ++i) {
                        e.min = v[i] < e.min ? v[i] : e.min;
                        e.max = v[i] > e.max ? v[i] : e.max;
                        nans = nans || v[i] != v[i];
                    }
                    nulls = nans;
                }
                if (nulls) {
                    const Span s = scanReadings(from, to);
                    e = {s.min, s.max};
                    markNull(b);
                }
                first.extents[b] = e;
            }
        } else {
            for (std::size_t b = 0; b < blocks; ++b) {
                const Span s = scanReadings(b * fanOut, std::min(n, (b + 1) * fanOut));
                first.extents[b] = {s.min, s.max};
                if (s.hasNull)
                    markNull(b);
            }
        }
        anyNull_ = !first.nulls.empty();
        levels_.push_back(std::move(first));
        while (levels_.back().extents.size() > fanOut) {
            const Level& below = levels_.back();
            const std::size_t count = below.extents.size();
            Level next;
            const std::size_t blocks = (count + fanOut - 1) / fanOut;
            next.extents.resize(blocks);
            if (anyNull_)
                next.nulls.resize(blocks);
            for (std::size_t b = 0; b < blocks; ++b) {
                const Span s = scanLevel(below, b * fanOut, std::min(count, (b + 1) * fanOut));
                next.extents[b] = {s.min, s.max};
                if (s.hasNull)
                    next.nulls.set(b);
            }
            levels_.push_back(std::move(next));
        }
        all_ = scanLevel(levels_.back(), 0, levels_.back().extents.size());
    } else {
        all_ = scanReadings(0, n);
        anyNull_ = all_.hasNull;
    }
}

Span MinMaxPyramid::scanReadings(std::size_t from, std::size_t to) const
{
    Span s;
    if (readings_.direct() && !levels_.empty() &&
        (!anyNull_ || !levels_[0].nulls.any(from / fanOut, (to + fanOut - 1) / fanOut))) {
        const double* v = readings_.values();
        for (std::size_t i = from; i < to; ++i)
            s.add(v[i]);
        return s;
    }
    for (std::size_t i = from; i < to; ++i) {
        const double v = readings_.value(i);
        if (std::isnan(v))
            s.hasNull = true;
        else
            s.add(v);
    }
    return s;
}

Span MinMaxPyramid::scanLevel(const Level& level, std::size_t from, std::size_t to) const
{
    Span s;
    const Extent* e = level.extents.data();
    for (std::size_t i = from; i < to; ++i) {
        s.min = e[i].min < s.min ? e[i].min : s.min;
        s.max = e[i].max > s.max ? e[i].max : s.max;
    }
    s.hasNull = anyNull_ && level.nulls.any(from, to);
    return s;
}

Span MinMaxPyramid::range(std::size_t from, std::size_t to) const
{
    // Scan the ragged ends at each level and go up with the whole blocks
    // between them.
    Span s;
    int level = -1;
    while (from < to) {
        auto scan = [&](std::size_t a, std::size_t b) {
            return level < 0 ? scanReadings(a, b) : scanLevel(levels_[std::size_t(level)], a, b);
        };
        if (level + 1 >= int(levels_.size()) || to - from < 2 * fanOut) {
            s.merge(scan(from, to));
            break;
        }
        const std::size_t a = (from + fanOut - 1) / fanOut;
        const std::size_t b = to / fanOut;
        if (a >= b) {
            s.merge(scan(from, to));
            break;
        }
        s.merge(scan(from, a * fanOut));
        s.merge(scan(b * fanOut, to));
        from = a;
        to = b;
        ++level;
    }
    return s;
}

std::size_t MinMaxPyramid::firstNull(std::size_t from, std::size_t to) const
{
    if (!anyNull_)
        return to;
    std::size_t i = from;
    while (i < to) {
        if (levels_.empty() || i % fanOut != 0 || i + fanOut > to) {
            if (std::isnan(readings_.value(i)))
                return i;
            ++i;
            continue;
        }
        // At the start of a whole block: skip the largest block without
        // nulls that starts here and fits, or look inside a block with one.
        std::size_t size = fanOut;
        std::size_t level = 0;
        if (levels_[0].nulls.test(i / fanOut)) {
            for (const std::size_t end = i + fanOut; i < end; ++i)
                if (std::isnan(readings_.value(i)))
                    return i;
            continue;
        }
        while (level + 1 < levels_.size() && i % (size * fanOut) == 0 && i + size * fanOut <= to &&
               !levels_[level + 1].nulls.test(i / (size * fanOut))) {
            size *= fanOut;
            ++level;
        }
        i += size;
    }
    return to;
}

void MinMaxPyramid::prefetch(std::size_t position, int depth) const
{
    // A run starting or ending at `position` reads the block around it at
    // each level it passes.
    std::size_t block = position / fanOut * fanOut;
    if (readings_.direct()) {
        const double* v = readings_.values() + block;
        velmora::chart::prefetch(v);
        velmora::chart::prefetch(v + fanOut - 1);
    }
    for (int l = 0; l < depth && l < int(levels_.size()); ++l) {
        block = block / fanOut / fanOut * fanOut;
        const Extent* e = levels_[std::size_t(l)].extents.data() + block;
        for (std::size_t k = 0; k < fanOut; k += 4)
            velmora::chart::prefetch(e + k);
    }
}

std::size_t MinMaxPyramid::bytes() const
{
    std::size_t n = 0;
    for (const Level& l : levels_)
        n += l.extents.capacity() * sizeof(Extent) + l.nulls.bytes();
    return n;
}

// ---------------------------------------------------------------------------

void ColumnBounds::find(const TimeOrder& order, const PixelMap& map)
{
    at.resize(std::size_t(map.columns + 2 * margin) + 1);
    const double step = (map.keyMax - map.keyMin) / map.columns;
    std::size_t from = 0;
    for (int j = -margin; j <= map.columns + margin; ++j) {
        from = order.lowerBound(velmora::stampAtOrAfterDaySerial(map.keyMin + j * step), from);
        at[std::size_t(j + margin)] = from;
    }
}

void EnvelopeBuilder::summarise(const Readings& readings, const MinMaxPyramid& pyramid, const ColumnBounds& bounds)
{
    const auto& at = bounds.at;
    const std::size_t n = at.size() - 1;
    columns_.resize(n);
    // How many levels above the readings a column's range reads: the
    // pyramid's blocks around each column boundary are fetched a few columns
    // ahead, so that the processor waits for memory once, not at each level.
    int depth = 0;
    for (std::size_t width = (at.back() - at.front()) / std::max<std::size_t>(1, n); width >= 2 * MinMaxPyramid::fanOut;
         width /= MinMaxPyramid::fanOut)
        ++depth;
    constexpr std::size_t ahead = 8;
    for (std::size_t j = 0; j < n; ++j) {
        if (j + ahead < at.size())
            pyramid.prefetch(at[j + ahead], depth);
        Column& c = columns_[j];
        c.from = at[j];
        c.count = at[j + 1] - at[j];
        if (c.count == 0)
            continue;
        c.first = readings.value(c.from);
        c.last = readings.value(c.from + c.count - 1);
        c.span = pyramid.range(c.from, c.from + c.count);
    }
}

void EnvelopeBuilder::addInk(int left, int right, double top, double bottom, EnvelopeDrawing& out)
{
    const int from = std::max(left, inkLeft_);
    const int to = std::min(right, inkLeft_ + int(ink_.size()));
    for (int x = from; x < to; ++x) {
        Ink& k = ink_[std::size_t(x - inkLeft_)];
        if (!(k.top <= k.bottom)) {
            k = {top, bottom};
        } else if (top <= k.bottom && bottom >= k.top) {
            k.top = std::min(k.top, top);
            k.bottom = std::max(k.bottom, bottom);
        } else {
            out.bars.emplace_back(x, top, 1, bottom - top);  // apart from the column's ink: on its own
        }
    }
}

void EnvelopeBuilder::build(const Readings& readings, const MinMaxPyramid& pyramid, const TimeOrder& order,
                            const ColumnBounds& bounds, const PixelMap& map, const EnvelopeSizes& sizes,
                            EnvelopeDrawing& out)
{
    out.clear();
    summarise(readings, pyramid, bounds);
    const auto& at = bounds.at;
    const double pen = sizes.lineWidth;
    const bool points = sizes.points();
    // Bars on whole pixels go through the ink of their pixel columns.
    const int reach = int(std::ceil(std::max<double>(pen, sizes.pointWidth + 1) / 2)) + 1;
    inkLeft_ = int(std::floor(map.left)) - ColumnBounds::margin - reach;
    ink_.assign(std::size_t(map.columns + 2 * (ColumnBounds::margin + reach) + 1), Ink{infinity, -infinity});
    // A bar `width` wide through x from top to bottom. A column of several
    // points spans its whole pixel, so its bars may as well sit on whole
    // pixels (`whole`): their sides then need no antialiasing.
    auto bar = [&](double x, double width, double top, double bottom, bool whole) {
        if (whole) {
            const int left = int(std::floor(x - width / 2 + 0.5));
            addInk(left, std::max(left + 1, int(std::floor(x + width / 2 + 0.5))), top, bottom, out);
        } else {
            out.bars.emplace_back(x - width / 2, top, width, bottom - top);
        }
    };
    // A stroke of the pen from y0 to y1, square ends.
    auto stroke = [&](double x, double y0, double y1, bool whole) {
        bar(x, pen, std::min(y0, y1) - pen / 2, std::max(y0, y1) + pen / 2, whole);
    };

    // The bar of a column, open while the join to the next column may still
    // lengthen it: columns without nulls have one (empty at first for a
    // column of one point: its joins make it), columns with nulls a bar for
    // each unbroken run, drawn at once.
    struct OpenBar {
        bool open = false;
        bool dense = false;
        double x = 0;
        double top = infinity;
        double bottom = -infinity;
        double fatTop = infinity;  // the point-wide bar over it (none while fatTop > fatBottom)
        double fatBottom = -infinity;
        void add(double y)
        {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    } open;
    auto closeBar = [&] {
        if (!open.open)
            return;
        open.open = false;
        if (open.fatTop <= open.fatBottom)
            bar(open.x, sizes.pointWidth + 1, open.fatTop, open.fatBottom, true);
        if (open.top <= open.bottom)
            stroke(open.x, open.top, open.bottom, open.dense);
    };

    // The column before, as far as a join to the next column needs it.
    struct Previous {
        bool exists = false;
        int column = std::numeric_limits<int>::min() / 2;  // never next to a column
        double x = 0;
        double last = nan;  // value of its last point (NaN: null)
        bool open = false;  // its bar is open
    } prev;

    // The point just before the visible range joins the first visible one.
    if (at.front() > 0) {
        const std::size_t p = at.front() - 1;
        prev.exists = true;
        prev.x = map.xOf(daySerialFromStamp(order.stamp(p)));
        prev.last = readings.value(p);
    }

    for (std::size_t j = 0; j + 1 < at.size(); ++j) {
        const Column& c = columns_[j];
        if (c.count == 0)
            continue;
        const int column = int(j) - ColumnBounds::margin;
        const bool dense = c.count >= 2;
        const bool whole = !c.span.hasNull;  // one bar (or, for one point, one place)
        double x = 0;
        OpenBar self;
        if (!dense) {
            x = map.xOf(daySerialFromStamp(order.stamp(c.from)));
            if (points && !std::isnan(c.first))
                out.points.emplace_back(x, map.yOf(c.first));
        } else {
            x = map.left + column + 0.5;
            if (whole) {
                self.add(map.yOf(c.span.max));
                self.add(map.yOf(c.span.min));
            } else {
                // Each unbroken run of two points or more gets a bar of its own.
                const std::size_t end = c.from + c.count;
                for (std::size_t run = c.from; run < end;) {
                    const std::size_t null = pyramid.firstNull(run, end);
                    if (null - run >= 2) {
                        const Span s = pyramid.range(run, null);
                        stroke(x, map.yOf(s.max), map.yOf(s.min), true);
                    }
                    run = null + 1;
                }
            }
            if (points && !c.span.empty()) {
                const double half = sizes.pointHeight / 2.0;
                self.fatTop = map.yOf(c.span.max) - half;
                self.fatBottom = map.yOf(c.span.min) + half;
            }
        }

        if (prev.exists && !std::isnan(prev.last) && !std::isnan(c.first)) {
            const double from = map.yOf(prev.last);
            const double to = map.yOf(c.first);
            if (prev.column == column - 1) {
                // Neighbouring columns: each bar reaches the middle of the join.
                const double mid = (from + to) / 2;
                if (prev.open) {
                    open.add(from);
                    open.add(mid);
                } else {
                    stroke(prev.x, from, mid, true);
                }
                if (whole) {
                    self.add(to);
                    self.add(mid);
                } else {
                    stroke(x, to, mid, true);
                }
            } else {
                out.segments.emplace_back(prev.x, from, x, to);
            }
        }
        closeBar();

        if (whole) {
            self.open = true;
            self.dense = dense;
            self.x = x;
            open = self;
        } else if (self.fatTop <= self.fatBottom) {
            bar(x, sizes.pointWidth + 1, self.fatTop, self.fatBottom, true);
        }
        prev = Previous{true, column, x, c.last, whole};
    }
    closeBar();
    for (std::size_t i = 0; i < ink_.size(); ++i)
        if (ink_[i].top <= ink_[i].bottom)
            out.bars.emplace_back(inkLeft_ + int(i), ink_[i].top, 1, ink_[i].bottom - ink_[i].top);

    // The point just after the visible range.
    if (at.back() < readings.size() && prev.exists) {
        const std::size_t p = at.back();
        const double v = readings.value(p);
        const double x = map.xOf(daySerialFromStamp(order.stamp(p)));
        if (!std::isnan(prev.last) && !std::isnan(v))
            out.segments.emplace_back(prev.x, map.yOf(prev.last), x, map.yOf(v));
    }
}

void buildAllSegments(const Readings& readings, const TimeOrder& order, const PixelMap& map, EnvelopeDrawing& out)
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
        const QPointF here(map.xOf(daySerialFromStamp(order.stamp(i))), map.yOf(v));
        if (joined)
            out.segments.emplace_back(before, here);
        out.points.push_back(here);
        before = here;
        joined = true;
    }
}

void buildPyramids(const std::vector<SeriesIndex*>& indexes)
{
    runSideBySide(indexes.size(), [&](std::size_t i) {
        indexes[i]->pyramid = std::make_unique<MinMaxPyramid>(*indexes[i]->readings);
    });
}

} // namespace velmora::chart
