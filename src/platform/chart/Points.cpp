// Point shapes, point images and envelope painting (see Points.h).

#include "platform/chart/Points.h"

#include <QPainter>
#include <QPolygonF>

namespace velmora::chart {

// Gives each style an outline in a darker shade of `color` and fills it with `color`, all inside
// `box`; each listed style draws once and returns, and a style not listed draws nothing.
void drawPointShape(QPainter& painter, PointStyle style, const QRectF& box, const QColor& color)
{
    painter.setPen(QPen(color.darker(160), 1.0));
    painter.setBrush(color);
    const double l = box.left();
    const double r = box.right();
    const double t = box.top();
    const double b = box.bottom();
    const double cx = box.center().x();
    const double cy = box.center().y();
    // For the hexagon, a quarter of the width is cut from each side of its top and bottom edges.
    // For example, a box 8 wide gets flat edges from l + 2 to r - 2, half the width, with pointed
    // ends at mid-height.
    const double q = box.width() / 4;
    switch (style) {
    case PointStyle::Rectangle: painter.drawRect(box); return;
    case PointStyle::Circle: painter.drawEllipse(box); return;
    case PointStyle::Triangle: painter.drawPolygon(QPolygonF({{cx, t}, {r, b}, {l, b}})); return;
    case PointStyle::DownTriangle: painter.drawPolygon(QPolygonF({{l, t}, {r, t}, {cx, b}})); return;
    case PointStyle::Diamond: painter.drawPolygon(QPolygonF({{cx, t}, {r, cy}, {cx, b}, {l, cy}})); return;
    case PointStyle::LeftTriangle: painter.drawPolygon(QPolygonF({{l, cy}, {r, t}, {r, b}})); return;
    case PointStyle::RightTriangle: painter.drawPolygon(QPolygonF({{r, cy}, {l, t}, {l, b}})); return;
    case PointStyle::Hexagon:
        painter.drawPolygon(QPolygonF({{l, cy}, {l + q, t}, {r - q, t}, {r, cy}, {r - q, b}, {l + q, b}}));
        return;
    }
}

// Returns the image stored under the same style, size, colour and ratio, and draws and stores one
// on the first request. The image is scaled by `ratio`, so it covers the same logical size on any
// screen.
const QImage& PointSprites::sprite(PointStyle style, int width, int height, const QColor& color, qreal ratio)
{
    // The key holds the colour's alpha as well as its hue, so the same colour at two opacities
    // gets two sprites.
    const QString key = QStringLiteral("%1/%2/%3/%4/%5").arg(int(style)).arg(width).arg(height).arg(color.rgba()).arg(ratio);
    auto it = cache_.find(key);
    if (it != cache_.end())
        return *it;
    // One pixel of room around the shape for its outline.
    QImage image(QSize(width + 2, height + 2) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The shape sits one pixel in from the image's corner; paintSegmentsAndPoints takes that
        // pixel back when it places the sprite.
        drawPointShape(p, style, QRectF(1, 1, width, height), color);
    }
    return *cache_.insert(key, image);
}

// The pen is never thinner than one pixel. The point size stays 0, which draws no points, unless
// points are on and both dimensions are positive.
EnvelopeSizes LineStyle::sizes() const
{
    EnvelopeSizes s;
    s.lineWidth = std::max(1.0, penWidth);
    if (points && pointWidth > 0 && pointHeight > 0) {
        s.pointWidth = pointWidth;
        s.pointHeight = pointHeight;
    }
    return s;
}

namespace {

// Segments get square caps and bevel joins. Points are either cached sprites placed on whole
// pixels or, without sprites, shapes drawn at their exact positions.
void paintSegmentsAndPoints(QPainter& painter, const EnvelopeDrawing& drawing, const LineStyle& style,
                            PointSprites* sprites)
{
    if (!drawing.segments.empty()) {
        painter.setPen(QPen(style.color, style.penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLines(drawing.segments.data(), int(drawing.segments.size()));
    }
    if (!style.sizes().points() || drawing.points.empty())
        return;
    const double w = style.pointWidth;
    const double h = style.pointHeight;
    if (sprites) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QImage& image = sprites->sprite(style.style, style.pointWidth, style.pointHeight, style.color, ratio);
        for (const QPointF& p : drawing.points)
            painter.drawImage(QPointF(std::round(p.x() - w / 2) - 1, std::round(p.y() - h / 2) - 1), image);
        return;
    }
    for (const QPointF& p : drawing.points)
        drawPointShape(painter, style.style, QRectF(p.x() - w / 2, p.y() - h / 2, w, h), style.color);
}

} // namespace

// Draws bars first, with no outline, so segments and points land on top of them.
void paintEnvelope(QPainter& painter, const EnvelopeDrawing& drawing, const LineStyle& style, PointSprites* sprites)
{
    if (!drawing.bars.empty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.color);
        painter.drawRects(drawing.bars.data(), int(drawing.bars.size()));
        painter.setBrush(Qt::NoBrush);
    }
    paintSegmentsAndPoints(painter, drawing, style, sprites);
}

namespace {

// x * a / 255 for each of the four channels of a premultiplied pixel.
inline QRgb byteMul(QRgb x, uint a)
{
    // Red and blue are scaled together in one word, then alpha and green after a shift. Adding t
    // >> 8 and 0x80 before the final shift rounds the result like a division by 255. For example,
    // 255 × 255 gives 255, and 128 × 128 gives 64.
    uint t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// `source` (premultiplied) at `coverage` (0..255) over `destination`.
inline QRgb over(QRgb destination, QRgb source, uint coverage)
{
    // Blends premultiplied source over the destination: the scaled source, plus the destination
    // scaled by whatever the source's alpha leaves.
    const QRgb s = byteMul(source, coverage);
    return s + byteMul(destination, 255 - qAlpha(s));
}

} // namespace

// Writes bars straight into the pixels instead of going through a painter. Bars are in logical
// coordinates relative to `origin` and are scaled by the image's ratio. Each pixel on an edge gets
// the colour at the share of it the bar covers, and pixels outside the image are cut off.
void fillBars(QImage& image, QPointF origin, const std::vector<QRectF>& bars, const QColor& color)
{
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    const double ratio = image.devicePixelRatio();
    const QRgb source = qPremultiply(color.rgba());
    const bool opaque = qAlpha(source) == 255;
    const int width = image.width();
    const int height = image.height();
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb* const pixels = reinterpret_cast<QRgb*>(image.bits());
    // A rectangle covers whole pixels inside, and parts of the pixels along
    // its four sides: one column on either side, one row above and below.
    struct Edge {
        int whole0;      // first whole pixel
        int whole1;      // one past the last whole pixel
        int before;      // the part pixel before them (whole0 - 1), or -1
        uint beforeCoverage;
        int after;       // the part pixel after them, or -1
        uint afterCoverage;
    };
    // Splits one axis of a bar into whole pixels and the part pixels at each end. For example,
    // 2.25 to 5.5 gives whole pixels 3 and 4, pixel 2 at coverage 191 and pixel 5 at 128; 2.2 to
    // 2.7 gives only pixel 2, at 128.
    auto edge = [](double from, double to, int limit) {
        Edge e{0, 0, -1, 0, -1, 0};
        from = std::max(from, 0.0);
        to = std::min(to, double(limit));
        if (!(from < to))
            return e;
        const int first = int(from);  // from >= 0: truncation is the floor
        const int last = int(to);
        if (first == last) {  // within one pixel
            e.before = first;
            e.beforeCoverage = uint((to - from) * 255 + 0.5);
            return e;
        }
        e.whole0 = from == first ? first : first + 1;
        e.whole1 = last;
        if (e.whole0 > first) {
            e.before = first;
            e.beforeCoverage = uint((e.whole0 - from) * 255 + 0.5);
        }
        if (to > last && last < limit) {
            e.after = last;
            e.afterCoverage = uint((to - last) * 255 + 0.5);
        }
        return e;
    };
    // Fills a row that the bar covers only in part. Its end pixels get both coverages multiplied,
    // so 191 across and 128 down gives 96.
    auto blendRow = [&](QRgb* line, const Edge& x, uint rowCoverage) {
        if (x.before >= 0)
            line[x.before] = over(line[x.before], source, (x.beforeCoverage * rowCoverage + 127) / 255);
        for (int i = x.whole0; i < x.whole1; ++i)
            line[i] = over(line[i], source, rowCoverage);
        if (x.after >= 0)
            line[x.after] = over(line[x.after], source, (x.afterCoverage * rowCoverage + 127) / 255);
    };
    for (const QRectF& bar : bars) {
        const Edge x = edge((bar.left() - origin.x()) * ratio, (bar.right() - origin.x()) * ratio, width);
        const Edge y = edge((bar.top() - origin.y()) * ratio, (bar.bottom() - origin.y()) * ratio, height);
        if (y.before >= 0)
            blendRow(pixels + y.before * stride, x, y.beforeCoverage);
        // An opaque colour over anything is just that colour, so one column of whole pixels needs
        // only stores, no blending.
        if (opaque && x.before < 0 && x.after < 0 && x.whole1 - x.whole0 == 1) {
            // One whole column, the most common bar: straight down.
            QRgb* p = pixels + y.whole0 * stride + x.whole0;
            for (int row = y.whole0; row < y.whole1; ++row, p += stride)
                *p = source;
            if (y.after >= 0)
                blendRow(pixels + y.after * stride, x, y.afterCoverage);
            continue;
        }
        for (int row = y.whole0; row < y.whole1; ++row) {
            QRgb* line = pixels + row * stride;
            if (x.before >= 0)
                line[x.before] = over(line[x.before], source, x.beforeCoverage);
            if (opaque)
                std::fill(line + x.whole0, line + std::max(x.whole0, x.whole1), source);
            else
                for (int i = x.whole0; i < x.whole1; ++i)
                    line[i] = over(line[i], source, 255);
            if (x.after >= 0)
                line[x.after] = over(line[x.after], source, x.afterCoverage);
        }
        if (y.after >= 0)
            blendRow(pixels + y.after * stride, x, y.afterCoverage);
    }
}

// Reuses the image while its size and ratio stay the same and only clears it. The painter is
// shifted so callers draw in the target's coordinates. Call begin, then paint for each series,
// then end.
void SeriesCanvas::begin(const QRect& area, qreal ratio)
{
    area_ = area;
    // The image is in device pixels: a 300 × 200 area at ratio 1.5 gives 450 × 300.
    const QSize size = (QSizeF(area.size()) * ratio).toSize();
    if (image_.size() != size || image_.devicePixelRatio() != ratio) {
        image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(ratio);
    }
    image_.fill(Qt::transparent);
    painter_ = std::make_unique<QPainter>(&image_);
    painter_->setRenderHint(QPainter::Antialiasing);
    painter_->translate(-area.topLeft());
}

void SeriesCanvas::paint(const EnvelopeDrawing& drawing, const LineStyle& style, PointSprites& sprites)
{
    // begin makes the image premultiplied ARGB32, the format fillBars requires. Bars go in first,
    // so segments and points land on top.
    fillBars(image_, area_.topLeft(), drawing.bars, style.color);
    paintSegmentsAndPoints(*painter_, drawing, style, &sprites);
}

void SeriesCanvas::end(QPainter& target)
{
    // The painter on the image is ended before the image is drawn onto the target.
    painter_.reset();
    target.drawImage(area_.topLeft(), image_);
}

} // namespace velmora::chart
