// The chart window's rules from tables, without a window or a server.

#include "chartview/ChartViewLogic.h"

#include <gtest/gtest.h>

#include <set>

using namespace velmora::chartview;

namespace {
// Turns a UTF-8 literal into a QString, so the Korean names in the cases compare as text with what
// the logic returns.
QString u8(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

TEST(ChartViewLogic, TreeLayoutHasTwentyLeavesAndOnlyTheHoleWithoutBoxes)
{
    const auto& nodes = sensorTreeLayout();
    int leaves = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // A node is a leaf when it is the last one or the next node is not deeper; for levels 0,
        // 1, 2, 2, node 1 is not a leaf, but nodes 2 and 3 are.
        const bool leaf = i + 1 == nodes.size() || nodes[i + 1].level <= nodes[i].level;
        leaves += leaf ? 1 : 0;
        // Nodes 0 to 3 (the inclinometer hole) alone have no box and are disabled.
        EXPECT_EQ(nodes[i].stateIndex, i < 4 ? 0 : 1) << i;
        EXPECT_EQ(nodes[i].enabled, i >= 4) << i;
        if (i > 0) {
            // A level may drop by any amount but rise by at most one per node, which the leaf rule
            // above depends on.
            EXPECT_LE(nodes[i].level, nodes[i - 1].level + 1) << i;
        }
    }
    EXPECT_EQ(leaves, 20);
    EXPECT_EQ(QString::fromUtf8(nodes[3].text), u8("지중경사[00~68]X,Y"));
    EXPECT_EQ(QString::fromUtf8(nodes[31].text), u8("균열_C01"));
}

TEST(ChartViewLogic, PathSplitTakesFourPartsAndIgnoresTheRest)
{
    struct Case {
        const char* path;
        const char* area;
        const char* position;
        const char* type;
        const char* sensor;
    };
    // Parts are split at backslashes and only the first four count; the last case is four
    // backslashes in the source, so all four parts are empty.
    const Case cases[] = {
        {"1단면B\\Point_A\\변형률계\\변형률_B01\\", "1단면B", "Point_A", "변형률계", "변형률_B01"},
        {"a\\b\\c\\d\\e\\f\\", "a", "b", "c", "d"},
        // Without a closing delimiter the last part is empty.
        {"a\\b\\c\\d", "a", "b", "c", ""},
        {"a\\b", "a", "", "", ""},
        {"", "", "", "", ""},
        {"\\\\\\\\", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const SensorPath p = splitSensorPath(u8(c.path));
        EXPECT_EQ(p.area, u8(c.area)) << c.path;
        EXPECT_EQ(p.position, u8(c.position)) << c.path;
        EXPECT_EQ(p.type, u8(c.type)) << c.path;
        EXPECT_EQ(p.sensor, u8(c.sensor)) << c.path;
    }
}

TEST(ChartViewLogic, ExcludedTypesCompareExactly)
{
    // Types are matched as whole texts: the same name with a trailing blank is not excluded.
    EXPECT_TRUE(isExcludedSensorType(u8("지중경사계")));
    EXPECT_TRUE(isExcludedSensorType(u8("내공변위계")));
    EXPECT_TRUE(isExcludedSensorType(u8("도상침하계")));
    EXPECT_FALSE(isExcludedSensorType(u8("지중경사계 ")));
    EXPECT_FALSE(isExcludedSensorType(u8("변형률계")));
    EXPECT_FALSE(isExcludedSensorType(QString()));
}

TEST(ChartViewLogic, ChannelDigitAndLookupNameByType)
{
    struct Case {
        const char* name;
        int type;
        int digit;
        const char* lookup;
    };
    // The digit and the lookup name depend on both the name's last letter and the type; for
    // example, "층별_C01Y" of type 9 gives digit 2 and drops the letter, while types 2, 22, 8 and 0
    // keep the whole name.
    const Case cases[] = {
        {"층별_C01X", 9, 1, "층별_C01"},   {"층별_C01Y", 9, 2, "층별_C01"}, {"층별_C01Z", 12, 3, "층별_C01"},
        {"층별_C01y", 12, 1, "층별_C01"},  {"경사_C01Y", 2, 2, "경사_C01Y"}, {"경사_C01y", 2, 1, "경사_C01y"},
        {"경사_C01Z", 22, 3, "경사_C01Z"}, {"경사_C01X", 22, 1, "경사_C01X"}, {"하중_B01Y", 8, 1, "하중_B01Y"},
        {"하중_B01Z", 0, 1, "하중_B01Z"},  {"", 9, 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(channelDigit(u8(c.name), c.type), c.digit) << c.name << " " << c.type;
        EXPECT_EQ(sensorLookupName(u8(c.name), c.type), u8(c.lookup)) << c.name << " " << c.type;
    }
}

TEST(ChartViewLogic, IndexRowsAndCheckedChannelsByType)
{
    struct Case {
        const char* code;
        QStringList rows;
        QStringList checked;  // empty: the leaf's own series
    };
    // Each case gives the index rows a leaf's code adds and the channel codes a check selects; for
    // example, "B0811011" expands to four rows ending in 0 to 3.
    const Case cases[] = {
        {"B0811011", {"B0811010", "B0811011", "B0811012", "B0811013"},
         {"B0811010", "B0811011", "B0811012", "B0811013"}},
        {"B0811012", {"B0811010", "B0811011", "B0811012", "B0811013"},
         {"B0811010", "B0811011", "B0811012", "B0811013"}},
        {"C0211011", {"C0211011", "C0211012"}, {"C0211012", "C0211011"}},
        // A type 2 or 22 sensor named ...Y resolves to channel 2: two rows of
        // the same code; checking it finds no row for channel 1.
        {"C2211012", {"C2211012", "C2211012"}, {"C2211012", "C2211011"}},
        {"C2211013", {"C2211013", "C2211012"}, {"C2211012", "C2211011"}},
        {"C1511011", {"C1511011", "C1511012"}, {"C1511012", "C1511011"}},
        {"C2811011", {"C2811011", "C2811012"}, {"C2811012", "C2811011"}},
        {"B0311011", {"B0311011"}, {}},
        {"?0000001", {"?0000001"}, {}},
        {"B100100101", {"B100100101"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(indexRowCodes(u8(c.code)), c.rows) << c.code;
        EXPECT_EQ(checkChannelCodes(u8(c.code)), c.checked) << c.code;
    }
    // A code with a letter where the logic reads digits throws the conversion error.
    EXPECT_THROW(indexRowCodes(QStringLiteral("Bx811011")), velmora::ConversionError);
}

TEST(ChartViewLogic, SeriesSlotsAreasStylesAndColours)
{
    // Types 20, 12 and 22 get no series slot; the other listed types do.
    for (int type : {20, 12, 22})
        EXPECT_TRUE(typeWithoutSeries(type)) << type;
    for (int type : {0, 2, 3, 8, 9, 14, 15, 21, 28})
        EXPECT_FALSE(typeWithoutSeries(type)) << type;

    // The area index comes from the code's first letter: A is 0 and C is 2, while D, lower-case b
    // and an empty code give none.
    EXPECT_EQ(areaIndexOfCode(QStringLiteral("A2011011")), 0);
    EXPECT_EQ(areaIndexOfCode(QStringLiteral("C1411011")), 2);
    EXPECT_EQ(areaIndexOfCode(QStringLiteral("D0311011")), std::nullopt);
    EXPECT_EQ(areaIndexOfCode(QStringLiteral("b0311011")), std::nullopt);
    EXPECT_EQ(areaIndexOfCode(QString()), std::nullopt);

    using velmora::chart::PointStyle;
    EXPECT_EQ(pointStyleForArea(0), PointStyle::Rectangle);
    EXPECT_EQ(pointStyleForArea(1), PointStyle::Circle);
    EXPECT_EQ(pointStyleForArea(2), PointStyle::Triangle);
    EXPECT_EQ(pointStyleForArea(7), PointStyle::Hexagon);
    // Area 9 maps to Circle, as area 1 does.
    EXPECT_EQ(pointStyleForArea(9), PointStyle::Circle);

    // r1 is the blue, r3 the red; the same generator gives the same colours.
    std::minstd_rand a, b;
    std::set<velmora::WinColor> seen;
    for (int i = 0; i < 41; ++i) {
        const velmora::WinColor c = drawSeriesColor(a);
        std::minstd_rand::result_type r1 = b() % 256, r2 = b() % 256, r3 = b() % 256;
        EXPECT_EQ(c, velmora::winRgb(int(r3), int(r2), int(r1)));
        EXPECT_GE(c, 0);
        EXPECT_LE(c, 0xFFFFFF);
        seen.insert(c);
    }
    // More than 35 distinct colours out of 41 draws shows the colours are not mostly repeated.
    EXPECT_GT(seen.size(), 35u);
    EXPECT_EQ(seriesColorSection(QStringLiteral("B")), QStringLiteral("BSeries Color"));
}

TEST(ChartViewLogic, EtcBitsAndUnitTitle)
{
    struct Case {
        std::int64_t etc;
        bool visible;
        int size;
    };
    // The cases agree with visibility as the 128 bit and size as the low four bits: 140 is 128 +
    // 12 (shown, size 12), 0x7f has the 128 bit clear (hidden, size 15), and -1 has every bit set
    // (shown, size 15).
    const Case cases[] = {{140, true, 12}, {15, false, 15}, {396, true, 12}, {0, false, 0},
                          {128, true, 0},  {131, true, 3},  {0x7f, false, 15}, {-1, true, 15}};
    for (const Case& c : cases)
        EXPECT_EQ(pointOptionsFromEtc(c.etc), (PointOptions{c.visible, c.size})) << c.etc;
    EXPECT_EQ(valueAxisTitle(QStringLiteral("mm")), QStringLiteral("Value(mm)"));
    EXPECT_EQ(valueAxisTitle(QString()), QStringLiteral("Value()"));
}

TEST(ChartViewLogic, PeriodRunsFromMidnightToMidnightAfterTheEndDay)
{
    // The start is moved back to its day's midnight (10 March), and the end is moved to the
    // midnight after its day (12 March), whatever the times.
    const Period p = periodBounds(QDateTime(QDate(2026, 3, 10), QTime(15, 42, 7)),
                                  QDateTime(QDate(2026, 3, 11), QTime(8, 1)));
    EXPECT_EQ(p.start, QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    EXPECT_EQ(p.end, QDateTime(QDate(2026, 3, 12), QTime(0, 0)));
    // A start after the end is kept as it is (the period is then empty).
    const Period back = periodBounds(QDateTime(QDate(2026, 3, 20), QTime(1, 0)), QDateTime(QDate(2026, 3, 10), QTime()));
    EXPECT_GT(back.start, back.end);
    // The year's last day.
    EXPECT_EQ(periodBounds(QDateTime(QDate(2025, 12, 31), QTime()), QDateTime(QDate(2025, 12, 31), QTime(23, 59))).end,
              QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
}

TEST(ChartViewLogic, StatusTextsAndStatements)
{
    // The panel texts are the name, two blanks, then the value, with the count in brackets for
    // panel 2.
    EXPECT_EQ(nodePanel2Text(u8("변형률_B01"), 0, 3), u8("변형률_B01  0(3)"));
    EXPECT_EQ(nodePanel3Text(u8("변형률_B01"), 7), u8("변형률_B01  7"));
    EXPECT_EQ(areaQuerySql(QStringLiteral("B")), QStringLiteral("Select * from Area_B;"));
    // The period statement includes both bounds, using >= and <=.
    EXPECT_EQ(areaPeriodSql(QStringLiteral("C")), u8("Select * from Area_C where 날짜 >= :STDate AND 날짜 <= :EDDate;"));
    EXPECT_EQ(areaQueryName(QStringLiteral("A")), QStringLiteral("Area_A_Qry"));
}

TEST(ChartViewLogic, IndexTableFindsFirstRowsAndCutsLongCodes)
{
    SensorIndexTable table;
    EXPECT_EQ(table.objectName(), QStringLiteral("kbmMemTable1"));
    // Appending before open throws.
    EXPECT_THROW(table.append(7, QStringLiteral("B0311011")), velmora::Error);
    table.open();
    table.append(29, QStringLiteral("C2211012"));
    table.append(29, QStringLiteral("C2211012"));
    table.append(31, QStringLiteral("C1411011"));
    // A code longer than ten characters is cut to its first ten, so "?1001001011" is stored as
    // "?100100101".
    table.append(30, QStringLiteral("?1001001011"));
    EXPECT_EQ(table.sensorCode(3), QStringLiteral("?100100101"));
    // When node 29 is appended twice, the lookup returns the first of its rows.
    EXPECT_EQ(table.locateNode(29), 0);
    EXPECT_EQ(table.locateCode(QStringLiteral("C2211012")), 0);
    // Code lookup is case-sensitive, so a lower-case c finds nothing.
    EXPECT_EQ(table.locateCode(QStringLiteral("c1411011")), -1);
    EXPECT_EQ(table.locateNode(4), -1);
    // A row has no series index until one is set.
    EXPECT_EQ(table.seriesIndex(2), std::nullopt);
    table.setSeriesIndex(2, 5);
    EXPECT_EQ(table.seriesIndex(2), 5);
    // Closing the table drops all of its rows.
    table.close();
    EXPECT_EQ(table.rowCount(), 0);
}
