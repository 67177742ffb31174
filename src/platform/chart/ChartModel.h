#pragma once
// What a chart shows, as plain objects: axes, series, colour bands, the
// legend, the title, corner annotations and value tips. The windows build and
// change this model; the chart widget (Chart.h) draws it, and printing and
// export draw the same model. Nothing here knows how it is drawn: what a
// drawing builds to draw fast (the series' time orders and min-max pyramids)
// belongs to the chart widget's scene, and what a drawing decides comes back
// through setters named for it (Axis::setDrawnRange, Axis::setDrawnIncrement,
// and the frame and legend calls of ChartModel under "The drawing").
//
// Units. The time axis counts day serials (days since 1899-12-30 00:00, one
// minute = 1/1440, see platform/core/Stamp.h); the other axes count the
// values of their series. Colours are QColors; setColorValue() takes the
// Windows colour values that the settings store (platform/core/WinColor.h).
//
// Ownership. The model owns everything it hands out: an Axis&, a TimeSeries&,
// a ProfileSeries&, a Band& or an Annotation& stays valid until the model is
// destroyed, except profile series after removeProfileSeries().
//
// Redrawing. Every setter marks what it changed; the chart widget prepares
// one new frame from the event loop after a batch of changes, so a window may
// change many things in a row at no cost.
//
// Threads: the user-interface thread only, like everything of the windows.
// (A drawing shares its own work out over the processor's cores and waits
// for it; nothing of that shows outside the layer.)

#include "platform/core/Error.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"

#include <QColor>
#include <QFont>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::chart {

class ChartModel;

// An axis end that the axis refuses (see Axis::setMinimum, Axis::setMaximum).
class AxisError : public velmora::Error {
public:
    using velmora::Error::Error;
};

// The eight point styles, in the order the windows' style tables count them.
enum class PointStyle { Rectangle, Circle, Triangle, DownTriangle, Diamond, LeftTriangle, RightTriangle, Hexagon };
inline constexpr int pointStyleCount = 8;

enum class AxisKind { Left, Bottom, Custom };

// One axis. Left is vertical (the value or depth axis); Bottom and the custom
// axes are horizontal. A custom axis spans a part of the plot's width given
// in percent (setPosition) and carries profile series and bands of its own.
class Axis {
public:
    AxisKind kind() const { return kind_; }
    bool horizontal() const { return kind_ != AxisKind::Left; }

    // The range. On an automatic axis these are the ends of the last drawing
    // (the data's range then), and a value set here holds only until the next
    // drawing takes the range from the data again.
    double minimum() const { return min_; }
    double maximum() const { return max_; }
    // Refuses a minimum above the current maximum with AxisError
    // "Axis Minimum Value must be <= Maximum"; the axis stays as it was.
    void setMinimum(double value);
    // Refuses a maximum below the current minimum with AxisError
    // "Axis Maximum Value must be >= Minimum"; the axis stays as it was.
    void setMaximum(double value);
    // Both ends at once (no refusal for the order they come in); min > max
    // is refused like setMinimum.
    void setRange(double min, double max);

    // Automatic: the range is taken from the active series on this axis at
    // each drawing (time series for Bottom and Left, profile series for the
    // custom axis they are drawn against). Manual: the range stays as set.
    bool automatic() const { return automatic_; }
    void setAutomatic(bool on);

    bool visible() const { return visible_; }
    void setVisible(bool on);
    QString title() const { return title_; }
    void setTitle(const QString& text);

    // Labels: date-time (a QDateTime format such as "MM-dd hh:mm:ss", the
    // value read as a day serial; with `multiline` each blank of the text
    // starts a new line) or, with an empty format, plain numbers.
    void setDateTimeLabels(const QString& format, bool multiline);
    QString dateTimeFormat() const { return dateTimeFormat_; }
    bool multilineLabels() const { return multiline_; }

    // Distance between labelled ticks in axis units; 0 lets the axis choose.
    void setIncrement(double step);
    double increment() const { return increment_; }
    // The increment as the smallest step between labelled ticks, as the
    // windows' layouts give it: each frame the chart steps by the first of
    // this step and the round numbers above it (1, 2 and 5 times a power of
    // ten) whose labels leave room between them on the axis as drawn, and
    // increment() tells the step drawn. 0 turns this off.
    void setMinimumIncrement(double step);
    double minimumIncrement() const { return minimumIncrement_; }
    // What a drawing decides, set by the chart widget without asking for
    // another frame: the range an automatic axis takes from the data (a
    // manual axis keeps its own; min <= max), and the step between labelled
    // ticks chosen for the minimum increment.
    void setDrawnRange(double min, double max);
    void setDrawnIncrement(double step);
    // Unlabelled ticks between two labelled ones.
    void setMinorTickCount(int count);
    int minorTickCount() const { return minorTicks_; }
    void setLineColor(const QColor& color);
    QColor lineColor() const { return lineColor_; }
    void setGridVisible(bool on);
    bool gridVisible() const { return grid_; }

    // Custom axes only: the part of the plot's width the axis spans, in
    // percent from the left (0 and 100: the whole width).
    void setPosition(double startPercent, double endPercent);
    double startPercent() const { return startPercent_; }
    double endPercent() const { return endPercent_; }

    Axis(const Axis&) = delete;
    Axis& operator=(const Axis&) = delete;

private:
    friend class ChartModel;
    Axis(ChartModel& model, AxisKind kind) : model_(model), kind_(kind) {}
    void changed();
    ChartModel& model_;
    AxisKind kind_;
    double min_ = 0.0;
    double max_ = 1.0;
    bool automatic_ = true;
    bool visible_ = true;
    QString title_;
    QString dateTimeFormat_;
    bool multiline_ = false;
    double increment_ = 0.0;
    double minimumIncrement_ = 0.0;
    int minorTicks_ = 3;
    QColor lineColor_ = Qt::black;
    bool grid_ = true;
    double startPercent_ = 0.0;
    double endPercent_ = 100.0;
};

// What the two kinds of series share: how a series looks and whether it is
// drawn and listed.
class Series {
public:
    enum class Kind { Time, Profile };
    virtual ~Series() = default;
    Kind kind() const { return kind_; }

    QString title() const { return title_; }
    void setTitle(const QString& text);
    // Until a colour is set, a series draws in a default colour of its own.
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    void setColorValue(std::int32_t windowsColor);  // 0x00BBGGRR (velmora::WinColor)
    std::int32_t colorValue() const;

    // Only active series are drawn, take part in automatic ranges and can
    // be listed in the legend.
    bool active() const { return active_; }
    void setActive(bool on);
    // Listed in the legend while also active.
    bool showInLegend() const { return inLegend_; }
    void setShowInLegend(bool on);

    double penWidth() const { return penWidth_; }
    void setPenWidth(double width);  // pixels; 2 by default
    PointStyle pointStyle() const { return style_; }
    void setPointStyle(PointStyle style);
    // Point size in pixels (the whole width and height of a point).
    int pointWidth() const { return pointWidth_; }
    int pointHeight() const { return pointHeight_; }
    void setPointSize(int width, int height);
    bool pointsVisible() const { return pointsVisible_; }
    void setPointsVisible(bool on);

    Series(const Series&) = delete;
    Series& operator=(const Series&) = delete;

protected:
    Series(ChartModel& model, Kind kind) : model_(&model), kind_(kind) {}
    void changed(bool listedChange = false);
    ChartModel* model_;

private:
    Kind kind_;
    bool active_ = false;
    bool inLegend_ = false;
    bool pointsVisible_ = true;
    PointStyle style_ = PointStyle::Rectangle;
    std::uint8_t pointWidth_ = 4;
    std::uint8_t pointHeight_ = 4;
    float penWidth_ = 2.0f;
    QColor color_;
    QString title_;
};

// A line of readings over time, read in place from two columns of a
// data-layer result: x from a date-time column (its stamps become day
// serials), y from a float column; one point per row, no reading copied.
// A null reading is a gap in the line; a row whose time is null is left out.
// Points are drawn in time order (a result whose rows are not in time order
// costs a sorted row index of 4 bytes per row, built once per result).
// Drawn against the bottom and the left axis.
class TimeSeries : public Series {
public:
    ~TimeSeries() override;

    // Binds to a query: the series follows whatever result the query holds.
    // When the query is closed, reopened or sorted, the series drops what it
    // had built from the old result and builds again from the new one at the
    // next drawing; a closed query draws nothing. Fields are found by name
    // (without regard to case) in each new result; a missing field, or one
    // of the wrong type, draws nothing. The query may be destroyed while
    // bound: the series then draws nothing.
    void bind(velmora::data::Query& query, const QString& xField, const QString& yField);
    // Binds to a result that the caller owns and keeps unchanged while bound
    // (or announces a change with resultChanged()); columns by position.
    void bind(const velmora::data::ResultSet& result, int xColumn, int yColumn);
    void unbind();
    bool bound() const;
    velmora::data::Query* query() const { return query_; }
    // The bound fixed result changed in place: rebuild at the next drawing.
    void resultChanged();

    // The points as drawn, in time order: how many there are, and point i
    // (x as a day serial, y NaN for a null reading). Read-only helpers for
    // tests and look-ups, 0 while unbound; each call puts the rows in time
    // order anew, so a loop over many points is for the drawing's index.
    std::size_t pointCount() const;
    QPointF point(std::size_t i) const;

    // The result the series draws from as it is now, its columns and the
    // generation of its content; nullptr when nothing drawable is bound
    // (unbound, a closed or destroyed query, a field missing or of the
    // wrong type).
    const velmora::data::ResultSet* source(int& xColumn, int& yColumn, std::uint64_t& generation) const;
    // Counts the changes of what the series reads (bound, unbound, a new or
    // changed result): what was built from its points before is out of date
    // once the count moves.
    std::uint64_t sourceChanges() const { return sourceChanges_; }

private:
    friend class ChartModel;
    explicit TimeSeries(ChartModel& model);
    void sourceChanged();

    QPointer<velmora::data::Query> query_;
    QString xField_;
    QString yField_;
    const velmora::data::ResultSet* fixed_ = nullptr;
    int xColumn_ = -1;
    int yColumn_ = -1;
    std::uint64_t fixedGeneration_ = 0;
    QMetaObject::Connection watch_;
    std::uint64_t sourceChanges_ = 0;
};

// Where profiles can read their points in place instead of holding copies:
// a table of many profiles (the displacement window's result table, one
// profile per reading time and direction), each named by a key.
class ProfileSource {
public:
    virtual ~ProfileSource() = default;
    // Appends the points of profile `key` to `out`, in drawing order.
    virtual void appendPoints(std::size_t key, std::vector<QPointF>& out) const = 0;
};

// A displacement profile: points (displacement, depth) added in order and
// joined in that order, drawn against a custom horizontal axis and the left
// axis. Light: an inactive profile costs its points and nothing else, and
// one that reads them from a source costs no points while inactive.
class ProfileSeries : public Series {
public:
    void addPoint(double x, double y);
    void reservePoints(std::size_t count) { points_.reserve(count); }
    // Reads the points from `source` (its profile `key`) instead of holding
    // them: they are read when the series is drawn or asked for its points,
    // and let go again whenever it is deactivated. The series keeps the
    // source alive. addPoint() afterwards goes back to points of its own,
    // starting from those read.
    void setSource(std::shared_ptr<const ProfileSource> source, std::size_t key);
    const std::vector<QPointF>& points() const;
    Axis& horizontalAxis() const { return *axis_; }

private:
    friend class ChartModel;
    friend class Series;
    ProfileSeries(ChartModel& model, Axis& axis) : Series(model, Kind::Profile), axis_(&axis) {}
    // Deactivated: points read from the source are let go.
    void releaseSourcePoints();
    Axis* axis_;
    mutable std::vector<QPointF> points_;
    std::shared_ptr<const ProfileSource> source_;
    std::size_t key_ = 0;
    mutable bool read_ = false;  // points_ holds what the source gave
};

// A colour band across the plot between two values of one axis (the limit
// band): filled in its colour at its transparency, its two edges drawn as
// dotted lines of the same colour. The user can drag an edge that is
// draggable; on release the band emits resized() once. Setting an edge from
// code emits nothing. Start and end are independent (start above end is
// fine: the windows keep +L at the start and -L at the end).
class Band : public QObject {
    Q_OBJECT
public:
    Axis& axis() const { return axis_; }
    double start() const { return start_; }
    double end() const { return end_; }
    void setStart(double value);
    void setEnd(double value);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    // 0 opaque .. 100 invisible fill (95 for the limit bands).
    int transparency() const { return transparency_; }
    void setTransparency(int percent);
    bool active() const { return active_; }
    void setActive(bool on);
    bool startDraggable() const { return dragStart_; }
    bool endDraggable() const { return dragEnd_; }
    void setDraggable(bool start, bool end);

signals:
    // The user released an edge that was dragged.
    void resized();

private:
    friend class ChartModel;
    Band(ChartModel& model, Axis& axis);
    void changed();
    ChartModel& model_;
    Axis& axis_;
    double start_ = 0.0;
    double end_ = 0.0;
    QColor color_ = Qt::red;
    int transparency_ = 95;
    bool active_ = true;
    bool dragStart_ = true;
    bool dragEnd_ = true;
};

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// A text at a corner of the plot.
class Annotation {
public:
    QString text() const { return text_; }
    void setText(const QString& text);
    Corner corner() const { return corner_; }
    void setCorner(Corner corner);
    bool active() const { return active_; }
    void setActive(bool on);

private:
    friend class ChartModel;
    explicit Annotation(ChartModel& model) : model_(model) {}
    ChartModel& model_;
    QString text_;
    Corner corner_ = Corner::TopLeft;
    bool active_ = true;
};

// The legend: one entry per active series whose legend flag is on, time
// series first, each kind in the order the series were added. On the right
// of the plot (the plot gives it room), or floating over the plot at a
// position in percent of the chart's size. Entries that do not fit get a
// scroll bar (mouse wheel over the legend, or drag the bar).
class Legend {
public:
    bool visible() const { return visible_; }
    void setVisible(bool on);
    QString title() const { return title_; }
    void setTitle(const QString& text);
    // Right of the plot (the default).
    void setRightOfPlot();
    // Floating: its top-left corner at these percentages of the chart's
    // width and height, drawn over the plot.
    void setFloating(double leftPercent, double topPercent);
    bool floating() const { return floating_; }
    double leftPercent() const { return leftPercent_; }
    double topPercent() const { return topPercent_; }
    // 0 opaque .. 100 invisible background.
    void setTransparency(int percent);
    int transparency() const { return transparency_; }
    // Width of the line-and-point symbol before each text, in pixels.
    void setSymbolWidth(int pixels);
    int symbolWidth() const { return symbolWidth_; }

private:
    friend class ChartModel;
    explicit Legend(ChartModel& model) : model_(model) {}
    void changed();
    ChartModel& model_;
    bool visible_ = true;
    QString title_;
    bool floating_ = false;
    double leftPercent_ = 0.0;
    double topPercent_ = 0.0;
    int transparency_ = 0;
    int symbolWidth_ = 20;
};

// Value tips: the x and y of the point under the mouse, shown after the
// mouse rests `showDelayMs` and hidden `hideDelayMs` later.
struct TipSettings {
    bool enabled = true;
    int showDelayMs = 300;
    int hideDelayMs = 3000;
};

// The text of one legend entry. `text` arrives as the series' title; the
// hook returns what the entry shows. It may throw: the entry then shows the
// title and the failure goes to the failure handler.
using LegendTextHook = std::function<QString(const Series& series, const QString& text)>;
// Receives the first failure of a legend drawing, once per drawing, after the
// frame is drawn and never from inside painting. Without a handler the
// failure is reported as any handler's failure is (the standard error box).
using FailureHandler = std::function<void(std::exception_ptr failure)>;

class ChartModel : public QObject {
    Q_OBJECT
public:
    explicit ChartModel(QObject* parent = nullptr);
    ~ChartModel() override;

    QString title() const { return title_; }
    void setTitle(const QString& text);
    QFont titleFont() const { return titleFont_; }
    void setTitleFont(const QFont& font);
    QColor background() const { return background_; }
    void setBackground(const QColor& color);

    Axis& leftAxis() { return *left_; }
    Axis& bottomAxis() { return *bottom_; }
    // A new custom horizontal axis, spanning the whole width until placed.
    Axis& addCustomAxis();
    int customAxisCount() const { return int(custom_.size()); }
    Axis& customAxis(int index) { return *custom_.at(std::size_t(index)); }
    const std::vector<std::unique_ptr<Axis>>& customAxes() const { return custom_; }

    TimeSeries& addTimeSeries();
    // A profile drawn against `horizontal` (a custom axis) and the left axis.
    ProfileSeries& addProfileSeries(Axis& horizontal);
    // Destroys every profile series (references to them become invalid).
    void removeProfileSeries();
    std::size_t timeSeriesCount() const { return time_.size(); }
    TimeSeries& timeSeries(std::size_t i) { return *time_[i]; }
    const std::vector<std::unique_ptr<TimeSeries>>& allTimeSeries() const { return time_; }
    std::size_t profileSeriesCount() const { return profiles_.size(); }
    ProfileSeries& profileSeries(std::size_t i) { return *profiles_[i]; }

    Band& addBand(Axis& axis);
    Annotation& addAnnotation(Corner corner, const QString& text);
    Legend& legend() { return *legend_; }
    TipSettings& tips() { return tips_; }

    // See LegendTextHook and FailureHandler. The hook runs once per entry each
    // time the legend is drawn: when its entries or their titles change, when
    // the chart is resized, on refreshLegend(), and for every print or export;
    // never for a redraw after scrolling, zooming, a tip or a band drag.
    void setLegendTextHook(LegendTextHook hook);
    void setFailureHandler(FailureHandler handler);
    // Draws the legend anew at the next frame (the hook runs again).
    void refreshLegend();
    // The entries' texts as the legend was last drawn, in order.
    QStringList legendTexts() const;

    // View changes as the mouse makes them (the chart widget calls these;
    // windows and tests may too). The first zoom or scroll remembers every
    // axis's range and automatic state; zooming and scrolling fix the axes
    // they move. Each emits its signal after the ranges have changed.
    struct AxisRange {
        Axis* axis;
        double min;
        double max;
    };
    void zoom(const std::vector<AxisRange>& ranges);
    void scroll(const std::vector<AxisRange>& ranges);
    // Restores what the first zoom or scroll remembered (ranges and
    // automatic states) and emits zoomUndone(), also when nothing was zoomed.
    void undoZoom();
    bool zoomedIn() const { return !saved_.empty(); }

    // The drawing (the chart widget calls these; windows leave them alone).
    struct LegendEntry {
        const Series* series;
        QString text;
    };
    // A frame was asked for (changed() sent) and is not drawn yet.
    bool framePending() const { return pending_; }
    // The frame asked for is being drawn: the next change asks again.
    void frameDrawn() { pending_ = false; }
    // The legend's entries changed since they were last made.
    bool legendDirty() const { return legendDirty_; }
    // The legend as the next frame draws it: runs the hook for each entry.
    // Returns the first failure, if any.
    std::exception_ptr drawLegendEntries();
    const std::vector<LegendEntry>& legendEntries() const { return entries_; }
    // A failure of drawLegendEntries() to the failure handler, once the
    // frame is drawn.
    void reportFailure(std::exception_ptr failure);
    // The active profile series, in the order they were added.
    const std::vector<ProfileSeries*>& activeProfiles();
    const std::vector<Band*>& bands() const { return bands_; }
    const std::vector<std::unique_ptr<Annotation>>& annotations() const { return annotations_; }

signals:
    void zoomed();
    void zoomUndone();
    void scrolled();
    // The legend's texts were made anew (on screen, for print or export):
    // `failed` when the text hook failed for an entry. Emitted before the
    // failure goes to the failure handler, never from inside painting; a
    // window that reports a failure once can wait here for a drawing that
    // succeeds before it reports again.
    void legendDrawn(bool failed);
    // Something to draw changed (for the chart widget).
    void changed();

private:
    friend class Axis;
    friend class Series;
    friend class Band;
    friend class Annotation;
    friend class Legend;

    struct SavedAxis {
        Axis* axis;
        double min;
        double max;
        bool automatic;
    };

    void touch(bool legend = false);
    void profileActivityChanged() { activeProfilesDirty_ = true; }
    void rememberView();
    void applyRanges(const std::vector<AxisRange>& ranges);

    QString title_;
    QFont titleFont_;
    QColor background_ = Qt::white;
    std::unique_ptr<Axis> left_;
    std::unique_ptr<Axis> bottom_;
    std::vector<std::unique_ptr<Axis>> custom_;
    std::vector<std::unique_ptr<TimeSeries>> time_;
    std::vector<std::unique_ptr<ProfileSeries>> profiles_;
    std::vector<ProfileSeries*> activeProfiles_;
    bool activeProfilesDirty_ = false;
    std::vector<Band*> bands_;
    std::vector<std::unique_ptr<Annotation>> annotations_;
    std::unique_ptr<Legend> legend_;
    TipSettings tips_;
    LegendTextHook legendHook_;
    FailureHandler failureHandler_;
    std::vector<LegendEntry> entries_;
    bool legendDirty_ = true;
    bool pending_ = false;  // changed() sent, frame not yet drawn
    bool inFailureHandler_ = false;
    std::vector<SavedAxis> saved_;
};

} // namespace velmora::chart
