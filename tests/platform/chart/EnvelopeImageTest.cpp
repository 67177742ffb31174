// The fast drawing of dense lines against drawing every segment and every
// point: the same picture, antialiased, pen width 2, painted the way the
// screen paints it (bars filled into an image of the plot) and the way
// printers and vector output do (QPainter). Every inked pixel of one picture
// must have ink in the other within one pixel; where points merge into bars
// a few percent may differ. And the pyramid's answers against a plain scan
// of the points.

#include "platform/chart/Envelope.h"
#include "platform/chart/Points.h"
#include "platform/core/Stamp.h"
#include "support/SyntheticReadings.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <iostream>
#include <random>

using namespace velmora::chart;
using velmora::data::ResultSet;

namespace {

// The readings with rows [from, to) of the storage left out (a time gap).
ResultSet withoutRows(ResultSet r, std::size_t from, std::size_t to)
{
    for (auto& c : r.columns) {
        if (!c.stamps.empty())
            c.stamps.erase(c.stamps.begin() + std::ptrdiff_t(from), c.stamps.begin() + std::ptrdiff_t(to));
        if (!c.floats.empty())
            c.floats.erase(c.floats.begin() + std::ptrdiff_t(from), c.floats.begin() + std::ptrdiff_t(to));
        c.nulls.erase(c.nulls.begin() + std::ptrdiff_t(from), c.nulls.begin() + std::ptrdiff_t(to));
    }
    r.order.resize(r.columns[0].nulls.size());
    for (std::size_t i = 0; i < r.order.size(); ++i)
        r.order[i] = std::uint32_t(i);
    return r;
}

// The readings with only every `every`-th row kept from row `from` on
// (readings that become sparse).
ResultSet thinnedFrom(const ResultSet& r, std::size_t from, std::size_t every)
{
    ResultSet out = r;
    for (auto& c : out.columns) {
        c.stamps.clear();
        c.floats.clear();
        c.nulls.clear();
    }
    for (std::size_t i = 0; i < r.order.size(); ++i) {
        if (i >= from && (i - from) % every != 0)
            continue;
        for (std::size_t k = 0; k < r.columns.size(); ++k) {
            const auto& c = r.columns[k];
            auto& o = out.columns[k];
            if (!c.stamps.empty())
                o.stamps.push_back(c.stamps[i]);
            if (!c.floats.empty())
                o.floats.push_back(c.floats[i]);
            o.nulls.push_back(c.nulls[i]);
        }
    }
    out.order.resize(out.columns[0].nulls.size());
    for (std::size_t i = 0; i < out.order.size(); ++i)
        out.order[i] = std::uint32_t(i);
    return out;
}

QImage whiteImage(qreal ratio)
{
    QImage image(QSize(1400, 800) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

// Painted with QPainter, clipped to the plot.
QImage painted(const EnvelopeDrawing& drawing, const LineStyle& style, const QRect& plot, qreal ratio)
{
    QImage image = whiteImage(ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(plot);
    PointSprites sprites;
    paintEnvelope(painter, drawing, style, &sprites);
    return image;
}

// Painted as on screen: into an image of the plot, laid onto the picture.
QImage onScreen(const EnvelopeDrawing& drawing, const LineStyle& style, const QRect& plot, qreal ratio)
{
    QImage image = whiteImage(ratio);
    QPainter painter(&image);
    SeriesCanvas canvas;
    PointSprites sprites;
    canvas.begin(plot, ratio);
    canvas.paint(drawing, style, sprites);
    canvas.end(painter);
    return image;
}

// Share of the inked pixels of `a` within `area` with no ink of `b` within
// `reach` pixels. Ink is a pixel at least a third dark; "any ink" in the
// other picture counts antialiased fringes too.
double strayShare(const QImage& a, const QImage& b, const QRect& area, int reach, std::size_t& inked)
{
    auto dark = [](const QImage& img, int x, int y) { return 255 - qGray(img.pixel(x, y)); };
    std::size_t stray = 0;
    inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (dark(a, x, y) < 85)
                continue;
            ++inked;
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx) {
                    const int xx = x + dx;
                    const int yy = y + dy;
                    near = xx >= 0 && yy >= 0 && xx < b.width() && yy < b.height() && dark(b, xx, yy) >= 16;
                }
            stray += near ? 0 : 1;
        }
    return inked ? double(stray) / double(inked) : 0.0;
}

TEST(EnvelopeImage, StaysWithinOnePixelOfDrawingEverySegment)
{
    velmora::test::ReadingsShape shape;
    shape.rows = 262800;
    const ResultSet fiveYears = velmora::test::syntheticReadings(shape);
    shape.nullEvery = 97;
    const ResultSet withNulls = velmora::test::syntheticReadings(shape);
    // Three months missing in the middle; readings every three days in the
    // last year and a half.
    const ResultSet gap = withoutRows(fiveYears, 120000, 133000);
    const ResultSet thinning = thinnedFrom(fiveYears, 185000, 432);
    // Readings that jump between two levels across each null: the runs on
    // either side of a null must not be joined, not even within a column.
    ResultSet steps = withNulls;
    for (std::size_t i = 0; i < steps.order.size(); ++i)
        steps.columns[1].floats[i] = (i / 97 % 2) * 8.0 + steps.columns[1].floats[i] * 0.01;

    struct Case {
        const char* name;
        const ResultSet* readings;
        double days;  // visible span from the first reading; 0: all
        bool points;
        double pen;
        qreal ratio;
        double allowed;  // share of stray pixels allowed either way
    };
    const Case cases[] = {
        {"5 years of 10-minute readings", &fiveYears, 0, false, 2, 1, 0.0},
        {"the same with a null every 97 readings", &withNulls, 0, false, 2, 1, 0.0},
        {"one week of it (sparse: points one by one)", &fiveYears, 7, true, 2, 1, 0.0},
        {"two months, 4 x 4 points merging into bars", &fiveYears, 60, true, 2, 1, 0.05},
        {"5 years, 4 x 4 points merging into bars", &fiveYears, 0, true, 2, 1, 0.05},
        {"5 years with three months missing", &gap, 0, false, 2, 1, 0.0},
        {"dense readings that turn sparse", &thinning, 0, true, 2, 1, 0.05},
        {"a month of nulls every 97 readings, points", &withNulls, 30, true, 2, 1, 0.05},
        {"a jump across every null", &steps, 0, false, 2, 1, 0.0},
        {"pen width 3", &withNulls, 90, false, 3, 1, 0.0},
        // Twice the pixels show the corners of the square caps of steep
        // segments, which reach 1.4 pixels from their point, in a few pixels.
        {"a screen of twice the pixels", &thinning, 0, false, 2, 2, 0.0001},
    };
    // The plot a little inside the picture, as between a chart's axes.
    const QRect plot(37, 21, 1330, 751);
    for (const Case& c : cases) {
        const ResultSet& r = *c.readings;
        const TimeOrder order(r, 0);
        const Readings readings(r, 1, order);
        const MinMaxPyramid pyramid(readings);
        const Span all = pyramid.all();

        PixelMap map;
        map.left = plot.left();
        map.columns = plot.width();
        map.top = plot.top();
        map.height = plot.height();
        map.keyMin = velmora::daySerialFromStamp(order.stamp(0));
        map.keyMax = c.days > 0 ? map.keyMin + c.days : velmora::daySerialFromStamp(order.stamp(order.size() - 1));
        map.valueMin = all.min - 1;
        map.valueMax = all.max + 1;
        ColumnBounds bounds;
        bounds.find(order, map);

        LineStyle style;
        style.color = Qt::blue;
        style.points = c.points;
        style.penWidth = c.pen;
        EnvelopeDrawing fast;
        EnvelopeDrawing every;
        EnvelopeBuilder().build(readings, pyramid, order, bounds, map, style.sizes(), fast);
        buildAllSegments(readings, order, map, every);
        const QImage reference = painted(every, style, plot, c.ratio);
        const int reach = int(c.ratio);  // one pixel of the plot
        // The plot's outermost pixels are left out: the clip takes away the
        // neighbours beyond them where the other picture's ink may be.
        const QRect compared(plot.topLeft() * c.ratio + QPoint(reach, reach),
                             plot.bottomRight() * c.ratio + QPoint(c.ratio - 1 - reach, c.ratio - 1 - reach));
        const std::pair<const char*, QImage> pictures[] = {
            {"on screen", onScreen(fast, style, plot, c.ratio)},
            {"with QPainter", painted(fast, style, plot, c.ratio)},
        };
        for (const auto& [how, picture] : pictures) {
            std::size_t inkFast = 0;
            std::size_t inkEvery = 0;
            const double fastStray = strayShare(picture, reference, compared, reach, inkFast);
            const double everyStray = strayShare(reference, picture, compared, reach, inkEvery);
            std::cout << "[ figures  ] " << c.name << ", " << how << ": " << fast.bars.size() << " bars, "
                      << fast.segments.size() << " segments and " << fast.points.size() << " points instead of "
                      << every.segments.size() << " segments and " << every.points.size() << " points; inked pixels "
                      << inkFast << " / " << inkEvery << "; farther than one pixel: " << fastStray * 100 << " % / "
                      << everyStray * 100 << " %\n";
            EXPECT_LE(fastStray, c.allowed) << c.name << ", " << how;
            EXPECT_LE(everyStray, c.allowed) << c.name << ", " << how;
        }
        EXPECT_LE(fast.bars.size() + fast.segments.size(), 3u * 1400u + every.segments.size() / 50) << c.name;
    }
}

// range() and firstNull() against a plain scan of the points: for readings
// stored in time order (read straight) and out of it (read through the
// order), with no nulls, scattered nulls, NaN readings and runs of nulls,
// over runs of every length across the block boundaries.
TEST(MinMaxPyramid, AnswersAsAScanOfThePointsWould)
{
    struct Case {
        const char* name;
        std::size_t rows;
        bool reversed;    // rows stored newest first
        int nullEvery;    // 0: none
        bool nans;        // some readings NaN without a null flag
        bool nullRun;     // a run of 600 nulls
    };
    const Case cases[] = {
        {"few points, no nulls", 9, false, 0, false, false},
        {"one block and one more", 17, false, 3, false, false},
        {"in order, no nulls", 70000, false, 0, false, false},
        {"in order, scattered nulls", 70000, false, 97, false, false},
        {"in order, NaN readings", 70000, false, 0, true, false},
        {"in order, a run of nulls", 70000, false, 0, false, true},
        {"newest first, scattered nulls and a run", 70000, true, 211, true, true},
    };
    for (const Case& c : cases) {
        velmora::test::ReadingsShape shape;
        shape.rows = c.rows;
        shape.nullEvery = std::size_t(c.nullEvery);
        ResultSet r = velmora::test::syntheticReadings(shape);
        auto& values = r.columns[1];
        if (c.nans)
            for (std::size_t i = 5; i < c.rows; i += 1013)
                values.floats[i] = std::numeric_limits<double>::quiet_NaN();
        if (c.nullRun)
            for (std::size_t i = c.rows / 3; i < c.rows / 3 + 600 && i < c.rows; ++i)
                values.nulls[i] = true;
        if (c.reversed)
            std::reverse(r.order.begin(), r.order.end());
        const TimeOrder order(r, 0);
        ASSERT_EQ(order.direct(), !c.reversed) << c.name;
        const Readings readings(r, 1, order);
        const MinMaxPyramid pyramid(readings);

        auto scan = [&](std::size_t from, std::size_t to) {
            Span s;
            for (std::size_t i = from; i < to; ++i) {
                const double v = readings.value(i);
                if (std::isnan(v))
                    s.hasNull = true;
                else
                    s.add(v);
            }
            return s;
        };
        auto firstNull = [&](std::size_t from, std::size_t to) {
            while (from < to && !std::isnan(readings.value(from)))
                ++from;
            return from;
        };
        auto same = [](const Span& a, const Span& b) {
            return a.hasNull == b.hasNull && (a.empty() ? b.empty() : a.min == b.min && a.max == b.max);
        };
        const Span whole = scan(0, c.rows);
        EXPECT_TRUE(same(pyramid.all(), whole)) << c.name;
        std::mt19937 random(17);
        std::vector<std::pair<std::size_t, std::size_t>> runs{{0, c.rows}, {0, 0}, {c.rows, c.rows}};
        for (const std::size_t length : {1, 2, 15, 16, 17, 31, 32, 255, 256, 257, 4095, 4097, 20000})
            for (int k = 0; k < 20 && length <= c.rows; ++k) {
                const std::size_t from = std::uniform_int_distribution<std::size_t>(0, c.rows - length)(random);
                runs.emplace_back(from, from + length);
            }
        for (const auto& [from, to] : runs) {
            ASSERT_TRUE(same(pyramid.range(from, to), scan(from, to))) << c.name << ": [" << from << ", " << to << ")";
            ASSERT_EQ(pyramid.firstNull(from, to), firstNull(from, to)) << c.name << ": [" << from << ", " << to << ")";
        }
    }
}

} // namespace
