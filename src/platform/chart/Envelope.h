#pragma once
// Drawing a dense time series at the cost of the pixels it covers, not of its
// points (internal to the chart layer).
//
// - TimeOrder: the rows of a result in time order, for one date-time column
//   (the result's own row order when that is already in time order, so no
//   copy; a sorted row index otherwise). Shared by every series drawn from
//   that column.
// - MinMaxPyramid: the minimum and maximum reading of every block of 16
//   points, of 16 blocks, and so on, so the range of any run of points costs
//   a few dozen look-ups whatever its length. Null readings take no part and
//   mark their blocks.
// - Envelope: per pixel column the minimum, maximum, first and last value of
//   the visible points becomes one vertical bar; the join to the next column
//   is folded into both bars (adjacent columns) or drawn as a segment (columns
//   apart, where points are sparse); a null on either side of a join leaves a
//   gap. Columns with fewer than two points get their points drawn one by one;
//   denser ones get a bar as wide as a point instead, which looks the same.
//
// The result stays within one pixel of drawing every segment.

#include <QLineF>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace velmora::data {
class ResultSet;
}

namespace velmora::chart {

class TimeOrder {
public:
    // The rows of `result` with a time in `column`, in time order.
    TimeOrder(const velmora::data::ResultSet& result, int column);

    std::size_t size() const { return count_; }
    std::uint32_t row(std::size_t position) const { return rows_[position]; }
    std::int64_t stamp(std::size_t position) const { return stamps_[rows_[position]]; }
    // The first position whose stamp is at or after `stamp`, searching [from, size()).
    std::size_t lowerBound(std::int64_t stamp, std::size_t from) const;
    // Bytes held beyond the result itself.
    std::size_t extraBytes() const { return sorted_.capacity() * sizeof(std::uint32_t); }

private:
    std::vector<std::uint32_t> sorted_;  // empty when the result's order is used
    const std::uint32_t* rows_ = nullptr;
    const std::int64_t* stamps_ = nullptr;
    std::size_t count_ = 0;
};

struct Span {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool hasNull = false;
    bool empty() const { return !(min <= max); }
    void add(double v)
    {
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
    void merge(const Span& s)
    {
        if (s.min < min)
            min = s.min;
        if (s.max > max)
            max = s.max;
        hasNull = hasNull || s.hasNull;
    }
};

// The readings of one float column in time order.
class Readings {
public:
    Readings(const velmora::data::ResultSet& result, int column, const TimeOrder& order);
    std::size_t size() const { return order_->size(); }
    // NaN for a null reading.
    double value(std::size_t position) const
    {
        const std::uint32_t r = order_->row(position);
        return nulls_[r] ? std::numeric_limits<double>::quiet_NaN() : values_[r];
    }

private:
    const std::vector<bool>& nulls_;
    const double* values_;
    const TimeOrder* order_;
};

class MinMaxPyramid {
public:
    static constexpr std::size_t fanOut = 16;
    explicit MinMaxPyramid(const Readings& readings);
    // The readings' range over positions [from, to).
    Span range(std::size_t from, std::size_t to) const;
    Span all() const { return range(0, readings_.size()); }
    std::size_t bytes() const;

private:
    struct Level {
        std::vector<double> min;
        std::vector<double> max;
        std::vector<bool> hasNull;
    };
    Span scan(int level, std::size_t from, std::size_t to) const;
    const Readings& readings_;
    std::vector<Level> levels_;
};

// How the envelope maps values to pixels.
struct PixelMap {
    double left = 0;        // pixel of the first column's left edge
    int columns = 0;        // plot width in pixels
    double keyMin = 0;      // visible time range, day serials
    double keyMax = 1;
    double top = 0;         // pixel of the value axis maximum
    double height = 1;      // pixels from maximum to minimum
    double valueMin = 0;
    double valueMax = 1;

    double xOf(double key) const { return left + (key - keyMin) / (keyMax - keyMin) * columns; }
    double yOf(double value) const
    {
        const double y = top + (valueMax - value) / (valueMax - valueMin) * height;
        return std::clamp(y, -1.0e6, 1.0e6);
    }
};

// Positions of the time order at each pixel column boundary of a frame:
// column j holds positions [at[j + margin], at[j + margin + 1]). The columns
// run `margin` pixels past both sides of the plot, so that points just
// outside show the part of them that reaches in. Found once per frame and
// shared by the series of one time column.
struct ColumnBounds {
    static constexpr int margin = 10;
    std::vector<std::size_t> at;  // columns + 2 * margin + 1 entries
    void find(const TimeOrder& order, const PixelMap& map);
};

// What one series draws in one frame.
struct EnvelopeLines {
    std::vector<QLineF> line;     // bars and joins, pen width of the series
    std::vector<QLineF> fatBars;  // point-wide bars where points merge
    std::vector<QPointF> points;  // points drawn one by one
    void clear()
    {
        line.clear();
        fatBars.clear();
        points.clear();
    }
};

// Builds the envelope of one series. `pointHeight` > 0 asks for points.
void buildEnvelope(const Readings& readings, const MinMaxPyramid& pyramid, const TimeOrder& order,
                   const ColumnBounds& bounds, const PixelMap& map, int pointHeight, EnvelopeLines& out);

// Every segment and every point, the slow way (the reference the envelope is
// measured against, and the way few points are drawn).
void buildAllSegments(const Readings& readings, const TimeOrder& order, const PixelMap& map, EnvelopeLines& out);

// Day serial of a stamp and back (Stamp.h's conversion, at the envelope's speed).
double keyOfStamp(std::int64_t stamp);

// The index structures of a bound time series for one result generation.
struct SeriesIndex {
    const velmora::data::ResultSet* result = nullptr;
    int xColumn = -1;
    int yColumn = -1;
    std::uint64_t generation = 0;
    std::shared_ptr<TimeOrder> order;
    std::unique_ptr<Readings> readings;
    std::unique_ptr<MinMaxPyramid> pyramid;
};

} // namespace velmora::chart
