#pragma once
// Draws a ChartModel with QCustomPlot (internal to the chart layer; the only
// place that knows QCustomPlot). Axes, grids, titles and the layout are
// QCustomPlot's; series, bands, legend, annotations, the zoom rectangle and
// tips are layerables of ours on layers of their own:
//
//   background, grid, bands, main (series), axes | legend | overlay
//
// where "|" separates paint buffers: a legend scroll or a tip redraws only its
// own buffer.

#include "platform/chart/ChartModel.h"

#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QCustomPlot;
class QPaintDevice;
class QWidget;

namespace velmora::chart {

// A point found under the mouse.
struct PointHit {
    const Series* series = nullptr;
    const Axis* horizontal = nullptr;
    double x = 0;
    double y = 0;
    QPointF pixel;
};

class Scene {
public:
    Scene(ChartModel& model, QWidget* parent);
    ~Scene();

    QWidget* widget() const;

    // Brings the plot up to the model: automatic ranges from the active
    // series, axes, layout, legend texts as the model last drew them.
    void sync();
    // Redraws every buffer (the widget repaints from the event loop).
    void replot();
    void replotLegend();
    void replotOverlay();
    // Draws the plot laid out at `size` onto a device (print, export), scaled
    // by `scale` from `origin`; `shapes` draws points as shapes (printers,
    // PDF, SVG) instead of stamping images.
    void render(QPaintDevice& device, QSize size, double scale, QPointF origin, bool shapes);

    // Geometry of the last layout.
    QRect plotRect() const;
    QRect axisRect(const Axis& axis) const;  // the part of the plot an axis spans
    double toPixel(const Axis& axis, double value) const;
    double toValue(const Axis& axis, double pixel) const;
    // The labels drawn on an axis, in axis order (those left out not
    // counted; a multi-line label holds its line breaks).
    QStringList axisLabels(const Axis& axis) const;

    // The draggable band edge at `pos`, if any.
    Band* bandEdgeAt(QPoint pos, bool& start) const;
    std::optional<PointHit> pointAt(QPoint pos) const;

    // Legend scrolling: the legend's box and its scroll bar (empty when the
    // entries fit).
    QRect legendRect() const;
    QRect legendBarRect() const;
    bool scrollLegend(int entries);          // true when it moved
    bool scrollLegendTo(int barPixel);       // the thumb's centre follows the mouse

    // The overlay.
    void setZoomRect(const QRect& rect);     // empty: none
    void setTip(const QPoint& at, const QString& text);  // empty text: none
    QString tip() const;

    struct Parts;

private:
    std::unique_ptr<Parts> d;
};

} // namespace velmora::chart
