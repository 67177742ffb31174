// The displacement rules without a window or a server: the worked example of
// the hole, failed steps, sensor columns of other types, the base readings,
// the result table's fields, the statements and the base-date list.

#include "support/QtPrint.h"

#include "common/DateText.h"
#include "platform/core/Error.h"
#include "platform/core/Stamp.h"
#include "platform/data/DbError.h"
#include "sumchart/SumChartLogic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace velmora::sumchart;
using velmora::data::Column;
using velmora::data::FieldType;
using velmora::data::ResultSet;

namespace {

Column floats(const QString& name, std::vector<double> values, std::vector<bool> nulls = {})
{
    Column c;
    c.name = name;
    c.type = FieldType::Float;
    c.floats = std::move(values);
    c.nulls = nulls.empty() ? std::vector<bool>(c.floats.size(), false) : std::move(nulls);
    return c;
}

Column times(std::size_t rows)
{
    Column c;
    c.name = QStringLiteral("날짜");
    c.type = FieldType::DateTime;
    for (std::size_t r = 0; r < rows; ++r)
        c.stamps.push_back(velmora::stampFromCivil(2026, 3, 10, unsigned(r)));
    c.nulls.assign(rows, false);
    return c;
}

// A result of 날짜 and `pairs` X/Y sensor pairs; reading(row, sensor).
template <class F>
ResultSet readings(int pairs, std::size_t rows, F reading)
{
    ResultSet r;
    r.columns.push_back(times(rows));
    for (int s = 0; s < 2 * pairs; ++s) {
        std::vector<double> v;
        for (std::size_t row = 0; row < rows; ++row)
            v.push_back(reading(row, s));
        r.columns.push_back(floats(QStringLiteral("S%1").arg(s), v));
    }
    for (std::size_t row = 0; row < rows; ++row)
        r.order.push_back(std::uint32_t(row));
    return r;
}

std::vector<QPointF> profile(const std::shared_ptr<const ResultSet>& table, DisplacementProfiles::Direction d, int row)
{
    const HoleDefinition& hole = holes()[0];
    DisplacementProfiles p(table, {bottomDepth(hole.offsets, hole.depthCount, hole.depthInterval),
                                   hole.offsets.BottomOffset, hole.depthInterval},
                           d);
    std::vector<QPointF> out;
    p.appendPoints(std::size_t(row), out);
    return out;
}

} // namespace

// The hole: 35 pairs every 2 m, the bottom at -70 m. Every profile has 36
// points, the anchor (0, -70) first, then pair j at -2j from the deepest up;
// simple displacement is reading minus base reading (a null reading is 0),
// cumulative the sum from the deepest pair up, so both agree at -68 m and the
// top point holds the sum of all 35.
TEST(Displacement, WorkedExampleOfTheHole)
{
    const HoleDefinition& hole = holes()[0];
    EXPECT_EQ(bottomDepth(hole.offsets, hole.depthCount, hole.depthInterval), -70.0);
    const auto reading = [](std::size_t row, int s) { return 3.0 + 0.25 * s + (row + 1) * 0.125 * (s % 5 - 2); };
    const std::vector<double> baseX = [&] {
        std::vector<double> b;
        for (int j = 0; j < 35; ++j)
            b.push_back(reading(0, 2 * j) - 1.0);
        return b;
    }();
    const std::vector<double> baseY(35, 2.5);

    std::vector<std::vector<double>> simple;  // [direction][pair] of row 1
    for (DisplacementMode mode : {DisplacementMode::Simple, DisplacementMode::Cumulative}) {
        ResultSet r = readings(35, 2, reading);
        r.columns[5].nulls[1] = true;  // pair 2's X sensor: no reading in row 1
        r.columns[5].floats[1] = 0.0;
        toDisplacements(r, baseX, baseY, mode);
        auto table = std::make_shared<const ResultSet>(std::move(r));
        for (auto d : {DisplacementProfiles::X, DisplacementProfiles::Y}) {
            SCOPED_TRACE(int(mode) * 2 + d);
            const std::vector<QPointF> p = profile(table, d, 1);
            ASSERT_EQ(p.size(), 36u);
            EXPECT_EQ(p[0], QPointF(0, -70));
            std::vector<double> values(35);
            for (int j = 0; j < 35; ++j) {
                const QPointF& point = p[std::size_t(35 - j)];
                EXPECT_EQ(point.y(), -2.0 * j);
                values[std::size_t(j)] = point.x();
                // The table holds what the profile shows, shown to three decimals.
                EXPECT_EQ(table->columns[std::size_t(2 * j + 1 + d)].floats[1], point.x());
                EXPECT_FALSE(table->columns[std::size_t(2 * j + 1 + d)].isNull(1));
                EXPECT_EQ(table->columns[std::size_t(2 * j + 1 + d)].displayFormat, QStringLiteral("0.###"));
            }
            if (mode == DisplacementMode::Simple) {
                for (int j = 0; j < 35; ++j) {
                    const double base = d == DisplacementProfiles::X ? baseX[std::size_t(j)] : 2.5;
                    const double read = d == DisplacementProfiles::X && j == 2 ? 0.0 : reading(1, 2 * j + d);
                    EXPECT_DOUBLE_EQ(values[std::size_t(j)], read - base) << j;
                }
                simple.push_back(values);
            } else {
                const std::vector<double>& s = simple[std::size_t(d)];
                EXPECT_EQ(values[34], s[34]);
                double sum = 0.0;
                for (int j = 34; j >= 0; --j) {
                    sum += s[std::size_t(j)];
                    EXPECT_NEAR(values[std::size_t(j)], sum, 1e-12) << j;
                }
                EXPECT_NEAR(p.back().x(), sum, 1e-12);
            }
        }
    }
}

// A step whose result is no finite number (an overflow) puts that pair at 0
// in both directions; in cumulative mode the pairs above it sum from 0.
TEST(Displacement, AnOverflowingStepIsZeroAndRestartsTheSum)
{
    const double huge = std::numeric_limits<double>::max();
    // Four pairs; pair 2's X reading overflows against its base.
    const auto reading = [&](std::size_t, int s) { return s == 4 ? huge : 1.0 + s; };
    const std::vector<double> baseX{0.5, 0.5, -huge, 0.5};
    const std::vector<double> baseY{0.0, 0.0, 0.0, 0.0};
    const struct {
        DisplacementMode mode;
        double x[4], y[4];  // per pair, from the top
    } cases[] = {
        {DisplacementMode::Simple, {0.5, 2.5, 0.0, 6.5}, {2.0, 4.0, 0.0, 8.0}},
        // Pair 3: 6.5 / 8; pair 2 fails: 0 / 0; pair 1 sums from 0: 2.5 / 4;
        // pair 0 adds its own: 3 / 6.
        {DisplacementMode::Cumulative, {3.0, 2.5, 0.0, 6.5}, {6.0, 4.0, 0.0, 8.0}},
    };
    for (const auto& c : cases) {
        ResultSet r = readings(4, 1, reading);
        toDisplacements(r, baseX, baseY, c.mode);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(r.columns[std::size_t(2 * j + 1)].floats[0], c.x[j]) << int(c.mode) << " pair " << j;
            EXPECT_EQ(r.columns[std::size_t(2 * j + 2)].floats[0], c.y[j]) << int(c.mode) << " pair " << j;
        }
    }
    // Sums that grow past the largest double restart as well.
    ResultSet r = readings(3, 1, [&](std::size_t, int) { return huge; });
    toDisplacements(r, {0, 0, 0}, {0, 0, 0}, DisplacementMode::Cumulative);
    EXPECT_EQ(r.columns[5].floats[0], huge);  // pair 2
    EXPECT_EQ(r.columns[3].floats[0], 0.0);   // pair 1: huge + huge
    EXPECT_EQ(r.columns[1].floats[0], huge);  // pair 0 from 0 again
}

// Sensor columns that are not floating point read as numbers where they
// convert; the first reading that does not ends the work at its row with
// the data layer's error, the rows before it kept and computed.
TEST(Displacement, OtherColumnTypesConvertOrEndAtTheirRow)
{
    ResultSet r = readings(1, 4, [](std::size_t row, int) { return double(row); });
    Column& text = r.columns[2];
    text.type = FieldType::Text;
    text.texts = {QStringLiteral("1.5"), QStringLiteral(" 2 "), QStringLiteral("x"), QStringLiteral("4")};
    text.floats.clear();
    Column& integer = r.columns[1];
    integer.type = FieldType::Integer;
    integer.integers = {7, 8, 9, 10};
    integer.floats.clear();

    EXPECT_THROW(toDisplacements(r, {1.0}, {0.5}, DisplacementMode::Simple), velmora::data::DbError);
    ASSERT_EQ(r.rowCount(), 2);
    for (const Column& c : r.columns)
        EXPECT_EQ(c.size(), 2u) << c.name.toStdString();
    EXPECT_EQ(r.columns[1].type, FieldType::Float);
    EXPECT_EQ(r.columns[1].floats, (std::vector<double>{6.0, 7.0}));
    EXPECT_EQ(r.columns[2].floats, (std::vector<double>{1.0, 1.5}));
}

// Base readings: pair j's X and Y from the first row; none at all reads 0;
// a hole of more than 70 pairs grows the arrays, and entries of pairs the
// hole does not have stay. An odd number of sensors is refused, untouched.
TEST(Displacement, BaseReadings)
{
    std::vector<double> baseX(70, -1.0), baseY(70, -1.0);
    ResultSet base = readings(2, 1, [](std::size_t, int s) { return 10.0 + s; });
    base.columns[4].nulls[0] = true;
    readBaseReadings(base, baseX, baseY);
    EXPECT_EQ(baseX[0], 10.0);
    EXPECT_EQ(baseY[0], 11.0);
    EXPECT_EQ(baseX[1], 12.0);
    EXPECT_EQ(baseY[1], 0.0);  // null
    EXPECT_EQ(baseX[2], -1.0);

    ResultSet none = readings(2, 0, [](std::size_t, int) { return 0.0; });
    readBaseReadings(none, baseX, baseY);
    EXPECT_EQ(baseX[1], 0.0);
    EXPECT_EQ(baseX[2], -1.0);

    ResultSet wide = readings(72, 1, [](std::size_t, int s) { return double(s); });
    readBaseReadings(wide, baseX, baseY);
    ASSERT_EQ(baseX.size(), 72u);
    EXPECT_EQ(baseY[71], 143.0);

    ResultSet odd = readings(2, 1, [](std::size_t, int s) { return double(s); });
    odd.columns.pop_back();
    std::vector<double> untouched(70, -1.0);
    EXPECT_THROW(readBaseReadings(odd, untouched, untouched), velmora::Error);
    EXPECT_EQ(untouched[0], -1.0);
    EXPECT_THROW(toDisplacements(odd, {0, 0}, {0, 0}, DisplacementMode::Simple), velmora::Error);
}

// The result table's fields: 날짜 and the display names as they are; a name
// missing or used twice (case aside, 날짜 too) is refused.
TEST(Displacement, ResultTableFieldsAndTheirRefusals)
{
    const ResultSet table = emptyResultTable({{QStringLiteral("A2011011"), QStringLiteral("지중 00X")},
                                              {QStringLiteral("A2011012"), QStringLiteral("지중]00Y")}});
    ASSERT_EQ(table.columnCount(), 3);
    EXPECT_EQ(table.columns[0].type, FieldType::DateTime);
    EXPECT_EQ(table.columns[2].name, QStringLiteral("지중]00Y"));
    EXPECT_EQ(table.columns[2].type, FieldType::Float);
    EXPECT_EQ(table.rowCount(), 0);

    const std::vector<std::vector<Sensor>> refused = {
        {},
        {{QStringLiteral("A2011011"), QString()}},
        {{QStringLiteral("A2011011"), QStringLiteral("Hole X")}, {QStringLiteral("A2011012"), QStringLiteral("hole x")}},
        {{QStringLiteral("A2011011"), QStringLiteral("날짜")}},
    };
    for (const auto& sensors : refused)
        EXPECT_THROW(emptyResultTable(sensors), velmora::Error) << sensors.size();
}

// Every name of the select list is quoted, a closing bracket doubled.
TEST(Displacement, StatementsQuoteEveryName)
{
    const QString list = selectList({{QStringLiteral("A2011011"), QStringLiteral("지중 00X")},
                                     {QStringLiteral("A2011012"), QStringLiteral("지중]'0\"Y")}});
    EXPECT_EQ(list, QStringLiteral(", [A2011011] as [지중 00X], [A2011012] as [지중]]'0\"Y]"));
    EXPECT_EQ(baseRowSql(list, QStringLiteral("Area_A")),
              QStringLiteral("Select top 1 날짜") + list + QStringLiteral(" From Area_A where 날짜>=:기준날짜 order by 날짜;"));
    EXPECT_EQ(periodSql(list, QStringLiteral("Area_A")),
              QStringLiteral("Select 날짜") + list
                  + QStringLiteral(" From Area_A where 날짜 >= :StDateA AND 날짜 < :EdDateA order by 날짜;"));
}

// The base-date list writes each entry in the format in force when it was
// filled (a time of 00:00:00 as the date alone) and finds an entry by its
// text without regard to case, in a list in time order or not.
TEST(BaseDateList, TextsAndLookUp)
{
    Column c = times(0);
    for (auto [h, m, s] : {std::tuple{0, 0, 0}, {13, 5, 9}, {13, 5, 9}, {23, 59, 59}})
        c.stamps.push_back(velmora::stampFromCivil(2026, 3, 10, unsigned(h), unsigned(m), unsigned(s)));
    c.stamps.push_back(velmora::stampFromCivil(2026, 3, 11, 1));
    c.nulls.assign(c.stamps.size(), false);

    ReadingTimeList list;
    list.fill(c, QStringLiteral("AMPM h:nn:ss"));
    velmora::setLongTimeFormat(QStringLiteral("hh:nn:ss"));
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.text(0), QStringLiteral("2026-03-10"));
    EXPECT_EQ(list.text(1), QStringLiteral("2026-03-10 오후 1:05:09"));
    EXPECT_EQ(list.text(5), QString());
    EXPECT_EQ(list.indexOfText(QStringLiteral("2026-03-10 오후 1:05:09")), 1);  // the first of two alike
    EXPECT_EQ(list.indexOfText(QStringLiteral("2026-03-10 13:05:09")), -1);
    EXPECT_EQ(list.indexOfText(QStringLiteral("2026-03-11 오전 1:00:00")), 4);
    EXPECT_EQ(list.indexOfText(QStringLiteral("2026-03-12")), -1);
    EXPECT_EQ(list.indexOfText(QStringLiteral("garbage")), -1);

    list.fill(c, QStringLiteral("hh:nn:ss AMPM"));
    EXPECT_EQ(list.indexOfText(QStringLiteral("2026-03-10 01:05:09 오후")), 1);
    // Out of time order, and with a time missing: found all the same.
    std::swap(c.stamps[0], c.stamps[4]);
    c.nulls[2] = true;
    list.fill(c, QStringLiteral("hh:nn:ss"));
    EXPECT_EQ(list.text(2), QString());
    EXPECT_EQ(list.indexOfText(QStringLiteral("2026-03-10")), 4);
    EXPECT_EQ(list.indexOfText(QStringLiteral("2026-03-10 23:59:59")), 3);
    EXPECT_EQ(list.data(list.index(1), Qt::DisplayRole).toString(), QStringLiteral("2026-03-10 13:05:09"));
}

// A stored base date names its time in whichever long time form wrote it:
// 24-hour, or 12-hour with the marker before or after, seconds or not; any
// other text names none. The list finds the entry of that time, in time
// order or not, when no entry has the text itself.
TEST(BaseDateList, AStoredTextOfAnyTimeFormNamesItsEntry)
{
    const auto at = [](int d, int h, int m, int s) {
        return velmora::stampFromCivil(2026, 3, unsigned(d), unsigned(h), unsigned(m), unsigned(s));
    };
    const struct {
        const char* text;
        std::optional<std::int64_t> time;
    } cases[] = {
        {"2026-03-10", at(10, 0, 0, 0)},
        {"2026-03-10 13:05:09", at(10, 13, 5, 9)},
        {"2026-03-10 오후 1:05:09", at(10, 13, 5, 9)},
        {"2026-03-10 오전 12:00:01", at(10, 0, 0, 1)},
        {"2026-03-10 오후 12:30:00", at(10, 12, 30, 0)},
        {"2026-03-10 01:05:09 오후", at(10, 13, 5, 9)},
        {"2026-03-10 1:05 pm", at(10, 13, 5, 0)},
        {" 2026-03-10 9:05:00 ", at(10, 9, 5, 0)},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"2026-02-30", std::nullopt},
        {"2026-03-10 24:00:00", std::nullopt},
        {"2026-03-10 오후 13:00:00", std::nullopt},
        {"2026-03-10 오전 1:00:00 PM", std::nullopt},
        {"2026-03-10 12:61", std::nullopt},
        {"2026-03-10 abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readingTimeOfText(QString::fromUtf8(c.text)), c.time) << c.text;

    Column c = times(0);
    for (int h : {0, 6, 13})
        c.stamps.push_back(at(10, h, 0, 0));
    c.nulls.assign(c.stamps.size(), false);
    ReadingTimeList list;
    for (bool ordered : {true, false}) {
        SCOPED_TRACE(ordered);
        if (!ordered)
            std::swap(c.stamps[0], c.stamps[2]);
        list.fill(c, QStringLiteral("hh:nn:ss"));
        const int one = ordered ? 2 : 0;  // 13:00
        EXPECT_EQ(list.indexOfBaseDate(QStringLiteral("2026-03-10 06:00:00")), 1);
        EXPECT_EQ(list.indexOfBaseDate(QStringLiteral("2026-03-10 오전 6:00:00")), 1);
        EXPECT_EQ(list.indexOfBaseDate(QStringLiteral("2026-03-10 오후 1:00:00")), one);
        EXPECT_EQ(list.indexOfBaseDate(QStringLiteral("2026-03-10 오후 2:00:00")), -1);
        EXPECT_EQ(list.indexOfBaseDate(QStringLiteral("abc")), -1);
        EXPECT_EQ(list.indexOfBaseDate(QString()), -1);
    }
}
