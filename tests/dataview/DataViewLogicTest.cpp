/*
 * Unit tests for the data view's column choosing, SQL text, and look-up helpers, all run without a
 * server. SensorInfo stands in for the display-name search: it returns the name of the first row,
 * in map order, whose code begins with the asked key. The choose helper forwards to chooseColumns,
 * which fills a SensorNameTable that the test must open first. The names helper flattens chosen
 * columns into code=name strings so that one comparison covers both parts.
 */
#include "support/QtPrint.h"

#include "common/SensorCode.h"
#include "dataview/DataViewLogic.h"

#include <gtest/gtest.h>

#include <map>

using velmora::dataview::ChosenColumn;

namespace {

// Display names by partial key over rows in code order, as the search finds them.
struct SensorInfo {
    // Keyed by code, so iteration runs in ascending QString order and the lowest matching code
    // wins.
    std::map<QString, QString> rows;
    std::optional<QString> operator()(const QString& code) const
    {
        // Prefix search: asking for A0501 against rows A0501011 and A0501021 gives the name of
        // A0501011.
        for (const auto& [c, name] : rows)
            if (c.startsWith(code))
                return name;
        // When no row begins with the code, chooseColumns shows the column under its code (see
        // ACodeWithoutSensorInfoIsShownUnderItsCode).
        return std::nullopt;
    }
};

// all takes every field; otherwise typeId selects the fields, and table gains a row for each
// chosen column, as the rowCount checks below show.
std::vector<ChosenColumn> choose(const QStringList& fields, bool all, int typeId, const SensorInfo& info,
                                 SensorNameTable& table)
{
    return velmora::dataview::chooseColumns(fields, all, typeId, info, table);
}

QStringList names(const std::vector<ChosenColumn>& columns)
{
    QStringList out;
    for (const auto& c : columns)
        out << c.code + QLatin1Char('=') + c.name;
    return out;
}

} // namespace

// Case is ignored, so a0501011 sits between A0101011 and A0501021, and the Hangul name sorts after
// every A code.
TEST(DataViewColumns, FieldNamesSortWithoutRegardToCase)
{
    const QStringList sorted = velmora::dataview::sortedFieldNames(
        {QStringLiteral("날짜"), QStringLiteral("A0501022"), QStringLiteral("a0501011"), QStringLiteral("A0101011"),
         QStringLiteral("A2001012"), QStringLiteral("A0501021")});
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("A0101011"), QStringLiteral("a0501011"), QStringLiteral("A0501021"),
                                   QStringLiteral("A0501022"), QStringLiteral("A2001012"), QStringLiteral("날짜")}));
}

// With all set, every field except 날짜 becomes a column in input order, each keeps its looked-up
// name, and each is stored as a code/name row.
TEST(DataViewColumns, AllTakesEveryColumnAndChangesNoX)
{
    SensorNameTable table;
    table.open();
    const SensorInfo info{{{QStringLiteral("A0101011"), QStringLiteral("TX-1")},
                           {QStringLiteral("A2001012"), QStringLiteral("IX-1")}}};
    const auto chosen = choose({QStringLiteral("A0101011"), QStringLiteral("A2001012"), QStringLiteral("날짜")}, true,
                               0, info, table);
    EXPECT_EQ(names(chosen), (QStringList{QStringLiteral("A0101011=TX-1"), QStringLiteral("A2001012=IX-1")}));
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.code(1), QStringLiteral("A2001012"));
    EXPECT_EQ(table.name(1), QStringLiteral("IX-1"));
}

// Type 20 keeps only fields whose type part is 20, so A0501011 drops out. For the code ending in
// 2, each upper-case X in the name becomes Y while lower-case x stays: XBox-x 1X turns into YBox-x
// 1Y.
TEST(DataViewColumns, TypeTwentyTurnsEveryUpperXOfTheSecondChannelIntoY)
{
    SensorNameTable table;
    table.open();
    const SensorInfo info{{{QStringLiteral("A2001011"), QStringLiteral("XBox-x 1X")},
                           {QStringLiteral("A2001012"), QStringLiteral("XBox-x 1X")},
                           {QStringLiteral("A0501011"), QStringLiteral("X")}}};
    const auto chosen = choose({QStringLiteral("A0501011"), QStringLiteral("A2001011"), QStringLiteral("A2001012")},
                               false, 20, info, table);
    EXPECT_EQ(names(chosen),
              (QStringList{QStringLiteral("A2001011=XBox-x 1X"), QStringLiteral("A2001012=YBox-x 1Y")}));
}

// An empty SensorInfo finds no name, so the code is used as its own name.
TEST(DataViewColumns, ACodeWithoutSensorInfoIsShownUnderItsCode)
{
    SensorNameTable table;
    table.open();
    const auto chosen = choose({QStringLiteral("A0501011")}, true, 0, SensorInfo{}, table);
    EXPECT_EQ(names(chosen), QStringList{QStringLiteral("A0501011=A0501011")});
}

// The type part of AXX01011 fails to read as an integer and throws ConversionError. A0501011 was
// already stored, so one row remains and A0501021 is never reached.
TEST(DataViewColumns, AnUnreadableTypeStopsTheChoiceWithTheColumnsChosenSoFarInTheTable)
{
    SensorNameTable table;
    table.open();
    const QStringList fields{QStringLiteral("A0501011"), QStringLiteral("AXX01011"), QStringLiteral("A0501021")};
    EXPECT_THROW(choose(fields, false, 5, SensorInfo{}, table), velmora::ConversionError);
    EXPECT_EQ(table.rowCount(), 1);
    // With "All" the type is never read.
    table.emptyTable();
    // All skips reading the type, so all three fields are chosen, AXX01011 included.
    EXPECT_EQ(choose(fields, true, 0, SensorInfo{}, table).size(), 3u);
    // Type 20 reads the channel of chosen columns only.
    table.emptyTable();
    // A200101Z is type 20, so its channel character Z is read and fails. A050101Z is type 5 and
    // never chosen, so its channel is never read.
    EXPECT_THROW(choose({QStringLiteral("A200101Z")}, false, 20, SensorInfo{}, table), velmora::ConversionError);
    EXPECT_NO_THROW(choose({QStringLiteral("A050101Z")}, false, 20, SensorInfo{}, table));
}

// Every identifier is bracketed with any ] doubled, so a name holding quotes, semicolons and
// comment marks stays one alias. The period is bound through :STDate and :ENDate, and both ends
// are inclusive.
TEST(DataViewSql, EveryNameAndAliasIsQuoted)
{
    const std::vector<ChosenColumn> columns{{QStringLiteral("A0101011"), QStringLiteral("균열계 1")},
                                            {QStringLiteral("A0101021"), QStringLiteral("a]b'c\"d; drop table x--")}};
    EXPECT_EQ(velmora::dataview::dataQuerySql(QStringLiteral("Area_A"), columns),
              QStringLiteral("Select [날짜], [A0101011] as [균열계 1], [A0101021] as [a]]b'c\"d; drop table x--] "
                             "from [Area_A] where [날짜] >= :STDate AND [날짜] <= :ENDate ORDER BY [날짜];"));
    // The condition 1 = 0 returns no rows, only the field list.
    EXPECT_EQ(velmora::dataview::columnQuerySql(QStringLiteral("Area_")), QStringLiteral("Select * from [Area_] where 1 = 0;"));
    // Trailing blanks are trimmed from the area before it is appended to Area_, and an empty area
    // gives Area_ alone.
    EXPECT_EQ(velmora::dataview::areaTableName(QStringLiteral("B  ")), QStringLiteral("Area_B"));
    EXPECT_EQ(velmora::dataview::areaTableName(QString()), QStringLiteral("Area_"));
}

// append before open throws. After open, codeForColumn returns the code of the earliest added row
// whose name begins with the text, with case compared exactly.
TEST(DataViewLookupTable, PartialKeyFindsTheFirstRowAddedCaseSensitively)
{
    SensorNameTable table;
    EXPECT_THROW(table.append(QStringLiteral("A0101011"), QStringLiteral("x")), velmora::Error);
    table.open();
    table.append(QStringLiteral("A0101012"), QStringLiteral("Crack 10"));
    table.append(QStringLiteral("A0101011"), QStringLiteral("Crack 1"));
    table.append(QStringLiteral("A0101021"), QStringLiteral("crack 2"));
    // The shorter name matches the longer one added earlier.
    EXPECT_EQ(velmora::dataview::codeForColumn(table, QStringLiteral("Crack 1")), QStringLiteral("A0101012"));
    // Only crack 2 begins with the lower-case text crack.
    EXPECT_EQ(velmora::dataview::codeForColumn(table, QStringLiteral("crack")), QStringLiteral("A0101021"));
    // No name begins with upper-case CRACK 2, so no code is returned.
    EXPECT_EQ(velmora::dataview::codeForColumn(table, QStringLiteral("CRACK 2")), std::nullopt);
    // close also empties the table.
    table.close();
    EXPECT_FALSE(table.active());
    EXPECT_EQ(table.rowCount(), 0);
}

// append cuts the code to 10 characters and the name to 50.
TEST(DataViewLookupTable, NamesLongerThanTheFieldFallBackToTheColumnsOwnCode)
{
    SensorNameTable table;
    table.open();
    const QString longName = QString(60, QLatin1Char('n'));
    table.append(QStringLiteral("A0101011XYZ"), longName);
    EXPECT_EQ(table.code(0), QStringLiteral("A0101011XY"));
    EXPECT_EQ(table.name(0).size(), 50);
    // The full 60-character name is longer than the stored 50-character one, so it is not a prefix
    // of it and nothing is found.
    EXPECT_EQ(velmora::dataview::codeForColumn(table, longName), std::nullopt);
    // A name absent from the table is returned unchanged as its own code.
    EXPECT_EQ(velmora::dataview::codeForColumn(table, QStringLiteral("B0302011")), QStringLiteral("B0302011"));
}
