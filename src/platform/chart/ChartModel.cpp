// The chart model: setters that mark what to redraw, the axes' refusals, the
// zoom history, series binding and the legend's text hook.

#include "platform/chart/ChartModel.h"

#include "platform/chart/Envelope.h"
#include "platform/core/Guarded.h"
#include "platform/core/Stamp.h"
#include "platform/core/WinColor.h"
#include "platform/data/Query.h"

#include <cmath>

namespace velmora::chart {

using velmora::data::FieldType;
using velmora::data::ResultSet;

namespace {
// setRange also reports an inverted or non-finite pair with minimumRefused. Both texts travel in
// AxisError.
const char* const minimumRefused = "Axis Minimum Value must be <= Maximum";
const char* const maximumRefused = "Axis Maximum Value must be >= Minimum";
} // namespace

// --- Axis -------------------------------------------------------------------

void Axis::changed()
{
    // Every axis setter ends here. It schedules a frame without marking the legend dirty.
    model_.touch();
}

void Axis::setMinimum(double value)
{
    // NaN and infinity are refused, and a minimum equal to the maximum is allowed. The test uses
    // the current maximum, so moving 0..10 to 20..30 needs setMaximum(30) first, or setRange.
    if (!std::isfinite(value) || value > max_)
        throw AxisError(minimumRefused);
    min_ = value;
    changed();
}

void Axis::setMaximum(double value)
{
    if (!std::isfinite(value) || value < min_)
        throw AxisError(maximumRefused);
    max_ = value;
    changed();
}

void Axis::setRange(double min, double max)
{
    // Both ends are checked together, so the new range may lie anywhere relative to the old one.
    if (!std::isfinite(min) || !std::isfinite(max) || min > max)
        throw AxisError(minimumRefused);
    min_ = min;
    max_ = max;
    changed();
}

void Axis::setAutomatic(bool on)
{
    automatic_ = on;
    changed();
}

void Axis::setVisible(bool on)
{
    visible_ = on;
    changed();
}

void Axis::setTitle(const QString& text)
{
    title_ = text;
    changed();
}

void Axis::setDateTimeLabels(const QString& format, bool multiline)
{
    dateTimeFormat_ = format;
    multiline_ = multiline;
    changed();
}

void Axis::setIncrement(double step)
{
    // A zero, negative, NaN or infinite step is stored as 0.
    increment_ = std::isfinite(step) && step > 0 ? step : 0.0;
    changed();
}

void Axis::setMinimumIncrement(double step)
{
    minimumIncrement_ = std::isfinite(step) && step > 0 ? step : 0.0;
    // A positive minimum also becomes the current increment; fitIncrements starts its search from
    // it.
    if (minimumIncrement_ > 0)
        increment_ = minimumIncrement_;
    changed();
}

void Axis::setDrawnRange(double min, double max)
{
    // Only automatic axes take the drawn range. No frame is scheduled, so drawing cannot trigger
    // another frame.
    if (!automatic_)
        return;
    min_ = min;
    max_ = max;
}

void Axis::setDrawnIncrement(double step)
{
    // The step is stored unchecked and without a touch; fitIncrements passes only steps it has
    // already derived.
    increment_ = step;
}

void Axis::setMinorTickCount(int count)
{
    // Negative counts are stored as 0.
    minorTicks_ = std::max(0, count);
    changed();
}

void Axis::setLineColor(const QColor& color)
{
    lineColor_ = color;
    changed();
}

void Axis::setGridVisible(bool on)
{
    grid_ = on;
    changed();
}

void Axis::setPosition(double startPercent, double endPercent)
{
    // The end is clamped to at least the clamped start. Example: setPosition(60, 40) gives 60..60,
    // and setPosition(-10, 150) gives 0..100.
    startPercent_ = std::clamp(startPercent, 0.0, 100.0);
    endPercent_ = std::clamp(endPercent, startPercent_, 100.0);
    changed();
}

// --- Series -----------------------------------------------------------------

void Series::changed(bool listedChange)
{
    // A listed change marks the legend dirty as well as scheduling a frame.
    model_->touch(listedChange);
}

void Series::setTitle(const QString& text)
{
    title_ = text;
    // The legend needs redrawing only when the series is listed, that is, active and shown in the
    // legend.
    changed(active_ && inLegend_);
}

void Series::setColor(const QColor& color)
{
    color_ = color;
    changed(active_ && inLegend_);
}

void Series::setColorValue(std::int32_t windowsColor)
{
    setColor(velmora::toQColor(windowsColor));
}

std::int32_t Series::colorValue() const
{
    return velmora::toWinColor(color_);
}

void Series::setActive(bool on)
{
    // Setting the same state again does nothing: no touch and no release of points.
    if (active_ == on)
        return;
    active_ = on;
    // The static_cast relies on Kind::Profile being set only for ProfileSeries. Points read from a
    // source are freed on deactivation and read again the next time points() is called.
    if (kind_ == Kind::Profile) {
        model_->profileActivityChanged();
        if (!on)
            static_cast<ProfileSeries*>(this)->releaseSourcePoints();
    }
    changed(inLegend_);
}

void Series::setShowInLegend(bool on)
{
    if (inLegend_ == on)
        return;
    inLegend_ = on;
    changed(active_);
}

void Series::setPenWidth(double width)
{
    penWidth_ = float(std::clamp(width, 0.0, 100.0));
    // A pen width does not affect the legend entries, so only a frame is scheduled. The width is
    // limited to 0..100.
    changed();
}

void Series::setPointStyle(PointStyle style)
{
    style_ = style;
    changed(active_ && inLegend_);
}

void Series::setPointSize(int width, int height)
{
    // Sizes are limited to 0..255 so that they fit in a byte.
    pointWidth_ = std::uint8_t(std::clamp(width, 0, 255));
    pointHeight_ = std::uint8_t(std::clamp(height, 0, 255));
    changed(active_ && inLegend_);
}

void Series::setPointsVisible(bool on)
{
    pointsVisible_ = on;
    changed(active_ && inLegend_);
}

// --- TimeSeries -------------------------------------------------------------

TimeSeries::TimeSeries(ChartModel& model) : Series(model, Kind::Time) {}

TimeSeries::~TimeSeries()
{
    // Disconnecting keeps the query's signal from reaching a destroyed series.
    QObject::disconnect(watch_);
}

void TimeSeries::bind(velmora::data::Query& query, const QString& xField, const QString& yField)
{
    // Any earlier binding is dropped first, so a series follows at most one source.
    unbind();
    query_ = &query;
    xField_ = xField;
    yField_ = yField;
    // A replaced result invalidates what was built from the old one at once;
    // the rebuild waits for the next drawing.
    watch_ = QObject::connect(&query, &velmora::data::Query::resultReplaced, model_, [this] { sourceChanged(); });
    sourceChanged();
}

void TimeSeries::bind(const ResultSet& result, int xColumn, int yColumn)
{
    unbind();
    // Only the pointer is kept. The result has to outlive the binding, and its changes reach the
    // series only through resultChanged.
    fixed_ = &result;
    xColumn_ = xColumn;
    yColumn_ = yColumn;
    sourceChanged();
}

void TimeSeries::unbind()
{
    QObject::disconnect(watch_);
    query_ = nullptr;
    fixed_ = nullptr;
    xField_.clear();
    yField_.clear();
    sourceChanged();
}

bool TimeSeries::bound() const
{
    return fixed_ || query_;
}

void TimeSeries::resultChanged()
{
    // The fixed result's generation is what source() hands out, so each call marks the old data as
    // stale.
    ++fixedGeneration_;
    sourceChanged();
}

void TimeSeries::sourceChanged()
{
    ++sourceChanges_;
    changed();
}

const ResultSet* TimeSeries::source(int& xColumn, int& yColumn, std::uint64_t& generation) const
{
    // A fixed binding uses the stored column indexes; a query binding looks the field names up
    // again on every call.
    const ResultSet* result = nullptr;
    if (fixed_) {
        xColumn = xColumn_;
        yColumn = yColumn_;
        generation = fixedGeneration_;
        result = fixed_;
    } else if (query_) {
        result = &query_->result();
        xColumn = result->columnIndex(xField_);
        yColumn = result->columnIndex(yField_);
        generation = query_->resultGeneration();
    }
    // No source, out-of-range columns, or columns whose types differ from DateTime for x and Float
    // for y all yield no result. The series then has 0 points.
    if (!result || xColumn < 0 || yColumn < 0 || xColumn >= result->columnCount() ||
        yColumn >= result->columnCount() || result->columns[std::size_t(xColumn)].type != FieldType::DateTime ||
        result->columns[std::size_t(yColumn)].type != FieldType::Float)
        return nullptr;
    return result;
}

std::size_t TimeSeries::pointCount() const
{
    int x = -1;
    int y = -1;
    std::uint64_t generation = 0;
    const ResultSet* result = source(x, y, generation);
    // The time order is built anew on every call.
    return result ? TimeOrder(*result, x).size() : 0;
}

QPointF TimeSeries::point(std::size_t i) const
{
    int x = -1;
    int y = -1;
    std::uint64_t generation = 0;
    const ResultSet* result = source(x, y, generation);
    if (!result)
        return {};
    // Points follow the time order. x is the stamp as a day serial and y the reading in that
    // order; an index past the end gives a default point.
    const TimeOrder order(*result, x);
    if (i >= order.size())
        return {};
    return {velmora::daySerialFromStamp(order.stamp(i)), Readings(*result, y, order).value(i)};
}

// --- ProfileSeries ------------------------------------------------------------

void ProfileSeries::addPoint(double x, double y)
{
    if (source_) {
        // When a source is set, its points are copied in first (unless already read) and the
        // source is dropped. New points then extend a list the series owns.
        points();
        source_.reset();
        read_ = false;
    }
    points_.emplace_back(x, y);
    // Inactive series change their data without scheduling a frame.
    if (active())
        changed();
}

void ProfileSeries::setSource(std::shared_ptr<const ProfileSource> source, std::size_t key)
{
    source_ = std::move(source);
    key_ = key;
    // A fresh vector frees the old memory, which clear() would keep.
    points_ = std::vector<QPointF>();
    read_ = false;
    if (active())
        changed();
}

const std::vector<QPointF>& ProfileSeries::points() const
{
    // Source points are read once and kept until setSource or releaseSourcePoints.
    if (source_ && !read_) {
        points_.clear();
        source_->appendPoints(key_, points_);
        read_ = true;
    }
    return points_;
}

void ProfileSeries::releaseSourcePoints()
{
    // Only points read from a source are freed; points added by hand have no source to be read
    // again from.
    if (source_ && read_) {
        points_ = std::vector<QPointF>();
        read_ = false;
    }
}

// --- Band, Annotation, Legend ---------------------------------------------------

Band::Band(ChartModel& model, Axis& axis) : QObject(&model), model_(model), axis_(axis) {}

void Band::changed()
{
    model_.touch();
}

void Band::setStart(double value)
{
    start_ = value;
    changed();
}

void Band::setEnd(double value)
{
    end_ = value;
    changed();
}

void Band::setColor(const QColor& color)
{
    color_ = color;
    changed();
}

void Band::setTransparency(int percent)
{
    transparency_ = std::clamp(percent, 0, 100);
    changed();
}

void Band::setActive(bool on)
{
    active_ = on;
    changed();
}

void Band::setDraggable(bool start, bool end)
{
    dragStart_ = start;
    // Draggability changes no drawing, so no frame is scheduled.
    dragEnd_ = end;
}

void Annotation::setText(const QString& text)
{
    text_ = text;
    model_.touch();
}

void Annotation::setCorner(Corner corner)
{
    corner_ = corner;
    model_.touch();
}

void Annotation::setActive(bool on)
{
    active_ = on;
    model_.touch();
}

void Legend::changed()
{
    // Every legend setting marks the legend dirty.
    model_.touch(true);
}

void Legend::setVisible(bool on)
{
    visible_ = on;
    changed();
}

void Legend::setTitle(const QString& text)
{
    title_ = text;
    changed();
}

void Legend::setRightOfPlot()
{
    floating_ = false;
    changed();
}

void Legend::setFloating(double leftPercent, double topPercent)
{
    floating_ = true;
    leftPercent_ = leftPercent;
    topPercent_ = topPercent;
    changed();
}

void Legend::setTransparency(int percent)
{
    transparency_ = std::clamp(percent, 0, 100);
    changed();
}

void Legend::setSymbolWidth(int pixels)
{
    symbolWidth_ = std::clamp(pixels, 0, 200);
    changed();
}

// --- ChartModel -------------------------------------------------------------

ChartModel::ChartModel(QObject* parent)
    : QObject(parent),
      left_(new Axis(*this, AxisKind::Left)),
      bottom_(new Axis(*this, AxisKind::Bottom)),
      legend_(new Legend(*this))
{
    titleFont_.setBold(true);
}

ChartModel::~ChartModel() = default;

void ChartModel::touch(bool legend)
{
    // The legend flag only accumulates, so a later plain touch in the same frame cannot clear it.
    // Only the first touch after a frame emits changed.
    legendDirty_ = legendDirty_ || legend;
    if (pending_)
        return;
    pending_ = true;
    emit changed();
}

void ChartModel::setTitle(const QString& text)
{
    title_ = text;
    touch();
}

void ChartModel::setTitleFont(const QFont& font)
{
    titleFont_ = font;
    touch();
}

void ChartModel::setBackground(const QColor& color)
{
    background_ = color;
    touch();
}

Axis& ChartModel::addCustomAxis()
{
    custom_.emplace_back(new Axis(*this, AxisKind::Custom));
    touch();
    // The axis is created on the heap, so the returned reference does not move when later axes are
    // added.
    return *custom_.back();
}

TimeSeries& ChartModel::addTimeSeries()
{
    time_.emplace_back(new TimeSeries(*this));
    // No frame is scheduled here; the new series is drawn after its next change.
    return *time_.back();
}

ProfileSeries& ChartModel::addProfileSeries(Axis& horizontal)
{
    profiles_.emplace_back(new ProfileSeries(*this, horizontal));
    return *profiles_.back();
}

void ChartModel::removeProfileSeries()
{
    // The active list is resolved before everything is cleared. The legend is redrawn only if a
    // removed series could have been listed.
    const bool anyActive = !activeProfiles().empty();
    profiles_.clear();
    activeProfiles_.clear();
    activeProfilesDirty_ = false;
    if (anyActive)
        touch(true);
}

const std::vector<ProfileSeries*>& ChartModel::activeProfiles()
{
    // The active list is rebuilt lazily, in the order the series were added, once something has
    // marked it dirty.
    if (activeProfilesDirty_) {
        activeProfiles_.clear();
        for (const auto& p : profiles_)
            if (p->active())
                activeProfiles_.push_back(p.get());
        activeProfilesDirty_ = false;
    }
    return activeProfiles_;
}

Band& ChartModel::addBand(Axis& axis)
{
    bands_.push_back(new Band(*this, axis));
    touch();
    return *bands_.back();
}

Annotation& ChartModel::addAnnotation(Corner corner, const QString& text)
{
    annotations_.emplace_back(new Annotation(*this));
    // The fields are set directly, so the new annotation costs one touch instead of three.
    annotations_.back()->corner_ = corner;
    annotations_.back()->text_ = text;
    touch();
    return *annotations_.back();
}

void ChartModel::setLegendTextHook(LegendTextHook hook)
{
    legendHook_ = std::move(hook);
    // A new hook changes the legend texts, so the legend is marked dirty.
    touch(true);
}

void ChartModel::setFailureHandler(FailureHandler handler)
{
    failureHandler_ = std::move(handler);
}

void ChartModel::refreshLegend()
{
    touch(true);
}

QStringList ChartModel::legendTexts() const
{
    QStringList texts;
    for (const LegendEntry& e : entries_)
        texts << e.text;
    return texts;
}

void ChartModel::rememberView()
{
    // Only the first zoom or scroll after an undo saves the view. An undo then returns to the view
    // before the whole series of zooms and scrolls.
    if (!saved_.empty())
        return;
    auto save = [this](Axis& a) { saved_.push_back({&a, a.min_, a.max_, a.automatic_}); };
    save(*left_);
    save(*bottom_);
    for (auto& a : custom_)
        save(*a);
}

void ChartModel::applyRanges(const std::vector<AxisRange>& ranges)
{
    for (const AxisRange& r : ranges) {
        // NaN, infinite and empty ranges are skipped. Accepted axes stop being automatic, so the
        // next frame keeps the range.
        if (!std::isfinite(r.min) || !std::isfinite(r.max) || !(r.min < r.max))
            continue;
        r.axis->min_ = r.min;
        r.axis->max_ = r.max;
        r.axis->automatic_ = false;
    }
    // A frame is scheduled even when every range was skipped.
    touch();
}

void ChartModel::zoom(const std::vector<AxisRange>& ranges)
{
    rememberView();
    applyRanges(ranges);
    emit zoomed();
}

void ChartModel::scroll(const std::vector<AxisRange>& ranges)
{
    rememberView();
    applyRanges(ranges);
    emit scrolled();
}

void ChartModel::undoZoom()
{
    // An undo with nothing saved still schedules a frame and emits zoomUndone.
    for (const SavedAxis& s : saved_) {
        s.axis->min_ = s.min;
        s.axis->max_ = s.max;
        s.axis->automatic_ = s.automatic;
    }
    saved_.clear();
    touch();
    emit zoomUndone();
}

std::exception_ptr ChartModel::drawLegendEntries()
{
    entries_.clear();
    std::exception_ptr failure;
    auto add = [&](const Series& s) {
        QString text = s.title();
        if (legendHook_) {
            try {
                text = legendHook_(s, s.title());
            } catch (...) {
                // Only the first failure is kept; each failing entry falls back to the series
                // title.
                if (!failure)
                    failure = std::current_exception();
                text = s.title();
            }
        }
        entries_.push_back({&s, text});
    };
    // A hidden legend gets no entries, but the dirty flag is still cleared and legendDrawn is
    // still emitted.
    if (legend_->visible()) {
        for (const auto& t : time_)
            if (t->active() && t->showInLegend())
                add(*t);
        // Entries list the active time series first, then the active profile series, each in the
        // order they were added.
        for (const ProfileSeries* p : activeProfiles())
            if (p->showInLegend())
                add(*p);
    }
    legendDirty_ = false;
    emit legendDrawn(failure != nullptr);
    return failure;
}

void ChartModel::reportFailure(std::exception_ptr failure)
{
    // A handler that shows a modal box lets the chart repaint meanwhile; a
    // failure of that repaint is not reported on top of the first.
    if (!failure || inFailureHandler_)
        return;
    inFailureHandler_ = true;
    if (failureHandler_)
        velmora::runGuarded([&] { failureHandler_(failure); });
    else
        velmora::reportFailure(failure);
    inFailureHandler_ = false;
}

} // namespace velmora::chart
