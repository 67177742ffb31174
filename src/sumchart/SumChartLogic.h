#pragma once
// The rules of the displacement window that need no window: the hole's
// figures, the statements of a load, the base readings, the displacement of
// every reading time (simple, or summed from the fixed bottom up), the
// profiles read in place from the result table, how the profiles look, the
// axis modes, the base-date list and the workbook's sheet names.

#include "common/DayPeriod.h"
#include "platform/chart/ChartModel.h"
#include "platform/data/ResultSet.h"

#include <QAbstractListModel>
#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::sumchart {

// --- the hole ------------------------------------------------------------------

// Where the hole's sensor pairs lie: the top pair `TopOffset` metres below
// the reference, the fixed bottom point `BottomOffset` metres below the
// deepest pair.
struct HoleOffset {
    double TopOffset = 0.0;
    double BottomOffset = 0.0;
};

// One item of the hole list and what it stands for.
struct HoleDefinition {
    QString caption;        // the list's text
    QString listSql;        // its reading times, oldest first (the base-date list)
    QString sensorListSql;  // its sensors, X and Y of each pair in turn, from the top
    QString areaTable;      // the table of its readings
    int depthCount = 0;     // sensor pairs
    double depthInterval = 0.0;  // metres between two pairs
    HoleOffset offsets;
};

// The holes of the list, by item index. There is one: "지중경사[00~68] XY",
// 35 pairs every 2 m in Area_A, the deepest at 68 m and the fixed bottom at
// 70 m.
const std::vector<HoleDefinition>& holes();

// The depth of the fixed bottom point (negative):
// -(TopOffset + (depthCount - 1) x depthInterval + BottomOffset); -70 for the hole.
double bottomDepth(const HoleOffset& offsets, int depthCount, double depthInterval);

// --- the statements of a load ----------------------------------------------------

struct Sensor {
    QString code;  // 센서코드: the column of the area table
    QString name;  // 센서명: the column's name in the result
};

// The sensors of the sensor-list query's result, in its row order.
std::vector<Sensor> sensorList(const velmora::data::ResultSet& result);

// ", [code] as [name]" for each sensor, in list order: every name is quoted
// (a closing bracket doubled), so a display name with a blank, a quote or a
// bracket is just that name.
QString selectList(const std::vector<Sensor>& sensors);
// The first reading at or after :기준날짜 (a text the server reads as a date).
QString baseRowSql(const QString& selectList, const QString& areaTable);
// The readings from :StDateA (included) to :EdDateA (excluded), oldest first:
// the load's period (velmora::dayPeriod) with this end rule.
inline constexpr velmora::PeriodEnd loadPeriodEnd = velmora::PeriodEnd::Excluded;
QString periodSql(const QString& selectList, const QString& areaTable);

// The result table as a load first builds it: 날짜 (date-time) and one float
// field per sensor named by its display name, no rows. A sensor without a
// name, or a name used twice (without regard to case, 날짜 included), is
// refused with velmora::Error.
velmora::data::ResultSet emptyResultTable(const std::vector<Sensor>& sensors);

// --- base readings and displacements ---------------------------------------------

// Reads the base readings from the first row of the base-row result (날짜,
// then the X and the Y sensor of each pair from the top): pair j's X reading
// into baseX[j] and its Y reading into baseY[j], growing the arrays when the
// hole has more pairs and leaving the entries of further pairs as they were.
// A null reading, and every reading when there is no row at all, is 0. A
// column that is not floating point is read as a number where it converts
// (the data layer's error otherwise). An odd number of sensors is refused
// with velmora::Error before anything is written.
void readBaseReadings(const velmora::data::ResultSet& baseRow, std::vector<double>& baseX,
                      std::vector<double>& baseY);

enum class DisplacementMode { Simple, Cumulative };

// Turns the readings of a period into displacements, in place. `readings` is
// a fetched result (rows in storage order) of 날짜 and the hole's sensors: pair
// j's X sensor in column 2j + 1, its Y sensor in 2j + 2. Each sensor column
// becomes a float column of display format "0.###" holding, per reading time,
// the displacement of its pair in its direction: the reading (a null reading
// counts as 0) minus the pair's base reading in simple mode; in cumulative
// mode the sum of those differences from the deepest pair up to this one.
// A pair whose result is no finite number (an overflow) gets 0 in both
// directions, and in cumulative mode the pairs above it sum from 0 again.
//
// A reading that does not read as a number ends the work at its row: the
// rows before it stay, computed, the rest are dropped, and the data layer's
// error is thrown. An odd number of sensors is refused with velmora::Error,
// nothing changed.
void toDisplacements(velmora::data::ResultSet& readings, const std::vector<double>& baseX,
                     const std::vector<double>& baseY, DisplacementMode mode);

// Keeps the first `rows` rows of a result in storage order.
void keepRows(velmora::data::ResultSet& result, int rows);

// --- profiles ----------------------------------------------------------------------

// Where the points of a profile lie in depth: the anchor at the bottom point,
// the deepest pair `bottomOffset` above it and each pair above that
// `depthInterval` higher.
struct ProfileLayout {
    double bottomDepth = 0.0;
    double bottomOffset = 0.0;
    double depthInterval = 0.0;
};

// The profiles of one direction, read in place from the result table: the
// profile of row r is the anchor (0, bottom depth), then (displacement of
// pair j in row r, depth of pair j) for each pair from the deepest up.
class DisplacementProfiles final : public velmora::chart::ProfileSource {
public:
    enum Direction { X = 0, Y = 1 };
    DisplacementProfiles(std::shared_ptr<const velmora::data::ResultSet> table, const ProfileLayout& layout,
                         Direction direction);
    void appendPoints(std::size_t row, std::vector<QPointF>& out) const override;

private:
    std::shared_ptr<const velmora::data::ResultSet> table_;
    ProfileLayout layout_;
    Direction direction_;
};

// How the profiles of row r look: the point style repeats every 8 rows, the
// colour every 18; the X and Y profile of a row share both.
velmora::chart::PointStyle profilePointStyle(int row);
QColor profileColor(int row);

// --- axis modes ----------------------------------------------------------------------

// What choosing an axis mode (the Tag of its radio button) does: where the X
// and Y displacement axes are placed (none: left where they are), which of
// them and its limit band are on, and which displacement axis the spin edits
// and zoom buttons then act on.
struct AxisMode {
    struct Place {
        double start;
        double end;
    };
    std::optional<Place> xPlace;
    std::optional<Place> yPlace;
    bool xOn = false;
    bool yOn = false;
    bool actOnX = true;
};
// Tag 0 "X": X across the whole width; 1 "Y": Y across it; 2 "X,Y": X on the
// left 47 %, Y on the right 47 %.
AxisMode axisMode(int tag);

// --- the workbook ----------------------------------------------------------------------

// The worksheet an export asks for: "단순 변위" or "누적 변위".
QString worksheetName(DisplacementMode mode);

// --- the base-date list ------------------------------------------------------------------

// The time a date-and-time text names, as a stamp (platform/core/Stamp.h),
// whichever long time format wrote it: the short date alone (00:00:00), or
// followed by a blank and h:nn or h:nn:ss, 24-hour or with a morning or
// afternoon marker ("오전"/"오후", "AM"/"PM", any case) before or after it.
// None for anything else, or a date or time that does not exist.
std::optional<std::int64_t> readingTimeOfText(const QString& text);

// The base-date list: every reading time of the hole, oldest first, as the
// date-and-time text of the long time format in force when the list was
// filled. Texts are made only when shown, so a list of five years of
// ten-minute readings (262,800) fills at once.
class ReadingTimeList : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ReadingTimeList(QObject* parent = nullptr);

    // Replaces the entries by the times of a date-time column (a null time is
    // an empty text), written with `longTimeFormat`.
    void fill(const velmora::data::Column& times, const QString& longTimeFormat);
    void clear();

    int count() const { return int(stamps_.size()); }
    // The text of an entry; empty past the end.
    QString text(int row) const;
    // The first entry whose text equals `text` without regard to case; -1
    // when none does.
    int indexOfText(const QString& text) const;
    // The entry a stored base date names: the one whose text it is, else the
    // one of the time it reads as (readingTimeOfText: a text written under
    // another long time format); -1 when none.
    int indexOfBaseDate(const QString& text) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    static constexpr std::int64_t noTime = INT64_MIN;
    std::vector<std::int64_t> stamps_;
    QString format_;
    bool ascending_ = true;  // the non-null stamps are in order
};

} // namespace velmora::sumchart
