/*
 * Checks the grid that shows a ResultSet where it stands. Grid column 0 is the fixed column drawn
 * by the vertical header, so colCount is the field count plus one and field f shows in grid column
 * f + 1. Rows follow the result's order list, not its storage order. Float cells use the column's
 * display format, or three decimals without one, and dates go through the model's dateTimeText.
 * The other tests cover widths and fonts, banding that moves with a dragged column, the
 * onColChanging hook that reports and may refuse a change of grid column, and detached or empty
 * results.
 */
#include "support/NumberTextCases.h"
#include "support/QtPrint.h"

#include "platform/data/ResultSet.h"
#include "platform/widgets/DataGrid.h"

#include <QHeaderView>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using velmora::data::Column;
using velmora::data::FieldType;
using velmora::data::ResultSet;
using velmora::widgets::DataGrid;

namespace {

// Builds a column with no values; each caller fills the vector matching its type and one nulls
// entry per stored row.
Column column(const QString& name, FieldType type, const QString& format = {})
{
    Column c;
    c.name = name;
    c.type = type;
    c.displayFormat = format;
    return c;
}

// 날짜, two readings and a text column over three rows, the storage order
// differing from the row order.
ResultSet sample()
{
    ResultSet r;
    Column date = column(QStringLiteral("날짜"), FieldType::DateTime);
    const QDateTime base(QDate(2026, 5, 1), QTime(0, 0), Qt::UTC);
    date.stamps = {base.addSecs(3600).toMSecsSinceEpoch(), base.toMSecsSinceEpoch(),
                   base.addSecs(7322).toMSecsSinceEpoch()};
    date.nulls = {false, false, false};
    Column a = column(QStringLiteral("균열계 1"), FieldType::Float, QStringLiteral("0.000"));
    a.floats = {1.5, -0.00049, 1234.5678};
    // The third stored reading is marked null, so its 1234.5678 never shows.
    a.nulls = {false, false, true};
    Column b = column(QStringLiteral("X"), FieldType::Float);
    b.floats = {2.0, 3.14159, 0.0};
    b.nulls = {false, false, false};
    Column t = column(QStringLiteral("메모"), FieldType::Text);
    t.texts = {QStringLiteral("가"), QStringLiteral("나"), QStringLiteral("다")};
    t.nulls = {false, false, false};
    r.columns = {date, a, b, t};
    // Row r reads storage index order[r]: row 0 is storage 1 (base, -0.00049, 3.14159, 나), row 1
    // is storage 0, and row 2 is storage 2, whose 균열계 1 value is null.
    r.order = {1, 0, 2};
    return r;
}

} // namespace

TEST(DataGrid, ShowsTheResultInPlaceWithThreeDecimalsAndDateTexts)
{
    ResultSet r = sample();
    DataGrid grid;
    grid.resultModel()->dateTimeText = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    grid.setResult(&r);
    auto* m = grid.resultModel();
    EXPECT_EQ(grid.colCount(), 5);
    EXPECT_EQ(grid.columnFieldName(0), QString());
    EXPECT_EQ(grid.columnFieldName(1), QStringLiteral("날짜"));
    EXPECT_EQ(grid.columnFieldName(2), QStringLiteral("균열계 1"));
    EXPECT_EQ(grid.columnFieldName(5), QString());
    // Row order, not storage order.
    EXPECT_EQ(m->cellText(0, 0), QStringLiteral("2026-05-01 00:00:00"));
    EXPECT_EQ(m->cellText(1, 0), QStringLiteral("2026-05-01 01:00:00"));
    EXPECT_EQ(m->cellText(0, 1), QStringLiteral("0.000"));  // a zero result carries no sign
    EXPECT_EQ(m->cellText(1, 1), QStringLiteral("1.500"));
    EXPECT_EQ(m->cellText(2, 1), QString());  // null
    EXPECT_EQ(m->cellText(0, 2), QStringLiteral("3.142"));  // no format of its own: three decimals too
    EXPECT_EQ(m->cellText(2, 3), QStringLiteral("다"));
    // Reading in place: a change to the result shows without copying.
    r.columns[2].floats[1] = 7.0;
    // Storage index 1 is row 0, so the 7.0 written above shows at row 0, field 2.
    EXPECT_EQ(m->cellText(0, 2), QStringLiteral("7.000"));
    // The newest (last) row is current, in the 날짜 column.
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(grid.currentGridColumn(), 1);
}

// "0.###" writes up to three decimals and drops the zeros after the last
// one that counts; "0.0##" keeps one.
TEST(DataGrid, OptionalDecimalsDropTrailingZeros)
{
    ResultSet r;
    Column a = column(QStringLiteral("a"), FieldType::Float, QStringLiteral("0.###"));
    a.floats = {1.5, 2.0, -0.0001, 1.23456, -3.1004};
    a.nulls.assign(5, false);
    Column b = column(QStringLiteral("b"), FieldType::Float, QStringLiteral("0.0##"));
    b.floats = a.floats;
    b.nulls = a.nulls;
    r.columns = {a, b};
    r.order = {0, 1, 2, 3, 4};
    DataGrid grid;
    grid.setResult(&r);
    // At three decimals -0.0001 rounds to zero and shows with no sign, 1.23456 rounds up to 1.235,
    // and -3.1004 becomes -3.1 once its trailing zeros drop; under "0.0##" a whole 2 still keeps
    // one decimal.
    const char* expected[][2] = {{"1.5", "1.5"}, {"2", "2.0"}, {"0", "0.0"}, {"1.235", "1.235"}, {"-3.1", "-3.1"}};
    for (int row = 0; row < 5; ++row)
        for (int field = 0; field < 2; ++field)
            EXPECT_EQ(grid.resultModel()->cellText(row, field), QString::fromLatin1(expected[row][field]))
                << row << "," << field;
}

// A cell writes the same digits as the board and the workbook's files.
TEST(DataGrid, CellsWriteTheSameDigitsAsEveryOtherPlace)
{
    ResultSet r;
    // Each case becomes its own one-row column, named and formatted by its format string, so field
    // n of row 0 holds case n.
    for (const auto& c : velmora::test::numberTextCases) {
        Column col = column(QString::fromLatin1(c.format), FieldType::Float, QString::fromLatin1(c.format));
        col.floats = {c.value};
        col.nulls = {false};
        r.columns.push_back(col);
    }
    r.order = {0};
    DataGrid grid;
    grid.setResult(&r);
    int field = 0;
    for (const auto& c : velmora::test::numberTextCases)
        EXPECT_EQ(grid.resultModel()->cellText(0, field++), QString::fromLatin1(c.text)) << c.value << " at " << c.format;
}

TEST(DataGrid, LayoutFixedColumnHeaderAndFonts)
{
    ResultSet r = sample();
    DataGrid grid;
    grid.setResult(&r);
    EXPECT_EQ(grid.verticalHeader()->width(), DataGrid::FixedColumnWidth);
    EXPECT_EQ(grid.horizontalHeader()->height(), DataGrid::HeaderHeight);
    // Header sections are numbered by field, so section 1 is 균열계 1 and section 0 is 날짜.
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(1), 115);
    // 날짜 keeps at least the default width and never cuts a time off.
    QFont bold = grid.font();
    bold.setBold(true);
    EXPECT_GE(grid.horizontalHeader()->sectionSize(0), 115);
    EXPECT_GT(grid.horizontalHeader()->sectionSize(0),
              QFontMetrics(bold).horizontalAdvance(grid.resultModel()->cellText(2, 0)));
    EXPECT_TRUE(grid.horizontalHeader()->font().bold());
    EXPECT_TRUE(grid.horizontalHeader()->sectionsMovable());
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
    EXPECT_EQ(grid.font().pixelSize(), 11);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical, Qt::DisplayRole), QVariant());
}

TEST(DataGrid, BandsFollowTheColumnAndItsPlace)
{
    ResultSet r = sample();
    DataGrid grid;
    grid.setResult(&r);
    auto* m = grid.resultModel();
    EXPECT_FALSE(m->data(m->index(1, 1), Qt::BackgroundRole).isValid());
    // Grid column 2 is field 1, so the model's column 1 gets different backgrounds on rows 0 and
    // 1.
    grid.setShowBands(2, true);
    EXPECT_TRUE(grid.showBands(2));
    EXPECT_NE(m->data(m->index(0, 1), Qt::BackgroundRole), m->data(m->index(1, 1), Qt::BackgroundRole));
    // After moving the banded column to the end, grid column 4 is the one banded.
    grid.horizontalHeader()->moveSection(1, 3);
    // moveSection(1, 3) puts field 1 in the last visual place, grid column 4, and the band goes
    // with it; grid column 2 now shows field 2.
    EXPECT_TRUE(grid.showBands(4));
    EXPECT_FALSE(grid.showBands(2));
    EXPECT_EQ(grid.columnFieldName(4), QStringLiteral("균열계 1"));
}

TEST(DataGrid, ColumnChangingHookSeesGridColumnsAndCanRefuse)
{
    ResultSet r = sample();
    DataGrid grid;
    grid.resize(700, 300);
    grid.show();
    grid.setResult(&r);
    std::vector<std::pair<int, int>> calls;
    bool allow = true;
    // The hook gets the old and new grid columns and can clear its flag to keep the current one.
    grid.onColChanging = [&](int o, int n, bool& a) {
        calls.emplace_back(o, n);
        a = allow;
    };
    grid.setCurrentGridColumn(3);
    EXPECT_EQ(grid.currentGridColumn(), 3);
    // Model column 2 is field 2, which is grid column 3 and already current, so only the row
    // changes and the hook is not called.
    grid.setCurrentIndex(grid.model()->index(0, 2));  // same column, another row: no call
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // Left moves from grid column 3 to 2, the second call; the first was (1, 3), since setResult
    // left grid column 1 current.
    QApplication::sendEvent(&grid, &left);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(1, 3));
    EXPECT_EQ(calls[1], std::make_pair(3, 2));

    allow = false;
    grid.setCurrentGridColumn(4);
    // Refused: the hook is still called with (2, 4), but grid column 2 stays current.
    EXPECT_EQ(grid.currentGridColumn(), 2);
    EXPECT_EQ(calls.back(), std::make_pair(2, 4));

    // A moved column is reported at the place it stands.
    allow = true;
    grid.horizontalHeader()->moveSection(3, 0);  // 메모 first
    EXPECT_EQ(grid.columnFieldName(1), QStringLiteral("메모"));
    grid.setCurrentGridColumn(1);
    // 메모 is field 3 but now stands at grid column 1, and the hook reports that place.
    EXPECT_EQ(calls.back().second, 1);
}

TEST(DataGrid, DetachingShowsNothing)
{
    ResultSet r = sample();
    DataGrid grid;
    grid.setResult(&r);
    grid.setResult(nullptr);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.model()->columnCount(), 0);
    // Detaching leaves the model with no rows or columns, while colCount still counts the fixed
    // column.
    EXPECT_EQ(grid.colCount(), 1);
    EXPECT_EQ(grid.columnFieldName(1), QString());
}

TEST(DataGrid, AnEmptyResultShowsItsHeaders)
{
    ResultSet r = sample();
    // With an empty order there are no rows, but the columns and their names stay.
    r.order.clear();
    DataGrid grid;
    grid.setResult(&r);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.colCount(), 5);
    EXPECT_EQ(grid.columnFieldName(3), QStringLiteral("X"));
}
