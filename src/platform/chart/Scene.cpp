// The QCustomPlot side of the chart layer (see Scene.h).

#include "platform/chart/Scene.h"

#include "platform/chart/Envelope.h"
#include "platform/chart/Parallel.h"
#include "platform/chart/Points.h"
#include "platform/chart/SeriesIndexes.h"
#include "platform/chart/TimeTicks.h"
#include "platform/core/Stamp.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace velmora::chart {

namespace {

// Picks a series' colour by its position `i` in whatever list the caller walks, cycling through
// the twelve entries below: position 13 gives 13 % 12 = 1, the second entry again.
QColor defaultColor(std::size_t i)
{
    static constexpr QRgb palette[] = {0xFF0000, 0x00A000, 0xFFC000, 0x0000FF, 0xFFFFFF, 0x808080,
                                       0xFF00FF, 0x008080, 0x000080, 0x800000, 0x00C0C0, 0x808000};
    // The entry equal to 0xFFFFFF is drawn in black instead; every other entry is used as given.
    const QRgb c = palette[i % std::size(palette)];
    return c == 0xFFFFFF ? QColor(Qt::black) : QColor(c);
}

// Turns a day serial into label text in `format`; with `multiline` each space becomes a line
// break, so a format with one space gives a two-line label. Scene::sync() counts those spaces to
// reserve room below a custom axis.
QString dayText(double key, const QString& format, bool multiline)
{
    QString text = velmora::dateTimeFromDaySerial(key).toString(format);
    if (multiline)
        text.replace(QLatin1Char(' '), QLatin1Char('\n'));
    return text;
}

// Ticks in axis units: a date-time axis steps on calendar units
// (TimeTicks.h), any axis may have a fixed increment.
class Ticker : public QCPAxisTicker {
public:
    QString format;
    bool multiline = false;
    double increment = 0;
    int minor = 3;
    // Labels left out at an end of the axis (one that faces a neighbouring
    // axis too closely), and the range those ends are at.
    bool hideLowerEndLabel = false;
    bool hideUpperEndLabel = false;
    QCPRange range;

protected:
    // Chooses the step between major ticks in axis units. A fixed increment wins only while the
    // range holds at most 500 of them: range 1000 with increment 1 gives 1000 steps, so the
    // calendar or default step is used instead. A non-empty date-time format picks a calendar step
    // and records it, with its label format, for createTickVector() and getTickLabel().
    double getTickStep(const QCPRange& range) override
    {
        // Reset on every call so that a stale calendar step from an earlier range never drives
        // createTickVector().
        calendar = false;
        if (increment > 0 && range.size() / increment <= 500)
            return increment;
        if (!format.isEmpty()) {
            calendar = true;
            step = timeStepFor(range.size(), tickCount());
            labelFormat = timeTickFormat(format, step);
            // The calendar step expressed in days, the unit of a date-time axis.
            return step.days();
        }
        return QCPAxisTicker::getTickStep(range);
    }
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override
    {
        if (!calendar)
            return QCPAxisTicker::createTickVector(tickStep, range);
        // One step beyond each end, for the minor ticks there (the axis trims
        // the labelled ticks to its range).
        const std::vector<double> ticks = timeTicks(range.lower - tickStep, range.upper + tickStep, step);
        return QVector<double>(ticks.begin(), ticks.end());
    }
    // The same number of minor ticks between every pair of major ticks, whatever the step.
    int getSubTickCount(double) override { return minor; }
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override
    {
        // Tolerance for matching a tick to an end of the axis, relative to the range's size and
        // never below 1e-9: a range of 0 to 200 gives 2e-7.
        const double near = 1e-9 * std::max(1.0, range.size());
        if ((hideLowerEndLabel && std::fabs(tick - range.lower) <= near) ||
            (hideUpperEndLabel && std::fabs(tick - range.upper) <= near))
            return {};
        if (format.isEmpty())
            return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
        // A calendar step uses its own label format; a fixed increment uses the axis format as
        // given.
        return dayText(tick, calendar ? labelFormat : format, multiline);
    }

private:
    // The calendar step of the ticks being made, and their labels' format.
    bool calendar = false;
    TimeStep step;
    QString labelFormat;
};

// Returns the axis' Ticker, replacing whatever ticker the axis had with a fresh one on first use.
// The axis holds the shared pointer, so the returned reference stays valid while the axis keeps
// that ticker.
Ticker& tickerOf(QCPAxis* axis)
{
    auto* t = dynamic_cast<Ticker*>(axis->ticker().data());
    if (!t) {
        QSharedPointer<Ticker> fresh(new Ticker);
        axis->setTicker(fresh);
        t = fresh.data();
    }
    return *t;
}

} // namespace

// State shared by the scene and the layers and legend that draw for it: the QCustomPlot objects
// built in the constructor, per-frame scratch reused across frames, and overlay state set from
// outside. Layers reach it through a raw pointer, so these fields are read during every replot.
struct Scene::Parts {
    ChartModel& model;
    QCustomPlot* plot = nullptr;
    QCPAxisRect* rect = nullptr;
    QCPLayoutGrid* body = nullptr;
    QCPTextElement* title = nullptr;
    bool titleShown = false;
    std::vector<QCPAxisRect*> custom;
    class LegendBox* legend = nullptr;
    bool shapes = false;
    PointSprites sprites;
    SeriesIndexes indexes;
    // Working memory of the drawing, kept from frame to frame.
    struct Drawn {
        const SeriesIndex* index;
        // An index into `bounds` rather than a pointer, because `bounds` can grow during the same
        // frame and reallocate.
        std::size_t bounds;  // in `bounds`
        LineStyle style;
    };
    std::vector<Drawn> drawn;               // the time series of a frame, in drawing order
    std::vector<EnvelopeDrawing> drawings;  // what each draws
    EnvelopeDrawing scratch;
    SeriesCanvas canvas;
    // Column boundaries per time order; series that share an order share one entry. Slots past
    // `boundsUsed` are left over from earlier frames and are kept only so they can be reused.
    std::vector<std::pair<const TimeOrder*, ColumnBounds>> bounds;  // the first boundsUsed are this frame's
    std::size_t boundsUsed = 0;
    // Overlay state: an empty zoom rectangle or tip text means nothing of that kind is drawn.
    QRect zoomRect;
    QPoint tipAt;
    QString tipText;
    // The legend's content width as last measured by sync(); 0 means no legend.
    int legendWidth = 0;

    explicit Parts(ChartModel& m) : model(m) {}

    // Maps a model axis to its QCustomPlot axis. A custom axis is found by identity at the same
    // position in the model's list and in `custom`; one that isn't found yet falls back to the
    // bottom axis.
    QCPAxis* axisOf(const Axis& a) const
    {
        switch (a.kind()) {
        case AxisKind::Left: return rect->axis(QCPAxis::atLeft);
        case AxisKind::Bottom: return rect->axis(QCPAxis::atBottom);
        case AxisKind::Custom:
            for (std::size_t i = 0; i < custom.size(); ++i)
                if (model.customAxes()[i].get() == &a)
                    return custom[i]->axis(QCPAxis::atBottom);
        }
        return rect->axis(QCPAxis::atBottom);
    }
    // The pixel rectangle an axis' data is drawn in: the axis' own inset for a custom axis, the
    // main plot rectangle otherwise.
    QRect rectOf(const Axis& a) const
    {
        if (a.kind() == AxisKind::Custom)
            return axisOf(a)->axisRect()->rect();
        return rect->rect();
    }
    const auto& entries() const { return model.legendEntries(); }
    QColor colorOf(const Series& s, std::size_t i) const { return s.color().isValid() ? s.color() : defaultColor(i); }
    LineStyle styleOf(const Series& s, std::size_t i) const
    {
        // Fills LineStyle in its member order: colour, pen width, point style, width, height,
        // whether points show.
        return {colorOf(s, i), s.penWidth(), s.pointStyle(), s.pointWidth(), s.pointHeight(), s.pointsVisible()};
    }

    void automaticRanges();
    void applyAxis(const Axis& m, QCPAxis* a);
    void separateFacingLabels();
    void drawTimeSeries(QCPPainter& painter);
    void drawProfiles(QCPPainter& painter);
    void drawBands(QCPPainter& painter);
    void drawAnnotations(QCPPainter& painter);
    void drawOverlay(QCPPainter& painter);
};

namespace {

// A layerable that hands its drawing to a function of the scene.
class Layer : public QCPLayerable {
public:
    // Registers on the named layer of `plot`; `draw` paints and `clip` supplies the clip rectangle
    // each time the layer redraws.
    Layer(QCustomPlot* plot, const QString& layer, std::function<void(QCPPainter&)> draw, std::function<QRect()> clip)
        : QCPLayerable(plot, layer), draw_(std::move(draw)), clip_(std::move(clip))
    {
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        // Follows the plot's antialiasing setting for plottables, which the Scene constructor
        // switches on.
        applyAntialiasingHint(painter, mAntialiased, QCP::aePlottables);
    }
    QRect clipRect() const override { return clip_(); }
    void draw(QCPPainter* painter) override { draw_(*painter); }

private:
    std::function<void(QCPPainter&)> draw_;
    std::function<QRect()> clip_;
};

} // namespace

// The legend: a layout element beside the plot, or floating over it.
class LegendBox : public QCPLayoutElement {
public:
    // Draws on the "legend" layer, which the Scene constructor makes buffered, so scrolling
    // repaints only that layer.
    LegendBox(QCustomPlot* plot, Scene::Parts& parts) : QCPLayoutElement(plot), p_(parts) { setLayer(QStringLiteral("legend")); }

    // Where the box and its scroll bar were last drawn, in plot pixels; both are empty when the
    // legend isn't drawn. The scene answers mouse queries from these.
    QRect box;
    QRect bar;
    // Index of the first entry shown, how many fit, and the total, all updated by draw() and read
    // by the scrolling methods.
    int first = 0;
    int shown = 0;
    int count = 0;

    static constexpr int gap = 8;
    static constexpr int pad = 4;
    static constexpr int barWidth = 12;

    // Row height: the font's height plus 2, raised to the tallest visible point plus 2, so that no
    // point overlaps the next row.
    int lineHeight() const
    {
        const QFontMetrics fm(mParentPlot->font());
        int h = fm.height() + 2;
        for (const auto& e : p_.entries())
            if (e.series->pointsVisible())
                h = std::max(h, e.series->pointHeight() + 2);
        return h;
    }
    int titleHeight() const
    {
        return p_.model.legend().title().isEmpty() ? 0 : QFontMetrics(titleFont()).height() + pad;
    }
    QFont titleFont() const
    {
        QFont f = mParentPlot->font();
        f.setBold(true);
        return f;
    }
    // Width of the box for the entries as the model last drew them.
    int contentWidth(int availableHeight) const
    {
        const auto& entries = p_.entries();
        if (!p_.model.legend().visible() || entries.empty())
            return 0;
        const QFontMetrics fm(mParentPlot->font());
        int text = QFontMetrics(titleFont()).horizontalAdvance(p_.model.legend().title());
        int labels = 0;
        for (const auto& e : entries)
            labels = std::max(labels, fm.horizontalAdvance(e.text));
        const int symbol = p_.model.legend().symbolWidth();
        textWidth = std::max(text, symbol + pad + labels) + 2 * pad;
        return withBar(textWidth, availableHeight);
    }
    // A width of the texts, with the scroll bar when the entries need more
    // than that height.
    int withBar(int width, int availableHeight) const
    {
        // Example: 20 rows of 18 px, no title and 8 px of padding need 368 px; in 300 px the bar
        // is added.
        if (int(p_.entries().size()) * lineHeight() + titleHeight() + 2 * pad > availableHeight)
            width += barWidth;
        return width;
    }
    // The texts' width as contentWidth() last measured it.
    mutable int textWidth = 0;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        applyAntialiasingHint(painter, true, QCP::aeLegendItems);
    }
    void draw(QCPPainter* painter) override
    {
        const Legend& legend = p_.model.legend();
        const auto& entries = p_.entries();
        count = int(entries.size());
        // Cleared first, so that a legend that isn't drawn leaves no stale rectangle for mouse
        // hits.
        box = bar = QRect();
        if (!legend.visible() || entries.empty() || p_.legendWidth <= 0)
            return;
        const QRect view = mParentPlot->viewport();
        QRect area;
        if (legend.floating()) {
            // Over the plot and inside it: many entries scroll rather than
            // run over the axes' labels and titles; a long text is cut at the
            // plot's edge.
            const QRect plot = p_.rect->rect();
            // The position is a percentage of the viewport, pushed at least one pixel inside the
            // plot: 75 % of an 800 px viewport starting at 0 gives x = 600.
            const int left = std::max(view.left() + int(view.width() * legend.leftPercent() / 100.0), plot.left() + 1);
            const int top = std::max(view.top() + int(view.height() * legend.topPercent() / 100.0), plot.top() + 1);
            const int height = plot.bottom() - gap - top;
            // The width is measured against the height actually available here, so the bar is
            // added whenever the entries don't fit, and the box is cut at the plot's right edge.
            const int width = std::min(withBar(textWidth, height), plot.right() - left);
            if (height <= 0 || width <= 0)
                return;
            area = QRect(left, top, width, height);
        } else {
            const QRect plot = p_.rect->rect();
            // Beside the plot: one gap right of the element's left edge, spanning the plot's
            // height.
            area = QRect(mRect.left() + gap, plot.top(), p_.legendWidth, plot.height());
        }
        const int line = lineHeight();
        const int titleH = titleHeight();
        // At least one row always shows. With 20 entries and room for 8, rows 0 to 12 are valid
        // first rows, and `first` is clamped into that span.
        const int fit = std::max(1, (area.height() - titleH - 2 * pad) / line);
        shown = std::min(count, fit);
        first = std::clamp(first, 0, count - shown);
        // The box is only as tall as the rows it shows, not the whole area.
        box = QRect(area.left(), area.top(), area.width(), titleH + shown * line + 2 * pad);

        QColor fill = Qt::white;
        // Transparency is a percentage: 25 gives an alpha of 255 * 75 / 100 = 191.
        fill.setAlpha(255 * (100 - legend.transparency()) / 100);
        painter->setClipRect(box);
        painter->setPen(QPen(Qt::gray, 1));
        painter->setBrush(fill);
        // Shrunk by a pixel so the 1 px outline's right and bottom edges fall inside the clip.
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        int y = box.top() + pad;
        if (titleH > 0) {
            painter->setFont(titleFont());
            painter->setPen(Qt::black);
            painter->drawText(QRect(box.left() + pad, y, box.width() - 2 * pad, titleH), Qt::AlignLeft | Qt::AlignTop,
                              legend.title());
            y += titleH;
        }
        painter->setFont(mParentPlot->font());
        const int symbol = legend.symbolWidth();
        for (int i = first; i < first + shown; ++i) {
            const auto& e = entries[std::size_t(i)];
            // The colour uses the entry's position in the legend list as the palette index.
            const QColor color = p_.colorOf(*e.series, std::size_t(i));
            const int cy = y + line / 2;
            if (symbol > 0) {
                // The pen is capped at 2 px so that wide series pens don't swamp the symbol.
                painter->setPen(QPen(color, std::min<double>(e.series->penWidth(), 2.0)));
                painter->drawLine(QPointF(box.left() + pad, cy), QPointF(box.left() + pad + symbol, cy));
                if (e.series->pointsVisible() && e.series->pointWidth() > 0)
                    drawPointShape(*painter, e.series->pointStyle(),
                                   QRectF(box.left() + pad + symbol / 2.0 - e.series->pointWidth() / 2.0,
                                          cy - e.series->pointHeight() / 2.0, e.series->pointWidth(),
                                          e.series->pointHeight()),
                                   color);
            }
            painter->setPen(Qt::black);
            painter->drawText(QRect(box.left() + 2 * pad + symbol, y, box.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                              e.text);
            y += line;
        }
        if (shown < count) {
            bar = QRect(box.right() - barWidth, box.top() + 1, barWidth - 1, box.height() - 2);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(230, 230, 230));
            painter->drawRect(bar);
            // The thumb's height is proportional to the share of rows shown, at least 8 px. With a
            // 100 px bar, 20 entries and 5 shown it is 25 px; first = 15, the last valid row, puts
            // its top 75 px down, at the bar's end.
            const int thumb = std::max(8, bar.height() * shown / count);
            const int top = bar.top() + (bar.height() - thumb) * first / std::max(1, count - shown);
            painter->setBrush(QColor(160, 160, 160));
            painter->drawRect(QRect(bar.left() + 2, top, bar.width() - 4, thumb));
        }
    }

private:
    Scene::Parts& p_;
};

// --- automatic ranges, axes -------------------------------------------------

void Scene::Parts::automaticRanges()
{
    // Only axes marked automatic are changed. Keys come from the first and last stamps of each
    // active, non-empty time series; values come from those series' pyramids and from every finite
    // profile point.
    Axis& left = model.leftAxis();
    Axis& bottom = model.bottomAxis();
    Span keys;
    Span values;
    for (const auto& t : model.allTimeSeries()) {
        if (!t->active())
            continue;
        const SeriesIndex* index = indexes.of(*t);
        if (!index || index->order->size() == 0)
            continue;
        keys.add(velmora::daySerialFromStamp(index->order->stamp(0)));
        keys.add(velmora::daySerialFromStamp(index->order->stamp(index->order->size() - 1)));
        values.merge(index->pyramid->all());
    }
    std::vector<Span> customKeys(model.customAxes().size());
    for (const ProfileSeries* p : model.activeProfiles()) {
        std::size_t axis = 0;
        // Finds the profile's axis by identity among the custom axes. If it isn't there, the
        // point's x is left out but its y still counts.
        while (axis < model.customAxes().size() && model.customAxes()[axis].get() != &p->horizontalAxis())
            ++axis;
        for (const QPointF& pt : p->points()) {
            if (!std::isfinite(pt.x()) || !std::isfinite(pt.y()))
                continue;
            if (axis < customKeys.size())
                customKeys[axis].add(pt.x());
            values.add(pt.y());
        }
    }
    // An empty span leaves the axis alone; a span of a single value is widened by 1 each side, so
    // values that are all 5 give 4 to 6.
    auto apply = [](Axis& a, const Span& s) {
        if (!a.automatic() || s.empty())
            return;
        if (s.min == s.max)
            a.setDrawnRange(s.min - 1, s.max + 1);
        else
            a.setDrawnRange(s.min, s.max);
    };
    apply(bottom, keys);
    apply(left, values);
    for (std::size_t i = 0; i < customKeys.size(); ++i)
        apply(*model.customAxes()[i], customKeys[i]);
}

void Scene::Parts::applyAxis(const Axis& m, QCPAxis* a)
{
    a->setVisible(m.visible());
    double lo = m.minimum();
    double hi = m.maximum();
    // Written negated so that NaN bounds, an inverted range and one narrower than 1e-9 relative
    // all take this branch.
    if (!(hi - lo > 1e-9 * std::max(1.0, std::fabs(lo)))) {
        // A range of one value still needs a width to map onto pixels.
        const double pad = 1e-9 * std::max(1.0, std::fabs(lo));
        lo -= pad;
        // Example: lo = hi = 100 gives a pad of 1e-7 and a range of 100 - 1e-7 to 100 + 1e-7.
        hi = lo + 2 * pad;
    }
    a->setRange(lo, hi);
    a->setLabel(m.title());
    Ticker& t = tickerOf(a);
    t.format = m.dateTimeFormat();
    t.multiline = m.multilineLabels();
    t.increment = m.increment();
    t.minor = m.minorTickCount();
    // With a count of 0 no sub-ticks are drawn at all, rather than a spacing of zero.
    a->setSubTicks(m.minorTickCount() > 0);
    a->setBasePen(QPen(m.lineColor(), 1));
    // The grid follows the axis: a hidden axis never shows its grid.
    a->grid()->setVisible(m.gridVisible() && m.visible());
}

// Custom axes side by side (the displacement chart's X and Y axes at 0-47 %
// and 53-100 %): where the gap between two of them is narrower than the
// labels at their facing ends, those two labels would run into each other
// ("200-200"), so both are left out; every other label stays.
void Scene::Parts::separateFacingLabels()
{
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < model.customAxes().size(); ++i) {
        Ticker& t = tickerOf(custom[i]->axis(QCPAxis::atBottom));
        // Reset on every call, so a gap that has widened since the last call shows its labels
        // again. The range is copied into the ticker because getTickLabel() compares ticks with
        // it.
        t.hideLowerEndLabel = t.hideUpperEndLabel = false;
        t.range = custom[i]->axis(QCPAxis::atBottom)->range();
        if (model.customAxes()[i]->visible())
            shown.push_back(i);
    }
    std::sort(shown.begin(), shown.end(),
              [&](std::size_t a, std::size_t b) { return model.customAxes()[a]->startPercent() < model.customAxes()[b]->startPercent(); });
    const double width = rect->width();
    for (std::size_t k = 1; k < shown.size(); ++k) {
        const Axis& left = *model.customAxes()[shown[k - 1]];
        const Axis& right = *model.customAxes()[shown[k]];
        QCPAxis* leftAxis = custom[shown[k - 1]]->axis(QCPAxis::atBottom);
        QCPAxis* rightAxis = custom[shown[k]]->axis(QCPAxis::atBottom);
        const QFontMetrics metrics(leftAxis->tickLabelFont());
        const QLocale locale = leftAxis->parentPlot()->locale();
        // Estimates half of each facing end label, formatted with the locale's default number
        // format. Drawn labels may be formatted differently, so this is only an estimate.
        const int labels = metrics.horizontalAdvance(locale.toString(leftAxis->range().upper)) / 2 +
                           metrics.horizontalAdvance(locale.toString(rightAxis->range().lower)) / 2;
        // Pixel gap between the neighbours. A 1000 px plot with axes ending at 47 % and starting
        // at 53 % leaves 60 px; two 24 px labels need 12 + 12 plus a space and fit. At 300 px wide
        // the gap is 18 px and both labels are hidden.
        const double gap = (right.startPercent() - left.endPercent()) / 100.0 * width;
        if (gap < labels + metrics.horizontalAdvance(QLatin1Char(' '))) {
            tickerOf(leftAxis).hideUpperEndLabel = true;
            tickerOf(rightAxis).hideLowerEndLabel = true;
        }
    }
}

// --- drawing ----------------------------------------------------------------

void Scene::Parts::drawTimeSeries(QCPPainter& painter)
{
    QCPAxis* keyAxis = rect->axis(QCPAxis::atBottom);
    QCPAxis* valueAxis = rect->axis(QCPAxis::atLeft);
    const QRect area = rect->rect();
    // Maps time keys and values onto the plot rectangle's pixels. A zero-width plot or an empty or
    // inverted axis range draws nothing.
    PixelMap map;
    map.left = area.left();
    map.columns = area.width();
    map.keyMin = keyAxis->range().lower;
    map.keyMax = keyAxis->range().upper;
    map.top = area.top();
    map.height = area.height();
    map.valueMin = valueAxis->range().lower;
    map.valueMax = valueAxis->range().upper;
    if (map.columns <= 0 || !(map.keyMax > map.keyMin) || !(map.valueMax > map.valueMin))
        return;

    // Column boundaries once per time column.
    boundsUsed = 0;
    drawn.clear();
    for (std::size_t i = 0; i < model.allTimeSeries().size(); ++i) {
        const TimeSeries& series = *model.allTimeSeries()[i];
        if (!series.active())
            continue;
        const SeriesIndex* index = indexes.of(series);
        if (!index || index->order->size() == 0)
            continue;
        const TimeOrder* order = index->order.get();
        const auto used = bounds.begin() + std::ptrdiff_t(boundsUsed);
        // Only the entries filled in this frame are searched, so series that share a time order
        // compute its column boundaries once.
        auto it = std::find_if(bounds.begin(), used, [&](const auto& b) { return b.first == order; });
        if (it == used) {
            // The vector grows only when every kept slot is in use; older slots are overwritten
            // and their memory reused.
            if (boundsUsed == bounds.size())
                bounds.emplace_back();
            it = bounds.begin() + std::ptrdiff_t(boundsUsed++);
            it->first = order;
            it->second.find(*order, map);
        }
        drawn.push_back({index, std::size_t(it - bounds.begin()), styleOf(series, i)});
    }

    if (drawn.empty())
        return;

    // The envelopes side by side (each reads only its own series), then
    // painted one after the other in the series' order.
    if (drawings.size() < drawn.size())
        drawings.resize(drawn.size());
    runSideBySide(drawn.size(), [&](std::size_t k) {
        // One builder per worker thread, reused across frames. Each task writes only its own
        // drawings[k], so tasks don't share output.
        thread_local EnvelopeBuilder builder;
        const Drawn& d = drawn[k];
        builder.build(*d.index->readings, *d.index->pyramid, *d.index->order, bounds[d.bounds].second, map,
                      d.style.sizes(), drawings[k]);
    });

    // On screen the series go through an image of the plot; printers, PDF,
    // SVG and scaled output get them through the painter.
    const QPaintDevice* device = painter.device();
    // The image path needs screen raster output that is at most translated: the scaling render()
    // applies, a vector device or shape mode all take the painter path.
    const bool raster = !shapes && device &&
                        (device->devType() == QInternal::Pixmap || device->devType() == QInternal::Image) &&
                        painter.transform().type() <= QTransform::TxTranslate;
    if (raster) {
        canvas.begin(area, device->devicePixelRatioF());
        for (std::size_t k = 0; k < drawn.size(); ++k)
            canvas.paint(drawings[k], drawn[k].style, sprites);
        canvas.end(painter);
    } else {
        for (std::size_t k = 0; k < drawn.size(); ++k)
            paintEnvelope(painter, drawings[k], drawn[k].style, shapes ? nullptr : &sprites);
    }
}

// Profiles are drawn after the time series on the same layer, because their layer is created
// later. Each one is rebuilt into `scratch` from its finite points.
void Scene::Parts::drawProfiles(QCPPainter& painter)
{
    QCPAxis* valueAxis = rect->axis(QCPAxis::atLeft);
    const std::vector<ProfileSeries*>& active = model.activeProfiles();
    for (std::size_t i = 0; i < active.size(); ++i) {
        const ProfileSeries& p = *active[i];
        if (!p.horizontalAxis().visible())
            continue;
        QCPAxis* keyAxis = axisOf(p.horizontalAxis());
        // A point at an end of the depth axis (the top pair at 0 m, the
        // anchor at the bottom) lies on the plot's edge, or a pixel past it:
        // it is drawn whole, so the clip reaches half a point and a pen above
        // and below. Sideways a profile stops at its axis' ends (the pixel
        // past the upper end included).
        const int reach = (std::max(p.pointWidth(), p.pointHeight()) + 1) / 2 + int(std::ceil(p.penWidth())) + 1;
        painter.setClipRect(keyAxis->axisRect()->rect().adjusted(-1, -reach, 1, reach));
        scratch.clear();
        bool joined = false;
        QPointF before;
        for (const QPointF& pt : p.points()) {
            if (!std::isfinite(pt.x()) || !std::isfinite(pt.y())) {
                // A non-finite point breaks the line: the next finite point starts a new run
                // instead of joining across the gap.
                joined = false;
                continue;
            }
            const QPointF here(keyAxis->coordToPixel(pt.x()), valueAxis->coordToPixel(pt.y()));
            if (joined)
                scratch.segments.emplace_back(before, here);
            scratch.points.push_back(here);
            before = here;
            joined = true;
        }
        // The style index is the profile's position among the active profiles.
        paintEnvelope(painter, scratch, styleOf(p, i), shapes ? nullptr : &sprites);
    }
}

void Scene::Parts::drawBands(QCPPainter& painter)
{
    for (const Band* band : model.bands()) {
        if (!band->active() || !band->axis().visible())
            continue;
        QCPAxis* axis = axisOf(band->axis());
        const QRect area = rectOf(band->axis());
        painter.setClipRect(area);
        // The band's ends in pixels, in either order; min and max below make the fill independent
        // of which end is larger.
        const double a = axis->coordToPixel(band->start());
        const double b = axis->coordToPixel(band->end());
        QColor fill = band->color();
        // Transparency is a percentage, as for the legend: 40 gives an alpha of 153.
        fill.setAlpha(255 * (100 - band->transparency()) / 100);
        QPen edge(band->color(), 1, Qt::DotLine);
        QRectF span;
        QLineF first;
        QLineF second;
        if (band->axis().horizontal()) {
            // The bottom edge is one past the rectangle's last pixel row, so the fill covers the
            // whole area.
            span = QRectF(QPointF(std::min(a, b), area.top()), QPointF(std::max(a, b), area.bottom() + 1));
            first = QLineF(a, area.top(), a, area.bottom());
            second = QLineF(b, area.top(), b, area.bottom());
        } else {
            span = QRectF(QPointF(area.left(), std::min(a, b)), QPointF(area.right() + 1, std::max(a, b)));
            first = QLineF(area.left(), a, area.right(), a);
            second = QLineF(area.left(), b, area.right(), b);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRect(span);
        painter.setPen(edge);
        painter.drawLine(first);
        painter.drawLine(second);
    }
}

void Scene::Parts::drawAnnotations(QCPPainter& painter)
{
    const QRect area = rect->rect();
    const QFontMetrics fm(plot->font());
    painter.setFont(plot->font());
    for (const auto& a : model.annotations()) {
        if (!a->active() || a->text().isEmpty())
            continue;
        // The text's bounds padded 4 px sideways and 2 px vertically, then placed 6 px in from the
        // chosen corner of the plot.
        QRect box = fm.boundingRect(QRect(), Qt::AlignLeft, a->text()).adjusted(-4, -2, 4, 2);
        const bool left = a->corner() == Corner::TopLeft || a->corner() == Corner::BottomLeft;
        const bool top = a->corner() == Corner::TopLeft || a->corner() == Corner::TopRight;
        box.moveTo(left ? area.left() + 6 : area.right() - 6 - box.width(),
                   top ? area.top() + 6 : area.bottom() - 6 - box.height());
        painter.setPen(QPen(Qt::gray, 1));
        painter.setBrush(Qt::white);
        painter.drawRect(box);
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter, a->text());
    }
}

void Scene::Parts::drawOverlay(QCPPainter& painter)
{
    // An empty rectangle means no zoom is in progress.
    if (!zoomRect.isEmpty()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(zoomRect);
    }
    if (!tipText.isEmpty()) {
        painter.setFont(plot->font());
        const QFontMetrics fm(plot->font());
        QRect box = fm.boundingRect(QRect(), Qt::AlignLeft, tipText).adjusted(-4, -2, 4, 2);
        // The tip sits 12 px right of and below the cursor, and flips to 4 px left or above
        // wherever it would pass the viewport's right or bottom edge.
        box.moveTo(tipAt + QPoint(12, 12));
        const QRect view = plot->viewport();
        if (box.right() > view.right())
            box.moveRight(tipAt.x() - 4);
        if (box.bottom() > view.bottom())
            box.moveBottom(tipAt.y() - 4);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QColor(255, 255, 225));
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, tipText);
    }
}

// --- Scene ------------------------------------------------------------------

Scene::Scene(ChartModel& model, QWidget* parent) : d(new Parts(model))
{
    auto* plot = new QCustomPlot(parent);
    d->plot = plot;
    // The widget ignores the mouse and has no QCustomPlot interactions, so events reach the widget
    // beneath it; the scene answers hit tests through its own methods.
    plot->setAttribute(Qt::WA_TransparentForMouseEvents);
    plot->setInteractions(QCP::Interactions());
    plot->setAntialiasedElements(QCP::aePlottables | QCP::aeItems | QCP::aeLegendItems);
    plot->setPlottingHint(QCP::phCacheLabels, true);

    // Bands sit directly above the grid and so below the data on "main".
    plot->addLayer(QStringLiteral("bands"), plot->layer(QStringLiteral("grid")), QCustomPlot::limAbove);
    // Buffered layers can be repainted alone by replotLegend() and replotOverlay() without
    // redrawing the series.
    plot->layer(QStringLiteral("legend"))->setMode(QCPLayer::lmBuffered);
    plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmBuffered);

    // Title row above a body of plot and legend.
    d->rect = plot->axisRect();
    d->rect->setBackground(Qt::NoBrush);
    // The axis rectangle leaves the top layout for a nested grid, so that a title row can be
    // inserted above plot and legend together; simplify() removes the emptied cell.
    plot->plotLayout()->take(d->rect);
    plot->plotLayout()->simplify();
    d->body = new QCPLayoutGrid;
    plot->plotLayout()->addElement(0, 0, d->body);
    d->body->addElement(0, 0, d->rect);
    d->body->setColumnSpacing(0);
    d->legend = new LegendBox(plot, *d);
    d->body->addElement(0, 1, d->legend);
    // A near-zero stretch factor leaves the legend column only the fixed width sync() sets as its
    // minimum and maximum.
    d->body->setColumnStretchFactor(1, 0.001);
    // Created here but placed in the layout only when sync() finds a title.
    d->title = new QCPTextElement(plot, QString(), model.titleFont());
    for (QCPAxis* a : {d->rect->axis(QCPAxis::atTop), d->rect->axis(QCPAxis::atRight)})
        a->setVisible(false);

    Parts* parts = d.get();
    // The layers capture a raw pointer to Parts; they draw only while the scene that owns it
    // exists.
    auto plotArea = [parts] { return parts->rect->rect(); };
    auto whole = [parts] { return parts->plot->viewport(); };
    new Layer(plot, QStringLiteral("bands"), [parts](QCPPainter& p) { parts->drawBands(p); }, whole);
    new Layer(plot, QStringLiteral("main"), [parts](QCPPainter& p) { parts->drawTimeSeries(p); }, plotArea);
    new Layer(plot, QStringLiteral("main"), [parts](QCPPainter& p) { parts->drawProfiles(p); }, plotArea);
    new Layer(plot, QStringLiteral("legend"), [parts](QCPPainter& p) { parts->drawAnnotations(p); }, plotArea);
    auto* overlay = new Layer(plot, QStringLiteral("overlay"), [parts](QCPPainter& p) { parts->drawOverlay(p); }, whole);
    // The overlay's dotted zoom frame and tip box are drawn without antialiasing.
    overlay->setAntialiased(false);
}

Scene::~Scene() = default;

QWidget* Scene::widget() const
{
    return d->plot;
}

void Scene::sync()
{
    ChartModel& m = d->model;
    // Order matters: the indexes are built before the automatic ranges, which read them, and both
    // before applyAxis() reads the ranges.
    d->indexes.build(m);
    d->automaticRanges();
    QCustomPlot* plot = d->plot;
    plot->setBackground(m.background());

    // Title.
    d->title->setText(m.title());
    d->title->setFont(m.titleFont());
    const bool wantTitle = !m.title().isEmpty();
    // The title row is inserted or removed only when its presence changes, so repeated syncs don't
    // stack rows.
    if (wantTitle != d->titleShown) {
        if (wantTitle) {
            plot->plotLayout()->insertRow(0);
            plot->plotLayout()->addElement(0, 0, d->title);
        } else {
            plot->plotLayout()->take(d->title);
            plot->plotLayout()->simplify();
        }
        d->titleShown = wantTitle;
    }

    // Axes.
    d->applyAxis(m.leftAxis(), d->rect->axis(QCPAxis::atLeft));
    d->applyAxis(m.bottomAxis(), d->rect->axis(QCPAxis::atBottom));
    // Insets are created as custom axes appear and are never removed; each spans the whole inset
    // layout to begin with.
    while (d->custom.size() < m.customAxes().size()) {
        auto* inset = new QCPAxisRect(plot, true);
        inset->setAutoMargins(QCP::msNone);
        inset->setMargins(QMargins());
        inset->setBackground(Qt::NoBrush);
        for (QCPAxis* a : inset->axes())
            if (a->axisType() != QCPAxis::atBottom)
                a->setVisible(false);
        inset->axis(QCPAxis::atLeft)->grid()->setVisible(false);
        // The insets span the plot from top to bottom: without margins of
        // their own, nor of the layout holding them (which would keep them
        // short of both ends, and the points, bands and grid with them).
        d->rect->insetLayout()->setAutoMargins(QCP::msNone);
        d->rect->insetLayout()->setMargins(QMargins());
        d->rect->insetLayout()->addElement(inset, QRectF(0, 0, 1, 1));
        d->custom.push_back(inset);
    }
    int customMargin = 0;
    int rightMargin = 0;
    for (std::size_t i = 0; i < m.customAxes().size(); ++i) {
        const Axis& a = *m.customAxes()[i];
        QCPAxisRect* inset = d->custom[i];
        const int index = d->rect->insetLayout()->elements(false).indexOf(inset);
        // Sets the inset's horizontal share: an axis from 53 % to 100 % gets x = 0.53 and width
        // 0.47, with full height.
        d->rect->insetLayout()->setInsetRect(
            index, QRectF(a.startPercent() / 100.0, 0, (a.endPercent() - a.startPercent()) / 100.0, 1));
        QCPAxis* axis = inset->axis(QCPAxis::atBottom);
        d->applyAxis(a, axis);
        // The inset's left axis copies the main value range, so its vertical mapping matches the
        // plot's.
        inset->axis(QCPAxis::atLeft)->setRange(d->rect->axis(QCPAxis::atLeft)->range());
        if (a.visible()) {
            // Room below the plot for the axis' labels and title.
            const int lines = a.multilineLabels() ? int(a.dateTimeFormat().count(QLatin1Char(' '))) + 1 : 1;
            int margin = axis->offset() + axis->tickLengthOut() + axis->tickLabelPadding() +
                         QFontMetrics(axis->tickLabelFont()).height() * lines + axis->padding();
            if (!a.title().isEmpty())
                margin += axis->labelPadding() + QFontMetrics(axis->labelFont()).height();
            customMargin = std::max(customMargin, margin + 2);
            // Room right of the plot for half the label at the axis' upper
            // end, when the axis reaches the plot's right edge.
            if (a.endPercent() >= 100) {
                // Half of the upper end's label, formatted with up to six significant digits, plus
                // 2 px.
                const QString upper = plot->locale().toString(axis->range().upper, 'g', 6);
                rightMargin = std::max(rightMargin, QFontMetrics(axis->tickLabelFont()).horizontalAdvance(upper) / 2 + 2);
            }
        }
    }
    d->rect->setMinimumMargins(QMargins(0, 0, rightMargin, customMargin));
    // Run after every custom axis has its range, because it reads those ranges.
    d->separateFacingLabels();

    // Legend.
    const int height = plot->viewport().height() - (wantTitle ? QFontMetrics(m.titleFont()).height() + 10 : 0);
    d->legendWidth = d->legend->contentWidth(std::max(1, height - 40));
    const bool beside = !m.legend().floating() && d->legendWidth > 0;
    // A legend beside the plot gets its width plus a gap on each side; a floating or empty legend
    // takes no column.
    const int column = beside ? d->legendWidth + 2 * LegendBox::gap : 0;
    d->legend->setMinimumSize(column, 0);
    d->legend->setMaximumSize(column, QWIDGETSIZE_MAX);
}

void Scene::replot()
{
    // Queued: the redraw happens later in the event loop, not during this call.
    d->plot->replot(QCustomPlot::rpQueuedRefresh);
}

void Scene::replotLegend()
{
    d->plot->layer(QStringLiteral("legend"))->replot();
}

void Scene::replotOverlay()
{
    d->plot->layer(QStringLiteral("overlay"))->replot();
}

void Scene::render(QPaintDevice& device, QSize size, double scale, QPointF origin, bool shapes)
{
    {
        // The painter lives in this block so it is finished before the screen replot below.
        QCPPainter painter(&device);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setMode(QCPPainter::pmVectorized, shapes);
        painter.setMode(QCPPainter::pmNoCaching, true);
        painter.translate(origin);
        painter.scale(scale, scale);
        // The tip, zoom frame and shape mode apply only to this output and are restored
        // afterwards, so exports never show the overlay.
        const QString tip = d->tipText;
        const QRect zoom = d->zoomRect;
        d->tipText.clear();
        d->zoomRect = QRect();
        d->shapes = shapes;
        // Lays the plot out at `size`, which is why the screen needs the replot below.
        d->plot->toPainter(&painter, size.width(), size.height());
        d->shapes = false;
        d->tipText = tip;
        d->zoomRect = zoom;
    }
    // Lay the screen out again at the widget's size.
    d->plot->replot(QCustomPlot::rpQueuedRefresh);
}

QRect Scene::plotRect() const
{
    return d->rect->rect();
}

QRect Scene::axisRect(const Axis& axis) const
{
    return d->rectOf(axis);
}

double Scene::toPixel(const Axis& axis, double value) const
{
    return d->axisOf(axis)->coordToPixel(value);
}

double Scene::toValue(const Axis& axis, double pixel) const
{
    return d->axisOf(axis)->pixelToCoord(pixel);
}

QStringList Scene::axisLabels(const Axis& axis) const
{
    QStringList out;
    QCPAxis* a = d->axisOf(axis);
    if (!a->visible())
        return out;
    // Ticks and labels from the last layout. Ticks outside the range, beyond the tolerance, are
    // skipped, as are empty labels such as hidden facing ends.
    const QVector<double> ticks = a->tickVector();
    const QVector<QString> labels = a->tickVectorLabels();
    const QCPRange range = a->range();
    const double near = 1e-9 * std::max(1.0, range.size());
    const QFontMetrics metrics(a->tickLabelFont());
    const QRect view = d->plot->viewport();
    for (int i = 0; i < ticks.size() && i < labels.size(); ++i) {
        if (ticks[i] < range.lower - near || ticks[i] > range.upper + near || labels[i].isEmpty())
            continue;
        // A label that would stand out of the widget is not drawn.
        const double at = a->coordToPixel(ticks[i]);
        const double half = (a->orientation() == Qt::Horizontal ? metrics.horizontalAdvance(labels[i])
                                                                 : metrics.height()) / 2.0;
        const double lowest = a->orientation() == Qt::Horizontal ? view.left() : view.top();
        const double highest = a->orientation() == Qt::Horizontal ? view.right() + 1 : view.bottom() + 1;
        // A horizontal label is centred on its tick: a label 24 px wide at pixel 5 of a viewport
        // starting at 0 spans -7 to 17 and is left out.
        if (at - half >= lowest && at + half <= highest)
            out << labels[i];
    }
    return out;
}

Band* Scene::bandEdgeAt(QPoint pos, bool& start) const
{
    constexpr double reach = 3.5;
    // The last band drawn lies on top.
    for (auto it = d->model.bands().rbegin(); it != d->model.bands().rend(); ++it) {
        Band* band = *it;
        if (!band->active() || !band->axis().visible())
            continue;
        const QRect area = d->rectOf(band->axis());
        if (!area.adjusted(-2, -2, 2, 2).contains(pos))
            continue;
        const double at = band->axis().horizontal() ? pos.x() : pos.y();
        const double s = toPixel(band->axis(), band->start());
        const double e = toPixel(band->axis(), band->end());
        // An edge that can't be dragged gets a distance of 1e9 so it never lies within reach. For
        // start 100, end 103 and pointer 102 the distances are 2 and 1, so the end is chosen; a
        // tie picks the start.
        const double ds = band->startDraggable() ? std::fabs(at - s) : 1e9;
        const double de = band->endDraggable() ? std::fabs(at - e) : 1e9;
        if (std::min(ds, de) <= reach) {
            start = ds <= de;
            return band;
        }
    }
    return nullptr;
}

std::optional<PointHit> Scene::pointAt(QPoint pos) const
{
    ChartModel& m = d->model;
    std::optional<PointHit> best;
    double bestDistance = 0;
    auto consider = [&](const Series& s, const Axis& h, double x, double y, QPointF pixel) {
        // Reach is half the larger point side plus 2 px, at least 4 px. The closest point wins,
        // and an equal distance keeps the first point found.
        const double reach = std::max(4.0, std::max(s.pointWidth(), s.pointHeight()) / 2.0 + 2);
        const double dist = std::hypot(pixel.x() - pos.x(), pixel.y() - pos.y());
        if (dist <= reach && (!best || dist < bestDistance)) {
            best = PointHit{&s, &h, x, y, pixel};
            bestDistance = dist;
        }
    };
    const QRect area = d->rect->rect();
    if (area.contains(pos)) {
        const Axis& bottom = m.bottomAxis();
        for (const auto& t : m.allTimeSeries()) {
            if (!t->active())
                continue;
            const SeriesIndex* index = d->indexes.of(*t);
            if (!index)
                continue;
            // Keys 8 px either side of the pointer; min and max keep the window ordered whatever
            // the axis' direction.
            const double k0 = toValue(bottom, pos.x() - 8);
            const double k1 = toValue(bottom, pos.x() + 8);
            std::size_t from = index->order->lowerBound(velmora::stampAtOrAfterDaySerial(std::min(k0, k1)), 0);
            // The search for the window's end starts from `from`.
            const std::size_t to = index->order->lowerBound(velmora::stampAtOrAfterDaySerial(std::max(k0, k1)), from);
            // Dense data: look at an even sample of at most a few thousand points.
            const std::size_t step = std::max<std::size_t>(1, (to - from) / 4096);
            for (; from < to; from += step) {
                const double y = index->readings->value(from);
                if (std::isnan(y))
                    continue;
                const double x = velmora::daySerialFromStamp(index->order->stamp(from));
                consider(*t, bottom, x, y, QPointF(toPixel(bottom, x), toPixel(m.leftAxis(), y)));
            }
        }
    }
    // Profiles are checked whether or not the pointer is inside the main plot rectangle, but only
    // within their own axis' rectangle.
    for (const ProfileSeries* p : m.activeProfiles()) {
        const Axis& h = p->horizontalAxis();
        if (!h.visible() || !d->rectOf(h).contains(pos))
            continue;
        for (const QPointF& pt : p->points())
            if (std::isfinite(pt.x()) && std::isfinite(pt.y()))
                consider(*p, h, pt.x(), pt.y(), QPointF(toPixel(h, pt.x()), toPixel(m.leftAxis(), pt.y())));
    }
    return best;
}

QRect Scene::legendRect() const
{
    // As last drawn; empty when the legend isn't shown.
    return d->legend->box;
}

QRect Scene::legendBarRect() const
{
    return d->legend->bar;
}

bool Scene::scrollLegend(int entries)
{
    LegendBox& l = *d->legend;
    // Clamped so the last page stays full; returns false without repainting when the first row
    // doesn't change.
    const int next = std::clamp(l.first + entries, 0, std::max(0, l.count - l.shown));
    if (next == l.first)
        return false;
    l.first = next;
    replotLegend();
    return true;
}

bool Scene::scrollLegendTo(int barPixel)
{
    LegendBox& l = *d->legend;
    if (l.bar.isEmpty() || l.count <= l.shown)
        return false;
    // Fraction of the bar above the pointer. The target row centres the visible rows there: 0.5
    // with 20 entries and 5 shown gives lround(10 - 2.5) = 8, which scrollLegend() then clamps.
    const double f = double(barPixel - l.bar.top()) / std::max(1, l.bar.height());
    const int target = int(std::lround(f * l.count - l.shown / 2.0));
    return scrollLegend(target - l.first);
}

// Only the overlay layer is repainted, so zooming feedback doesn't redraw the series.
void Scene::setZoomRect(const QRect& rect)
{
    d->zoomRect = rect;
    replotOverlay();
}

void Scene::setTip(const QPoint& at, const QString& text)
{
    d->tipAt = at;
    d->tipText = text;
    replotOverlay();
}

QString Scene::tip() const
{
    return d->tipText;
}

} // namespace velmora::chart
