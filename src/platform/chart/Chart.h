#pragma once
// The chart widget the windows place in their layouts. It draws its model
// (ChartModel.h) and lets the user work the chart with the mouse:
//
// - left-drag toward the lower right: zooms both axes to the rectangle
//   (every horizontal axis under it), model signal zoomed();
// - left-drag toward the upper left: undoes every zoom, zoomUndone();
// - right-drag: scrolls the axes with the mouse, scrolled() at each step;
// - left-drag on a draggable band edge: moves that edge; the band emits
//   resized() once on release;
// - resting the mouse on a point: a tip with the point's x and y after the
//   model's show delay, hidden after its hide delay;
// - the wheel over the legend, or a drag of its scroll bar: scrolls entries.
//
// Drawing. Changes to the model are collected and drawn as one frame from the
// event loop, before the widget repaints; painting itself only copies what
// the frame drew, so the legend text hook never runs inside a paint event.
// refresh() draws the frame at once (tests, and code that reads automatic
// ranges right after a change).
//
// Output: the print previewer (platform/widgets/ChartPreviewer) draws the
// chart through paintPage(); exportImage() writes a file and exportDialog()
// asks for format and name through the prompt service.

#include "platform/chart/ChartModel.h"
#include "platform/core/PagePainter.h"
#include "platform/core/Prompts.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace velmora::chart {

class Scene;

class Chart : public QWidget, public velmora::PagePainter {
    Q_OBJECT
public:
    explicit Chart(QWidget* parent = nullptr);
    ~Chart() override;

    ChartModel& model() { return model_; }
    const ChartModel& model() const { return model_; }

    // Draws the pending frame now.
    void refresh();

    // The chart as it looks on screen, scaled to fit the device's page and
    // centred (print preview). The legend is drawn anew for it.
    void paintPage(QPaintDevice& device) override;
    // The chart drawn at `size` pixels into an image (antialiased).
    QImage renderImage(QSize size);
    // Writes the chart at `size` (pixels; points for PDF and SVG) in the
    // format given. The file is written beside and renamed into place; a
    // failure throws velmora::Error with the system's message and leaves an
    // earlier file of that name whole.
    void exportImage(const QString& fileName, velmora::ImageFormat format, QSize size);
    // The export dialog (format, size, file name) through the prompt service,
    // then exportImage(). False when the user cancels.
    bool exportDialog(const QString& title);

    // The tip on show, or an empty text when none is.
    QString tipText() const;

    // Where a value lands on the widget, by the last frame's layout (for
    // tests and for code that places things over the chart).
    QPointF pixelOf(const Axis& horizontal, double x, double y) const;
    // The labels an axis shows, in axis order (a multi-line label holds its
    // line breaks), and the legend's box (empty when none is drawn), by the
    // last frame.
    QStringList axisLabels(const Axis& axis) const;
    QRect legendRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void schedule();
    void drawFrame();
    // Steps the axes with a minimum increment so that their labels leave
    // room, by the layout last drawn; true when a step changed.
    bool fitIncrements();
    void showTip();
    void hideTip();
    // Output (print, image, export): the legend drawn anew and the scene
    // brought up to the model, then `draw`, then a failure of the legend's
    // text hook reported.
    void drawOutput(const std::function<void()>& draw);
    // An image of `size` pixels at the screen's resolution, filled with the
    // chart's background.
    QImage outputImage(QSize size) const;

    enum class Drag { None, Zoom, Scroll, BandStart, BandEnd, LegendBar };

    ChartModel model_;
    std::unique_ptr<Scene> scene_;
    QTimer frameTimer_;
    QTimer tipShowTimer_;
    QTimer tipHideTimer_;
    Drag drag_ = Drag::None;
    QPoint pressPos_;
    QPoint lastPos_;
    QPoint restPos_;
    Band* dragBand_ = nullptr;
    bool bandMoved_ = false;
};

} // namespace velmora::chart
