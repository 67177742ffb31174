#pragma once
// Painting what a series draws (internal to the chart layer): the eight point
// styles, points stamped from small cached images on screen (drawn as shapes
// on printers, PDF and SVG), and the lines of an envelope.

#include "platform/chart/ChartModel.h"
#include "platform/chart/Envelope.h"

#include <QColor>
#include <QHash>
#include <QImage>

class QPainter;

namespace velmora::chart {

struct LineStyle {
    QColor color;
    double penWidth = 2;
    PointStyle style = PointStyle::Rectangle;
    int pointWidth = 4;
    int pointHeight = 4;
    bool points = true;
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

// Paints an envelope's lines and points. `sprites` null: shapes (for vector
// output).
void paintEnvelope(QPainter& painter, const EnvelopeLines& lines, const LineStyle& style, PointSprites* sprites);

} // namespace velmora::chart
