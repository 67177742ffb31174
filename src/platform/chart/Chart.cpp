// The chart widget: frames from the event loop, mouse gestures, tips, print
// and export (see Chart.h).

#include "platform/chart/Chart.h"

#include "platform/chart/Scene.h"
#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/NumberText.h"
#include "platform/core/Stamp.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace velmora::chart {

namespace {
// A left-drag shorter than this either way is no zoom.
constexpr int minimumZoomPixels = 8;

// Used for the tip text. An axis with any date-time format shows the value as a day serial turned
// into a full date and time, whatever that format string holds. Every other axis goes through the
// trimmed number format below.
QString valueText(const Axis& axis, double v)
{
    if (!axis.dateTimeFormat().isEmpty())
        return velmora::dateTimeFromDaySerial(v).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // At most three decimals, as the grid shows readings.
    return velmora::formatTrimmed(v, 3, QStringLiteral("."));
}
// The smallest round number (1, 2 or 5 times a power of ten) above a step.
double nextRoundStep(double step)
{
    // power is the largest power of ten not above step, so step must be positive; fitIncrements
    // only calls this with a positive step. Example: step 0.3 gives power 0.1; 0.1 and 0.2 are not
    // above 0.3, so the result is 0.5. The 1e-9 tolerance makes a step that is already round move
    // up: step 5 skips 5 and returns 10.
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    for (double round : {1.0, 2.0, 5.0})
        if (round * power > step * (1 + 1e-9))
            return round * power;
    // None of 1, 2 or 5 times the power lies above the step, for example 7 or 5, so the next power
    // of ten is taken: 10.
    return 10 * power;
}
} // namespace

// model_ is declared before scene_, so the model is fully built before the scene receives a
// reference to it.
Chart::Chart(QWidget* parent) : QWidget(parent), scene_(new Scene(model_, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The scene's widget fills the chart with no margin, so scene pixel positions and the chart's
    // mouse positions match.
    layout->addWidget(scene_->widget());
    // Needed so that mouseMoveEvent also arrives with no button held, for the band-edge cursor and
    // the tips.
    setMouseTracking(true);
    setMinimumSize(120, 90);

    // A single-shot timer with interval 0 fires once on the next event-loop pass. Many model
    // changes in one pass therefore end in one frame.
    frameTimer_.setSingleShot(true);
    frameTimer_.setInterval(0);
    connect(&frameTimer_, &QTimer::timeout, this, &Chart::drawFrame);
    // The model emits changed only on the first touch after a frame, so schedule runs at most once
    // per pending frame.
    connect(&model_, &ChartModel::changed, this, &Chart::schedule);
    tipShowTimer_.setSingleShot(true);
    tipHideTimer_.setSingleShot(true);
    connect(&tipShowTimer_, &QTimer::timeout, this, &Chart::showTip);
    connect(&tipHideTimer_, &QTimer::timeout, this, &Chart::hideTip);
}

Chart::~Chart()
{
    // The plot's layerables draw from the scene: the plot goes first.
    delete scene_->widget();
}

void Chart::schedule()
{
    // The timer is not restarted while it runs, so one frame stays queued however many changes
    // arrive.
    if (!frameTimer_.isActive())
        frameTimer_.start();
}

void Chart::drawFrame()
{
    // The timer is stopped first so that a direct call (refresh, show, mouse press) takes the
    // place of the queued frame instead of drawing it a second time.
    frameTimer_.stop();
    model_.frameDrawn();
    std::exception_ptr failure;
    // Legend entries are rebuilt only when something marked the legend dirty. A failure of the
    // text hook is held until after the replot so that it never stops the frame.
    if (model_.legendDirty())
        failure = model_.drawLegendEntries();
    // The first fit uses the layout of the previous frame. A change in size or labels only shows
    // after this replot, hence the second pass below.
    fitIncrements();
    scene_->sync();
    scene_->replot();
    // Laid out anew (another size, other labels): once more if the steps move.
    if (fitIncrements()) {
        scene_->sync();
        scene_->replot();
    }
    // A null failure is ignored by reportFailure, so this is a no-op when the hook succeeded.
    model_.reportFailure(failure);
}

bool Chart::fitIncrements()
{
    bool moved = false;
    const QFontMetrics metrics(scene_->widget()->font());
    auto fit = [&](Axis& axis) {
        const double least = axis.minimumIncrement();
        // Only axes with a positive minimum increment are fitted; setMinimumIncrement stores 0
        // when none is set. The negated test also rejects NaN.
        if (!(least > 0) || !axis.visible())
            return;
        const QRect area = scene_->axisRect(axis);
        const double pixels = axis.horizontal() ? area.width() : area.height();
        const double span = axis.maximum() - axis.minimum();
        // A zero-sized axis area, an empty span or a NaN span leaves the increment unchanged.
        if (pixels <= 0 || !(span > 0))
            return;
        // Room for a label: its height on a vertical axis, the widest of the
        // labels on a horizontal one, and a gap.
        auto room = [&](double step) {
            if (!axis.horizontal())
                return metrics.height() + 4.0;
            int widest = 0;
            // Four sample labels are measured at six significant digits. The -step sample accounts
            // for a minus sign that the other samples may lack.
            for (double v : {axis.minimum(), axis.maximum(), axis.minimum() + step, -step})
                widest = std::max(widest, metrics.horizontalAdvance(QString::number(v, 'g', 6)));
            return widest + 10.0;
        };
        // The first of the step and the round numbers above it that fits.
        double step = least;
        // Labels need about span/step times room(step) pixels. Example with labels 18 pixels high,
        // span 100 and 300 pixels: step 1 needs 1800, 2 needs 900, 5 needs 360, 10 needs 180 and
        // fits. The limit of 60 rounds bounds the loop.
        for (int k = 0; k < 60 && span / step * room(step) > pixels; ++k)
            step = nextRoundStep(step);

        // A displacement axis keeps at least three labels: the round steps
        // below are taken back while their labels still leave a small gap.
        // Beside another such axis the end label that faces it may be left
        // out (Scene: separateFacingLabels), so it does not count.
        if (axis.kind() == AxisKind::Custom) {
            // A neighbour counts when another visible custom axis lies wholly beyond this axis's
            // end percentage (upper) or wholly before its start percentage (lower).
            bool facesLower = false;
            bool facesUpper = false;
            for (int i = 0; i < model_.customAxisCount(); ++i) {
                const Axis& other = model_.customAxis(i);
                if (&other == &axis || !other.visible())
                    continue;
                facesUpper = facesUpper || other.startPercent() >= axis.endPercent();
                facesLower = facesLower || other.endPercent() <= axis.startPercent();
            }
            const auto labels = [&](double at) {
                const double near = 1e-9;
                // The label count is the number of multiples of at within [minimum, maximum],
                // allowing a relative tolerance. Example: range 0..10 and at 5 give first 0, last
                // 2 and 3 labels. If a lower neighbour exists and 0 equals the minimum, the count
                // is 2.
                const double first = std::ceil(axis.minimum() / at - near);
                const double last = std::floor(axis.maximum() / at + near);
                int count = int(last - first) + 1;
                count -= facesLower && std::fabs(first * at - axis.minimum()) <= near * at;
                count -= facesUpper && std::fabs(last * at - axis.maximum()) <= near * at;
                return count;
            };
            // Down through 5, 2.5, 2 and 1 times the powers of ten.
            const auto below = [](double at) {
                // The sequence runs 10, 5, 2.5, 2, 1, then 0.5 (power/2 when nothing lies below
                // within the decade), then 0.25. The 1e-9 tolerance keeps a step from returning
                // itself.
                const double power = std::pow(10.0, std::floor(std::log10(at)));
                for (double round : {5.0, 2.5, 2.0, 1.0})
                    if (round * power < at * (1 - 1e-9))
                        return round * power;
                return power / 2;
            };
            // A smaller step is taken back only while fewer than three labels show and the step is
            // still above the minimum. The result is never below the minimum. Each label may then
            // use 6 pixels less room than the fit above demands.
            while (labels(step) < 3 && step > least * (1 + 1e-9)) {
                const double smaller = std::max(below(step), least);
                if (span / smaller * (room(smaller) - 6) > pixels)
                    break;
                step = smaller;
            }
        }
        // setDrawnIncrement does not touch the model, so a changed step schedules no frame.
        // drawFrame's second pass is what redraws with it.
        if (step != axis.increment()) {
            axis.setDrawnIncrement(step);
            moved = true;
        }
    };
    // The axes are fitted in a fixed order: left, bottom, then the custom axes in model order.
    fit(model_.leftAxis());
    fit(model_.bottomAxis());
    for (int i = 0; i < model_.customAxisCount(); ++i)
        fit(model_.customAxis(i));
    return moved;
}

void Chart::refresh()
{
    drawFrame();
}

void Chart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // This marks the legend dirty, which schedules a frame through the model's changed signal, so
    // the entries are drawn again for the new size.
    model_.refreshLegend();
}

void Chart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The frame is drawn at once so that the first paint already has a layout to copy.
    drawFrame();
}

// --- mouse ------------------------------------------------------------------

void Chart::mousePressEvent(QMouseEvent* event)
{
    tipShowTimer_.stop();
    hideTip();
    // A pending frame is drawn first so that the hit tests below (legend bar, band edges, plot
    // area) use a layout that matches the model.
    if (model_.framePending())
        drawFrame();
    const QPoint pos = event->position().toPoint();
    // pressPos_ anchors the zoom box; lastPos_ is where each scroll step measures its delta from.
    pressPos_ = lastPos_ = pos;
    drag_ = Drag::None;
    if (event->button() == Qt::LeftButton) {
        // The legend bar is tested before the band edges and the plot area, so it wins where they
        // overlap.
        if (scene_->legendBarRect().contains(pos)) {
            drag_ = Drag::LegendBar;
            scene_->scrollLegendTo(pos.y());
            return;
        }
        bool start = false;
        if (Band* band = scene_->bandEdgeAt(pos, start)) {
            drag_ = start ? Drag::BandStart : Drag::BandEnd;
            dragBand_ = band;
            bandMoved_ = false;
            return;
        }
        // A left press outside the plot that hits no bar and no band starts no drag; later moves
        // act as hovering.
        if (scene_->plotRect().contains(pos))
            drag_ = Drag::Zoom;
    } else if (event->button() == Qt::RightButton && scene_->plotRect().contains(pos)) {
        drag_ = Drag::Scroll;
    }
}

void Chart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    switch (drag_) {
    case Drag::None: {
        bool start = false;
        if (Band* band = scene_->bandEdgeAt(pos, start))
            setCursor(band->axis().horizontal() ? Qt::SplitHCursor : Qt::SplitVCursor);
        else
            unsetCursor();
        // restPos_ is updated on every move, so the tip hides only on a jump of more than 3 pixels
        // between two move events. The show timer restarts on every move, so a tip appears only
        // after the mouse has rested for the show delay.
        if ((pos - restPos_).manhattanLength() > 3)
            hideTip();
        restPos_ = pos;
        if (model_.tips().enabled)
            tipShowTimer_.start(model_.tips().showDelayMs);
        return;
    }
    case Drag::Zoom:
        // The box is normalized so that a drag in any direction draws a valid rectangle.
        scene_->setZoomRect(QRect(pressPos_, pos).normalized());
        return;
    case Drag::Scroll: {
        const QPoint delta = pos - lastPos_;
        lastPos_ = pos;
        if (delta.isNull())
            return;
        std::vector<ChartModel::AxisRange> ranges;
        auto shift = [&](Axis& axis) {
            if (!axis.visible())
                return;
            const QRect area = scene_->axisRect(axis);
            const double pixels = axis.horizontal() ? area.width() : area.height();
            if (pixels <= 0)
                return;
            const double perPixel = (axis.maximum() - axis.minimum()) / pixels;
            // The range moves against the mouse so the content follows it. Example: an axis of
            // 0..100 over 200 pixels gives 0.5 per pixel; a 10-pixel drag to the right shifts it
            // by -5, to -5..95. Screen y grows downward, so the vertical shift keeps the sign of
            // delta.y.
            const double by = axis.horizontal() ? -delta.x() * perPixel : delta.y() * perPixel;
            ranges.push_back({&axis, axis.minimum() + by, axis.maximum() + by});
        };
        shift(model_.leftAxis());
        shift(model_.bottomAxis());
        for (int i = 0; i < model_.customAxisCount(); ++i)
            shift(model_.customAxis(i));
        // All visible axes are shifted in one call, so one view is saved and one frame is
        // scheduled per mouse step.
        model_.scroll(ranges);
        return;
    }
    case Drag::BandStart:
    case Drag::BandEnd: {
        const Axis& axis = dragBand_->axis();
        // The edge follows the mouse along the band's own axis, in values of that axis.
        const double value = scene_->toValue(axis, axis.horizontal() ? pos.x() : pos.y());
        if (drag_ == Drag::BandStart)
            dragBand_->setStart(value);
        else
            dragBand_->setEnd(value);
        bandMoved_ = true;
        return;
    }
    case Drag::LegendBar:
        scene_->scrollLegendTo(pos.y());
        return;
    }
}

void Chart::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // drag_ is cleared before anything else, so code run from the zoom, undo or resized signals
    // sees no drag in progress.
    const Drag drag = drag_;
    drag_ = Drag::None;
    switch (drag) {
    case Drag::Zoom: {
        scene_->setZoomRect(QRect());
        const int dx = pos.x() - pressPos_.x();
        const int dy = pos.y() - pressPos_.y();
        // A zoom needs at least 8 pixels both rightward and downward. Example: a press at
        // (100,100) and a release at (150,105) moves only 5 pixels down, so there is no zoom and
        // no undo.
        if (dx >= minimumZoomPixels && dy >= minimumZoomPixels) {
            const QRect box(pressPos_, pos);
            std::vector<ChartModel::AxisRange> ranges;
            Axis& left = model_.leftAxis();
            // The left axis is always included, whether visible or not. The box's bottom, the
            // larger y, gives its lower value.
            ranges.push_back({&left, scene_->toValue(left, box.bottom()), scene_->toValue(left, box.top())});
            auto horizontal = [&](Axis& axis) {
                if (!axis.visible())
                    return;
                const QRect span = scene_->axisRect(axis);
                const int x0 = std::max(box.left(), span.left());
                const int x1 = std::min(box.right(), span.right());
                // Each horizontal axis is clipped to its own area and is zoomed only where the box
                // overlaps it.
                if (x1 > x0)
                    ranges.push_back({&axis, scene_->toValue(axis, x0), scene_->toValue(axis, x1)});
            };
            horizontal(model_.bottomAxis());
            for (int i = 0; i < model_.customAxisCount(); ++i)
                horizontal(model_.customAxis(i));
            // applyRanges skips any range whose minimum is not below its maximum.
            model_.zoom(ranges);
        } else if (dx < 0 && dy < 0) {
            model_.undoZoom();
        }
        return;
    }
    case Drag::BandStart:
    case Drag::BandEnd:
        if (bandMoved_) {
            Band* band = dragBand_;
            // The band is taken out of the drag state before resized is emitted, and only if its
            // edge actually moved.
            dragBand_ = nullptr;
            bandMoved_ = false;
            emit band->resized();
        }
        return;
    // Scroll, legend-bar and empty drags end with no further action.
    default:
        return;
    }
}

void Chart::wheelEvent(QWheelEvent* event)
{
    if (scene_->legendRect().contains(event->position().toPoint())) {
        // One notch reports 120. Smaller deltas, as from high-resolution wheels, round to 0 steps
        // and scroll nothing. The sign is inverted before it reaches scrollLegend.
        const int steps = event->angleDelta().y() / 120;
        scene_->scrollLegend(-steps);
        event->accept();
        return;
    }
    // Away from the legend, the wheel goes to QWidget's own handling.
    QWidget::wheelEvent(event);
}

void Chart::leaveEvent(QEvent* event)
{
    tipShowTimer_.stop();
    hideTip();
    QWidget::leaveEvent(event);
}

// --- tips -------------------------------------------------------------------

void Chart::showTip()
{
    // The show timer can fire during a drag; no tip is shown then.
    if (!model_.tips().enabled || drag_ != Drag::None)
        return;
    const std::optional<PointHit> hit = scene_->pointAt(restPos_);
    if (!hit)
        return;
    // x is formatted by the horizontal axis of the hit series, and y always by the left axis.
    scene_->setTip(restPos_, valueText(*hit->horizontal, hit->x) + QLatin1Char(' ') +
                                 valueText(model_.leftAxis(), hit->y));
    // The hide countdown starts only once a tip has been shown.
    tipHideTimer_.start(model_.tips().hideDelayMs);
}

void Chart::hideTip()
{
    tipHideTimer_.stop();
    // setTip is called only when a tip is shown, so a hidden tip is not cleared again on every
    // move.
    if (!scene_->tip().isEmpty())
        scene_->setTip(QPoint(), QString());
}

QString Chart::tipText() const
{
    return scene_->tip();
}

QPointF Chart::pixelOf(const Axis& horizontal, double x, double y) const
{
    // y is always placed on the left axis, the same axis the tips and zoom use for y.
    return {scene_->toPixel(horizontal, x), scene_->toPixel(const_cast<ChartModel&>(model_).leftAxis(), y)};
}

QStringList Chart::axisLabels(const Axis& axis) const
{
    return scene_->axisLabels(axis);
}

QRect Chart::legendRect() const
{
    return scene_->legendRect();
}

// --- output -----------------------------------------------------------------

void Chart::drawOutput(const std::function<void()>& draw)
{
    // Output always rebuilds the legend entries, dirty or not, and reports a hook failure only
    // after draw has run.
    const std::exception_ptr failure = model_.drawLegendEntries();
    scene_->sync();
    draw();
    model_.reportFailure(failure);
}

QImage Chart::outputImage(QSize size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The image carries the screen's logical resolution. Example: 96 dpi gives 96 / 0.0254 ≈ 3780
    // dots per meter.
    image.setDotsPerMeterX(std::lround(logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(std::lround(logicalDpiY() / 0.0254));
    image.fill(model_.background());
    return image;
}

void Chart::paintPage(QPaintDevice& device)
{
    drawOutput([&] {
        // A widget that has never been sized is laid out as 960 by 650.
        const QSize layout = size().isEmpty() ? QSize(960, 650) : size();
        const QRectF page(0, 0, device.width(), device.height());
        // scale fits the layout on the page while keeping its aspect. Example: 960x650 on a
        // 4800x6000 page gives min(5, 9.23) = 5. factor is clamped to 4, so a 3840x2600 image is
        // drawn stretched to 4800x3250, 1375 pixels from the top.
        const double scale = std::min(page.width() / layout.width(), page.height() / layout.height());
        // Texts are sized in points: lay the chart out as on screen, draw it
        // at up to four times the screen's pixels and place that on the page.
        const double factor = std::clamp(scale, 1.0, 4.0);
        QImage image = outputImage(layout * factor);
        scene_->render(image, layout, factor, QPointF(), true);
        QPainter painter(&device);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF target = QSizeF(layout) * scale;
        painter.drawImage(QRectF(QPointF((page.width() - target.width()) / 2, (page.height() - target.height()) / 2), target),
                          image);
    });
}

QImage Chart::renderImage(QSize size)
{
    QImage image = outputImage(size);
    drawOutput([&] { scene_->render(image, size, 1.0, QPointF(), false); });
    return image;
}

void Chart::exportImage(const QString& fileName, velmora::ImageFormat format, QSize size)
{
    if (size.isEmpty())
        size = this->size();
    // The picture is made in memory and then replaces the file whole, so a
    // full disk or a read-only target never leaves a cut picture behind.
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    switch (format) {
    case velmora::ImageFormat::Png:
    case velmora::ImageFormat::Jpeg:
    case velmora::ImageFormat::Bmp: {
        // The image is converted to RGB32 before saving, which drops the alpha channel. JPEG is
        // saved at quality 95; -1 leaves the other formats at their default.
        const QImage image = renderImage(size).convertToFormat(QImage::Format_RGB32);
        const char* kind = format == velmora::ImageFormat::Png ? "PNG" : format == velmora::ImageFormat::Jpeg ? "JPG" : "BMP";
        if (!image.save(&file, kind, format == velmora::ImageFormat::Jpeg ? 95 : -1))
            throw velmora::Error(QStringLiteral("The picture could not be written to %1.").arg(fileName));
        break;
    }
    case velmora::ImageFormat::Svg:
        drawOutput([&] {
            QSvgGenerator svg;
            svg.setOutputDevice(&file);
            svg.setSize(size);
            svg.setViewBox(QRect(QPoint(), size));
            svg.setResolution(logicalDpiX());
            svg.setTitle(model_.title());
            scene_->render(svg, size, 1.0, QPointF(), true);
        });
        break;
    case velmora::ImageFormat::Pdf:
        drawOutput([&] {
            QPdfWriter pdf(&file);
            pdf.setResolution(logicalDpiX());
            // The page size is in points: pixels times 72 / dpi. Example: 960 pixels at 96 dpi
            // give a 720-point page width.
            pdf.setPageSize(QPageSize(QSizeF(size) * 72.0 / logicalDpiX(), QPageSize::Point));
            pdf.setPageMargins(QMarginsF());
            pdf.setTitle(model_.title());
            scene_->render(pdf, size, 1.0, QPointF(), true);
        });
        break;
    }
    file.close();
    // Only complete bytes reach the disk, and only after every format branch has succeeded.
    velmora::saveFileAtomically(fileName, bytes, velmora::FileReplacement::Mode::Keep);
}

bool Chart::exportDialog(const QString& title)
{
    velmora::ChartExportRequest request;
    request.title = title;
    // The suggested name is the chart title, or "chart" when the title is empty.
    request.fileName = model_.title().isEmpty() ? QStringLiteral("chart") : model_.title();
    request.size = size();
    const std::optional<velmora::ChartExportChoice> choice = velmora::prompts().chartExport(this, request);
    // An empty choice means the user cancelled; nothing is written.
    if (!choice)
        return false;
    exportImage(choice->fileName, choice->format, choice->size);
    return true;
}

} // namespace velmora::chart
