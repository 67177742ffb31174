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
// - EnvelopeBuilder: per pixel column the minimum, maximum, first and last
//   value of the visible points become one vertical bar as wide as the pen,
//   an axis-aligned rectangle (which Points.h fills far faster than a pen
//   strokes a line); the join to the neighbouring column is folded into both
//   bars, a join across empty columns is a segment; a null on either side of
//   a join leaves a gap. Columns of one point keep their point's place and
//   get their points drawn one by one; where points are shown, a column of
//   several gets a bar as wide as a point instead, which looks the same.
//
// The result stays within one pixel of drawing every segment.

#include <QLineF>
#include <QPointF>
#include <QRect>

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
    std::uint32_t row(std::size_t position) const { return direct_ ? std::uint32_t(position) : rows_[position]; }
    std::int64_t stamp(std::size_t position) const { return stamps_[row(position)]; }
    // True when every position is its own row (the result's rows are stored
    // in time order), so readings need no look-up through the order.
    bool direct() const { return direct_; }
    // The first position whose stamp is at or after `stamp`, searching [from, size()).
    std::size_t lowerBound(std::int64_t stamp, std::size_t from) const;
    // Bytes held beyond the result itself.
    std::size_t extraBytes() const { return sorted_.capacity() * sizeof(std::uint32_t); }

private:
    std::vector<std::uint32_t> sorted_;  // empty when the result's order is used
    const std::uint32_t* rows_ = nullptr;
    const std::int64_t* stamps_ = nullptr;
    std::size_t count_ = 0;
    bool direct_ = false;
};

struct Span {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool hasNull = false;
    bool empty() const { return !(min <= max); }
    void add(double v)
    {
        min = v < min ? v : min;
        max = v > max ? v : max;
    }
    void merge(const Span& s)
    {
        min = s.min < min ? s.min : min;
        max = s.max > max ? s.max : max;
        hasNull = hasNull || s.hasNull;
    }
};

// The readings of one float column in time order.
class Readings {
public:
    Readings(const velmora::data::ResultSet& result, int column, const TimeOrder& order);
    std::size_t size() const { return order_->size(); }
    bool direct() const { return order_->direct(); }
    // NaN for a null reading.
    double value(std::size_t position) const
    {
        const std::uint32_t r = order_->row(position);
        return nulls_[r] ? std::numeric_limits<double>::quiet_NaN() : values_[r];
    }
    // The stored values by row (only for direct readings, where row and
    // position are the same), and the null flags by row.
    const double* values() const { return values_; }
    const std::vector<bool>& nulls() const { return nulls_; }

private:
    const std::vector<bool>& nulls_;
    const double* values_;
    const TimeOrder* order_;
};

// A set of flags, one bit each, that answers whether any in a range is set
// a word at a time.
class Flags {
public:
    void resize(std::size_t count) { words_.assign((count + 63) / 64, 0); }
    bool empty() const { return words_.empty(); }
    void set(std::size_t i) { words_[i / 64] |= std::uint64_t(1) << (i % 64); }
    bool test(std::size_t i) const { return (words_[i / 64] >> (i % 64)) & 1; }
    // Any of [from, to) set.
    bool any(std::size_t from, std::size_t to) const;
    std::size_t bytes() const { return words_.capacity() * sizeof(std::uint64_t); }

private:
    std::vector<std::uint64_t> words_;
};

class MinMaxPyramid {
public:
    static constexpr std::size_t fanOut = 16;
    explicit MinMaxPyramid(const Readings& readings);
    // The readings' range over positions [from, to).
    Span range(std::size_t from, std::size_t to) const;
    Span all() const { return all_; }
    // The first null (or NaN) reading in [from, to); `to` when there is none.
    std::size_t firstNull(std::size_t from, std::size_t to) const;
    std::size_t bytes() const;
    // Asks the processor to fetch what range() reads around `position` when
    // a run starts or ends there, `depth` levels up, ahead of the call.
    void prefetch(std::size_t position, int depth) const;

private:
    // Of the non-null readings of one block (an empty span when none).
    struct Extent {
        double min;
        double max;
    };
    struct Level {
        std::vector<Extent> extents;
        Flags nulls;  // the block holds a null; empty when no reading is null
    };
    Span scanReadings(std::size_t from, std::size_t to) const;
    Span scanLevel(const Level& level, std::size_t from, std::size_t to) const;
    const Readings& readings_;
    std::vector<Level> levels_;
    bool anyNull_ = false;
    Span all_;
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

// The sizes a series draws with, in pixels; a point size of 0 draws no points.
struct EnvelopeSizes {
    double lineWidth = 2;
    int pointWidth = 0;
    int pointHeight = 0;
    bool points() const { return pointWidth > 0 && pointHeight > 0; }
};

// What one series draws in one frame.
struct EnvelopeDrawing {
    std::vector<QRectF> bars;       // filled in the series' colour
    std::vector<QLineF> segments;   // the series' pen
    std::vector<QPointF> points;    // points drawn one by one
    void clear()
    {
        bars.clear();
        segments.clear();
        points.clear();
    }
};

// Builds envelopes, keeping its working memory from frame to frame.
class EnvelopeBuilder {
public:
    void build(const Readings& readings, const MinMaxPyramid& pyramid, const TimeOrder& order,
               const ColumnBounds& bounds, const PixelMap& map, const EnvelopeSizes& sizes, EnvelopeDrawing& out);

private:
    // One pixel column's points.
    struct Column {
        std::size_t from = 0;
        std::size_t count = 0;
        Span span;           // of the non-null values; hasNull: some are null
        double first = 0;    // value of the first point (NaN: null)
        double last = 0;     // value of the last point
    };
    void summarise(const Readings& readings, const MinMaxPyramid& pyramid, const ColumnBounds& bounds);
    // Bars on whole pixels are gathered per pixel column and filled once
    // (a column's point-wide bar covers its neighbours' pixels too, and
    // neighbouring bars of the pen share one): each pixel column keeps one
    // span of ink; a bar apart from it goes out on its own.
    struct Ink {
        double top;
        double bottom;
    };
    void addInk(int left, int right, double top, double bottom, EnvelopeDrawing& out);
    std::vector<Column> columns_;
    std::vector<Ink> ink_;
    int inkLeft_ = 0;  // pixel of ink_[0]
};

// Every segment and every point, the slow way (the reference the envelope is
// measured against, and the way few points are drawn).
void buildAllSegments(const Readings& readings, const TimeOrder& order, const PixelMap& map, EnvelopeDrawing& out);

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

// Builds the pyramids of `indexes` (their readings made) side by side on the
// processor's cores; returns when all are built. The first failure, if any,
// is thrown again here.
void buildPyramids(const std::vector<SeriesIndex*>& indexes);

} // namespace velmora::chart
