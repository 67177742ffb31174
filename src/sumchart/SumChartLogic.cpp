/*
 * Turns a hole's sensor list and readings into what the displacement window loads, shows and
 * saves. sensorList and selectList build the column list that baseRowSql and periodSql query;
 * emptyResultTable gives the same layout with no rows. Every result is laid out as 날짜 followed by
 * X and Y columns per sensor pair, so functions that walk pairs refuse an odd sensor count.
 * readBaseReadings takes the base row into per-pair bases; toDisplacements then rewrites the
 * loaded readings in place as simple or cumulative displacements; DisplacementProfiles reads one
 * row back as chart points from the bottom up. ReadingTimeList holds the reading times behind the
 * base-date box and finds an entry by its text.
 */
#include "sumchart/SumChartLogic.h"

#include "common/DateText.h"
#include "platform/core/Error.h"
#include "platform/core/Stamp.h"
#include "platform/core/WinColor.h"
#include "platform/data/DbError.h"
#include "platform/data/Query.h"
#include "platform/data/SqlParams.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velmora::sumchart {

using velmora::data::Column;
using velmora::data::FieldType;
using velmora::data::ResultSet;

namespace {

const QString dateField = QStringLiteral("날짜");

// A pair's X and Y sensor columns in a result of 날짜 and the sensors.
int xColumn(int pair)
{
    // Column 0 is 날짜, so pair j has X at 2j + 1 and Y right after it. Pair 3, for example, is
    // columns 7 and 8.
    return 2 * pair + 1;
}

int pairCount(const ResultSet& result)
{
    // Integer division drops an unpaired last column: 72 columns give 35 pairs. Callers use
    // refuseOddSensors to reject that case rather than lose the column.
    return (result.columnCount() - 1) / 2;
}

void refuseOddSensors(int sensorColumns, const ResultSet& result)
{
    if (sensorColumns % 2 != 0)
        throw velmora::Error(QStringLiteral("The hole's sensors do not come in X and Y pairs: %1 sensors, the "
                                            "last (%2) without its Y sensor.")
                                 .arg(sensorColumns)
                                 .arg(result.columns.back().name));
}

} // namespace

// --- the hole ------------------------------------------------------------------

const std::vector<HoleDefinition>& holes()
{
    // The list is built on first call and kept for the program's life. The window's constructor
    // reads front(), so the list must keep at least one entry.
    static const std::vector<HoleDefinition> all{{
        QStringLiteral("지중경사[00~68] XY"),
        QStringLiteral("Select 날짜 From Area_A order by 날짜;"),
        QStringLiteral("select 센서코드, 센서명 from Sensor_Info where 센서코드 like 'A2011%' order by 센서코드;"),
        QStringLiteral("Area_A"),
        35,
        2.0,
        {0.0, 2.0},
    }};
    return all;
}

double bottomDepth(const HoleOffset& offsets, int depthCount, double depthInterval)
{
    // For example, offsets 0 and 2 with 35 depths 2 apart give -(0 + 34·2 + 2) = -70. Depth grows
    // more negative downward.
    return -(offsets.TopOffset + (depthCount - 1) * depthInterval + offsets.BottomOffset);
}

// --- the statements of a load ----------------------------------------------------

std::vector<Sensor> sensorList(const ResultSet& result)
{
    const int code = result.columnIndex(QStringLiteral("센서코드"));
    const int name = result.columnIndex(QStringLiteral("센서명"));
    // Columns are looked up by name, so their position in the query does not matter. A missing one
    // stops the load with a DbError.
    if (code < 0 || name < 0)
        throw velmora::data::DbError(QStringLiteral("The sensor list has no 센서코드 or 센서명 column."));
    std::vector<Sensor> sensors;
    sensors.reserve(std::size_t(result.rowCount()));
    // Rows are taken in result.order, the result's row order, not its storage order.
    for (std::uint32_t row : result.order)
        sensors.push_back({result.columns[std::size_t(code)].asText(row), result.columns[std::size_t(name)].asText(row)});
    return sensors;
}

// Each sensor adds ", code as name", both quoted by quoteName. The text can follow 날짜 directly; an
// empty sensor list gives an empty string.
QString selectList(const std::vector<Sensor>& sensors)
{
    using velmora::data::quoteName;
    QString list;
    for (const Sensor& s : sensors)
        list += QStringLiteral(", ") + quoteName(s.code) + QStringLiteral(" as ") + quoteName(s.name);
    return list;
}

// The row taken is the first at or after :기준날짜 in date order.
QString baseRowSql(const QString& selectList, const QString& areaTable)
{
    // Only the first row is read: the server sends no more.
    return QStringLiteral("Select top 1 날짜") + selectList + QStringLiteral(" From ") + areaTable
        + QStringLiteral(" where 날짜>=:기준날짜 order by 날짜;");
}

// The period condition on 날짜 comes from dayPeriodCondition, with parameters StDateA and EdDateA
// and loadPeriodEnd deciding the end.
QString periodSql(const QString& selectList, const QString& areaTable)
{
    return QStringLiteral("Select 날짜") + selectList + QStringLiteral(" From ") + areaTable
        + QStringLiteral(" where ")
        + velmora::dayPeriodCondition(QStringLiteral("날짜"), QStringLiteral("StDateA"), QStringLiteral("EdDateA"), loadPeriodEnd)
        + QStringLiteral(" order by 날짜;");
}

ResultSet emptyResultTable(const std::vector<Sensor>& sensors)
{
    ResultSet table;
    table.columns.reserve(sensors.size() + 1);
    Column date;
    date.name = dateField;
    date.type = FieldType::DateTime;
    table.columns.push_back(std::move(date));
    // Columns are named by the sensors' display names. An empty list, an empty name or a repeated
    // name throws before any result is built on this table.
    if (sensors.empty())
        throw velmora::Error(QStringLiteral("A field needs a name: the hole's sensor list is empty."));
    for (const Sensor& s : sensors) {
        if (s.name.isEmpty())
            throw velmora::Error(QStringLiteral("A field needs a name: sensor %1 has no display name.").arg(s.code));
        if (table.columnIndex(s.name) >= 0)
            throw velmora::Error(QStringLiteral("Duplicate field name '%1' (sensor %2).").arg(s.name, s.code));
        Column c;
        c.name = s.name;
        c.type = FieldType::Float;
        table.columns.push_back(std::move(c));
    }
    return table;
}

// --- base readings and displacements ---------------------------------------------

void readBaseReadings(const ResultSet& baseRow, std::vector<double>& baseX, std::vector<double>& baseY)
{
    refuseOddSensors(baseRow.columnCount() - 1, baseRow);
    const int pairs = pairCount(baseRow);
    // The vectors only grow. Entries past this hole's pairs keep their earlier values.
    if (int(baseX.size()) < pairs)
        baseX.resize(std::size_t(pairs), 0.0);
    if (int(baseY.size()) < pairs)
        baseY.resize(std::size_t(pairs), 0.0);
    // With no base row every base is 0, so the displacements equal the raw readings. Otherwise the
    // first row in order is used.
    const bool none = baseRow.rowCount() == 0;
    const std::size_t row = none ? 0 : baseRow.order[0];
    for (int j = 0; j < pairs; ++j) {
        baseX[std::size_t(j)] = none ? 0.0 : baseRow.columns[std::size_t(xColumn(j))].asFloat(row);
        baseY[std::size_t(j)] = none ? 0.0 : baseRow.columns[std::size_t(xColumn(j) + 1)].asFloat(row);
    }
}

void keepRows(ResultSet& result, int rows)
{
    // rows is clamped to 0..rowCount, so -3 keeps nothing and too many keeps all. Storage vectors
    // already shorter than the new row count stay as they are.
    const std::size_t n = std::size_t(std::clamp(rows, 0, result.rowCount()));
    for (Column& c : result.columns) {
        c.nulls.resize(std::min(n, c.nulls.size()));
        c.floats.resize(std::min(n, c.floats.size()));
        c.integers.resize(std::min(n, c.integers.size()));
        c.texts.resize(std::min(n, c.texts.size()));
        c.stamps.resize(std::min(n, c.stamps.size()));
    }
    result.order.resize(n);
}

void toDisplacements(ResultSet& readings, const std::vector<double>& baseX, const std::vector<double>& baseY,
                     DisplacementMode mode)
{
    refuseOddSensors(readings.columnCount() - 1, readings);
    const int pairs = pairCount(readings);
    std::size_t rows = std::size_t(readings.rowCount());

    // Sensor columns of another type become float columns, as far as their
    // readings read as numbers.
    std::exception_ptr failure;
    // Columns already of float type are left untouched. After a failure, rows is smaller, so later
    // columns convert only that many rows; earlier ones keep all of theirs until keepRows cuts
    // every column.
    for (std::size_t k = 1; k < readings.columns.size(); ++k) {
        Column& c = readings.columns[k];
        if (c.type == FieldType::Float)
            continue;
        std::vector<double> values(rows, 0.0);
        for (std::size_t r = 0; r < rows; ++r) {
            try {
                values[r] = c.asFloat(r);
            } catch (...) {
                failure = std::current_exception();
                rows = r;  // no column goes on past the first row that fails
                break;
            }
        }
        c.type = FieldType::Float;
        c.floats = std::move(values);
        c.integers = {};
        c.texts = {};
        c.stamps = {};
    }
    if (failure)
        keepRows(readings, int(rows));

    // A pair with no base entry counts its base as 0.
    const auto base = [](const std::vector<double>& b, int j) { return std::size_t(j) < b.size() ? b[std::size_t(j)] : 0.0; };
    // Column by column from the deepest pair up, the sums of each row carried
    // from one pair to the next.
    std::vector<double> sumX(mode == DisplacementMode::Cumulative ? rows : 0, 0.0);
    std::vector<double> sumY(sumX.size(), 0.0);
    // Readings 5 above 3 (deepest), both with base 1, give 2 at the deepest pair and 4 + 2 = 6
    // above it in Cumulative mode. In Simple mode they give 2 and 4.
    for (int j = pairs - 1; j >= 0; --j) {
        Column& cx = readings.columns[std::size_t(xColumn(j))];
        Column& cy = readings.columns[std::size_t(xColumn(j) + 1)];
        const double bx = base(baseX, j);
        const double by = base(baseY, j);
        for (std::size_t r = 0; r < rows; ++r) {
            // The fetch holds 0 for a null reading, and so does a conversion.
            double x = cx.floats[r] - bx;
            double y = cy.floats[r] - by;
            if (mode == DisplacementMode::Cumulative) {
                x += sumX[r];
                y += sumY[r];
            }
            // A non-finite result becomes 0 for both X and Y. In Cumulative mode the sums then
            // restart from 0 for the pairs above.
            if (!std::isfinite(x) || !std::isfinite(y))
                x = y = 0.0;
            if (mode == DisplacementMode::Cumulative) {
                sumX[r] = x;
                sumY[r] = y;
            }
            cx.floats[r] = x;
            cy.floats[r] = y;
        }
    }
    for (std::size_t k = 1; k < readings.columns.size(); ++k) {
        Column& c = readings.columns[k];
        // Every kept value is now a number, so no sensor column keeps a null.
        c.nulls.assign(rows, false);
        c.displayFormat = QStringLiteral("0.###");
    }
    // The table keeps the rows before the first failed conversion, already turned into
    // displacements, and then the first conversion error goes to the caller.
    if (failure)
        std::rethrow_exception(failure);
}

// --- profiles ----------------------------------------------------------------------

DisplacementProfiles::DisplacementProfiles(std::shared_ptr<const ResultSet> table, const ProfileLayout& layout,
                                           Direction direction)
    : table_(std::move(table)), layout_(layout), direction_(direction)
{
}

// direction_ is added to the X column's index, so 0 reads X and 1 reads Y. With bottomDepth -70,
// bottomOffset 2, interval 2 and 35 pairs, the points are (0, -70), then pairs at -68 up to 0. A
// row beyond a column's floats gives x = 0.
void DisplacementProfiles::appendPoints(std::size_t row, std::vector<QPointF>& out) const
{
    const ResultSet& t = *table_;
    const int pairs = pairCount(t);
    out.reserve(out.size() + std::size_t(pairs) + 1);
    double depth = layout_.bottomDepth;
    out.emplace_back(0.0, depth);
    depth += layout_.bottomOffset;
    for (int j = pairs - 1; j >= 0; --j) {
        const Column& c = t.columns[std::size_t(xColumn(j) + direction_)];
        out.emplace_back(row < c.floats.size() ? c.floats[row] : 0.0, depth);
        depth += layout_.depthInterval;
    }
}

velmora::chart::PointStyle profilePointStyle(int row)
{
    using velmora::chart::PointStyle;
    static constexpr PointStyle styles[] = {PointStyle::Rectangle,    PointStyle::Circle,       PointStyle::Triangle,
                                            PointStyle::DownTriangle, PointStyle::Diamond,      PointStyle::LeftTriangle,
                                            PointStyle::RightTriangle, PointStyle::Hexagon};
    // Rows cycle through the 8 styles: row 9 takes 9 % 8 = 1, the second.
    return styles[std::size_t(row) % std::size(styles)];
}

QColor profileColor(int row)
{
    // Windows colour values (0x00BBGGRR).
    static constexpr velmora::WinColor colors[] = {
        0x00FE9B82, 0x0024D1FC, 0x000DBC7C, 0x002F85FD, 0x00214EE2, 0x00D63829, 0x000094B7, 0x0000865A, 0x000046D2,
        0x00FFD064, 0x007B715F, 0x00FF00FF, 0x00D08020, 0x0000C0FF, 0x0000FF00, 0x005566BB, 0x009E9E9E, 0x00000000};
    // The 18 colours repeat, so row 18 shares row 0's colour.
    return velmora::toQColor(colors[std::size_t(row) % std::size(colors)]);
}

// --- axis modes ----------------------------------------------------------------------

AxisMode axisMode(int tag)
{
    // Any tag other than 0, 1 or 2 turns both axes off and leaves both places at their defaults.
    AxisMode m;
    switch (tag) {
    case 0:
        m.xPlace = AxisMode::Place{0, 100};
        m.actOnX = true;
        break;
    case 1:
        m.yPlace = AxisMode::Place{0, 100};
        m.actOnX = false;
        break;
    case 2:
        m.xPlace = AxisMode::Place{0, 47};
        m.yPlace = AxisMode::Place{53, 100};
        m.actOnX = true;
        break;
    default: break;
    }
    m.xOn = tag == 0 || tag == 2;
    m.yOn = tag == 1 || tag == 2;
    return m;
}

// --- the workbook ----------------------------------------------------------------------

QString worksheetName(DisplacementMode mode)
{
    // Every mode other than Simple is named as the cumulative sheet.
    return mode == DisplacementMode::Simple ? QStringLiteral("단순 변위") : QStringLiteral("누적 변위");
}

// --- the base-date list ------------------------------------------------------------------

std::optional<std::int64_t> readingTimeOfText(const QString& text)
{
    // The date token comes first, then an optional H:MM or H:MM:SS with a marker from the listed
    // set before or after it, in any case.
    static const QRegularExpression form(
        QStringLiteral("^(\\S+)(?: +(?:(오전|오후|AM|PM) *)?(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?: *(오전|오후|AM|PM))?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(m.captured(1), velmora::shortDateFormat());
    if (!day.isValid())
        return std::nullopt;
    const QString before = m.captured(2);
    const QString after = m.captured(6);
    // A marker on both sides of the time is refused.
    if (!before.isEmpty() && !after.isEmpty())
        return std::nullopt;
    const QString marker = (before.isEmpty() ? after : before).toUpper();
    int hour = m.captured(3).toInt();
    const int minute = m.captured(4).toInt();
    // A missing seconds group captures nothing, which toInt reads as 0.
    const int second = m.captured(5).toInt();
    // With a marker the hour must be 1..12. 12 before noon becomes 0, 12 after noon stays 12, and
    // 3 after noon becomes 15.
    if (!marker.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        const bool afternoon = marker == QStringLiteral("오후") || marker == QStringLiteral("PM");
        hour = hour % 12 + (afternoon ? 12 : 0);
    }
    // Without a marker, an hour such as 25 is refused here.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return velmora::stampFromCivil(day.year(), unsigned(day.month()), unsigned(day.day()), unsigned(hour),
                                   unsigned(minute), unsigned(second));
}

ReadingTimeList::ReadingTimeList(QObject* parent) : QAbstractListModel(parent) {}

// A null entry, or one that does not read as a date-time, becomes noTime, which text shows as
// empty. ascending_ holds only when, after any leading noTime entries, there are no more and the
// stamps are sorted: [noTime, 5, 7] qualifies, [5, noTime, 7] does not.
void ReadingTimeList::fill(const Column& times, const QString& longTimeFormat)
{
    beginResetModel();
    stamps_.clear();
    stamps_.reserve(times.size());
    for (std::size_t r = 0; r < times.size(); ++r) {
        if (times.isNull(r)) {
            stamps_.push_back(noTime);
        } else if (times.type == FieldType::DateTime) {
            stamps_.push_back(times.stamps[r]);
        } else {
            const QDateTime t = times.asDateTime(r);
            stamps_.push_back(t.isValid() ? velmora::stampFromDateTime(t) : noTime);
        }
    }
    format_ = longTimeFormat;
    const auto firstTime = std::find_if(stamps_.begin(), stamps_.end(), [](std::int64_t s) { return s != noTime; });
    ascending_ = std::find(firstTime, stamps_.end(), noTime) == stamps_.end() && std::is_sorted(firstTime, stamps_.end());
    endResetModel();
}

void ReadingTimeList::clear()
{
    beginResetModel();
    stamps_ = {};
    endResetModel();
}

QString ReadingTimeList::text(int row) const
{
    // An out-of-range row or a noTime entry gives an empty text.
    if (row < 0 || row >= count() || stamps_[std::size_t(row)] == noTime)
        return {};
    return velmora::stampText(stamps_[std::size_t(row)], format_);
}

int ReadingTimeList::indexOfText(const QString& wanted) const
{
    // Texts are compared case-insensitively with the rendered form, so an AM/PM marker's case does
    // not matter.
    const auto equal = [&](std::size_t i) { return text(int(i)).compare(wanted, Qt::CaseInsensitive) == 0; };
    // Every text begins with its date, so only that day's entries can be
    // equal; in a list in time order they stand together.
    const QDate day = QDate::fromString(wanted.left(10), velmora::shortDateFormat());
    // The day is read from the first 10 characters only. In a list in time order the search starts
    // at that day's stamp and stops a day later, returning -1 without scanning the rest.
    if (ascending_ && day.isValid() && !wanted.isEmpty()) {
        const std::int64_t from = velmora::stampFromCivil(day.year(), unsigned(day.month()), unsigned(day.day()));
        auto begin = std::find_if(stamps_.begin(), stamps_.end(), [](std::int64_t s) { return s != noTime; });
        for (auto it = std::lower_bound(begin, stamps_.end(), from);
             it != stamps_.end() && *it < from + velmora::msPerDay; ++it)
            if (equal(std::size_t(it - stamps_.begin())))
                return int(it - stamps_.begin());
        return -1;
    }
    for (std::size_t i = 0; i < stamps_.size(); ++i)
        if (equal(i))
            return int(i);
    return -1;
}

int ReadingTimeList::indexOfBaseDate(const QString& text) const
{
    // An exact text match wins. Only when there is none is the text parsed, and then a stamp must
    // match exactly, so 14:05 does not find 14:05:30.
    const int equal = indexOfText(text);
    if (equal >= 0 || text.isEmpty())
        return equal;
    const std::optional<std::int64_t> time = readingTimeOfText(text);
    if (!time)
        return -1;
    if (ascending_) {
        auto begin = std::find_if(stamps_.begin(), stamps_.end(), [](std::int64_t s) { return s != noTime; });
        const auto it = std::lower_bound(begin, stamps_.end(), *time);
        return it != stamps_.end() && *it == *time ? int(it - stamps_.begin()) : -1;
    }
    const auto it = std::find(stamps_.begin(), stamps_.end(), *time);
    return it != stamps_.end() ? int(it - stamps_.begin()) : -1;
}

int ReadingTimeList::rowCount(const QModelIndex& parent) const
{
    // The list is flat: no row has children.
    return parent.isValid() ? 0 : count();
}

QVariant ReadingTimeList::data(const QModelIndex& index, int role) const
{
    // The display and edit roles return the same text, so what the box shows is what indexOfText
    // compares against.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return text(index.row());
}

} // namespace velmora::sumchart
