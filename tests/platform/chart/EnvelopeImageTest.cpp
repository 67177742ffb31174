// The fast drawing of dense lines against drawing every segment and every
// point: the same 1400 x 800 picture, antialiased, pen width 2. Every inked
// pixel of one picture must have ink in the other within one pixel; where
// points merge into bars a few percent may differ.

#include "platform/chart/Envelope.h"
#include "platform/chart/Points.h"
#include "support/SyntheticReadings.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <iostream>

using namespace velmora::chart;

namespace {

QImage paint(const EnvelopeLines& lines, const LineStyle& style)
{
    QImage image(1400, 800, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    PointSprites sprites;
    paintEnvelope(painter, lines, style, &sprites);
    return image;
}

// Share of the inked pixels of `a` with no ink of `b` within one pixel. Ink
// is a pixel at least a third dark; "any ink" in the other picture counts
// antialiased fringes too.
double strayShare(const QImage& a, const QImage& b, std::size_t& inked)
{
    auto dark = [](const QImage& img, int x, int y) { return 255 - qGray(img.pixel(x, y)); };
    std::size_t stray = 0;
    inked = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (dark(a, x, y) < 85)
                continue;
            ++inked;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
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
    struct Case {
        const char* name;
        std::size_t rows;
        std::size_t nullEvery;
        double days;  // visible span from the first reading; 0: all
        bool points;
        double allowed;  // share of stray pixels allowed either way
    };
    const Case cases[] = {
        {"5 years of 10-minute readings", 262800, 0, 0, false, 0.0},
        {"the same with a null every 97 readings", 262800, 97, 0, false, 0.0},
        {"one week of it (sparse: points one by one)", 262800, 0, 7, true, 0.0},
        {"two months, 4 x 4 points merging into bars", 262800, 0, 60, true, 0.05},
        {"5 years, 4 x 4 points merging into bars", 262800, 0, 0, true, 0.05},
    };
    for (const Case& c : cases) {
        velmora::test::ReadingsShape shape;
        shape.rows = c.rows;
        shape.nullEvery = c.nullEvery;
        const velmora::data::ResultSet r = velmora::test::syntheticReadings(shape);
        const TimeOrder order(r, 0);
        const Readings readings(r, 1, order);
        const MinMaxPyramid pyramid(readings);
        const Span all = pyramid.all();

        PixelMap map;
        map.columns = 1400;
        map.height = 800;
        map.keyMin = keyOfStamp(order.stamp(0));
        map.keyMax = c.days > 0 ? map.keyMin + c.days : keyOfStamp(order.stamp(order.size() - 1));
        map.valueMin = all.min - 1;
        map.valueMax = all.max + 1;
        ColumnBounds bounds;
        bounds.find(order, map);

        LineStyle style;
        style.color = Qt::blue;
        style.points = c.points;
        EnvelopeLines fast;
        EnvelopeLines every;
        buildEnvelope(readings, pyramid, order, bounds, map, c.points ? style.pointHeight : 0, fast);
        buildAllSegments(readings, order, map, every);
        const QImage a = paint(fast, style);
        const QImage b = paint(every, style);

        std::size_t inkFast = 0;
        std::size_t inkEvery = 0;
        const double fastStray = strayShare(a, b, inkFast);
        const double everyStray = strayShare(b, a, inkEvery);
        std::cout << "[ figures  ] " << c.name << ": " << fast.line.size() + fast.fatBars.size() << " lines and "
                  << fast.points.size() << " points instead of " << every.line.size() << " segments and "
                  << every.points.size() << " points; inked pixels " << inkFast << " / " << inkEvery
                  << "; farther than one pixel: " << fastStray * 100 << " % / " << everyStray * 100 << " %\n";
        EXPECT_LE(fastStray, c.allowed) << c.name;
        EXPECT_LE(everyStray, c.allowed) << c.name;
        EXPECT_LE(fast.line.size() + fast.fatBars.size(), 3u * 1400u + every.line.size() / 50) << c.name;
    }
}

} // namespace
