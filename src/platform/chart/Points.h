#pragma once
// Painting what a series draws (internal to the chart layer): the eight point
// styles, points stamped from small cached images on screen (drawn as shapes
// on printers, PDF and SVG), and the bars, segments and points of an
// envelope, with QPainter on any device or, on screen, into an image of the
// plot whose pixels the bars are filled into directly.

#include "platform/chart/ChartModel.h"
#include "platform/chart/Envelope.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <memory>

namespace velmora::chart {

struct LineStyle {
    QColor color;
    double penWidth = 2;
    PointStyle style = PointStyle::Rectangle;
    int pointWidth = 4;
    int pointHeight = 4;
    bool points = true;
    // The sizes the envelope is built with: the pen (at least one pixel), no
    // points when they are hidden or of no size.
    EnvelopeSizes sizes() const;
};

// One point as a filled shape with a darker outline, centred in `box`.
void drawPointShape(QPainter& painter, PointStyle style, const QRectF& box, const QColor& color);

// Point images by style, size and colour, so that a frame stamps points
// instead of filling shapes one by one.
class PointSprites {
public:
    const QImage& sprite(PointStyle style, int width, int height, const QColor& color, qreal ratio);

private:
    QHash<QString, QImage> cache_;
};

// Paints an envelope with QPainter: its bars filled, its segments with the
// series' pen, its points. `sprites` null: points as shapes (for vector
// output).
void paintEnvelope(QPainter& painter, const EnvelopeDrawing& drawing, const LineStyle& style, PointSprites* sprites);

// Fills axis-aligned rectangles (logical pixels, `origin` at the image's
// top left) in `color` straight into the pixels of an ARGB32 premultiplied
// image, source over: each pixel takes the colour in the share of its area
// that the rectangle covers, so whole-pixel sides are crisp and the others
// antialiased exactly.
void fillBars(QImage& image, QPointF origin, const std::vector<QRectF>& bars, const QColor& color);

// The time series of one frame on screen, drawn into an image of the plot
// and laid onto it at once: bars by fillBars(), which costs a small part of
// what the paint engine spends on each rectangle; segments and points by
// QPainter on the image. Keeps its image from frame to frame.
class SeriesCanvas {
public:
    // Starts a frame over `area` (the target painter's logical pixels) at
    // the target's pixel ratio, all transparent.
    void begin(const QRect& area, qreal ratio);
    void paint(const EnvelopeDrawing& drawing, const LineStyle& style, PointSprites& sprites);
    // Lays the frame onto `target` at the area's place.
    void end(QPainter& target);

private:
    QImage image_;
    QRect area_;
    std::unique_ptr<QPainter> painter_;
};

} // namespace velmora::chart
