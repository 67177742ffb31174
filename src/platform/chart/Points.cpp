// Point shapes, point images and envelope painting (see Points.h).

#include "platform/chart/Points.h"

#include <QPainter>
#include <QPolygonF>

namespace velmora::chart {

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

const QImage& PointSprites::sprite(PointStyle style, int width, int height, const QColor& color, qreal ratio)
{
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
        drawPointShape(p, style, QRectF(1, 1, width, height), color);
    }
    return *cache_.insert(key, image);
}

void paintEnvelope(QPainter& painter, const EnvelopeLines& lines, const LineStyle& style, PointSprites* sprites)
{
    if (!lines.line.empty()) {
        QPen pen(style.color, style.penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        painter.drawLines(lines.line.data(), int(lines.line.size()));
    }
    if (!style.points || style.pointWidth <= 0 || style.pointHeight <= 0)
        return;
    if (!lines.fatBars.empty()) {
        painter.setPen(QPen(style.color, style.pointWidth + 1, Qt::SolidLine, Qt::FlatCap));
        painter.drawLines(lines.fatBars.data(), int(lines.fatBars.size()));
    }
    const double w = style.pointWidth;
    const double h = style.pointHeight;
    if (sprites) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QImage& image = sprites->sprite(style.style, style.pointWidth, style.pointHeight, style.color, ratio);
        for (const QPointF& p : lines.points)
            painter.drawImage(QPointF(std::round(p.x() - w / 2) - 1, std::round(p.y() - h / 2) - 1), image);
        return;
    }
    for (const QPointF& p : lines.points)
        drawPointShape(painter, style.style, QRectF(p.x() - w / 2, p.y() - h / 2, w, h), style.color);
}

} // namespace velmora::chart
