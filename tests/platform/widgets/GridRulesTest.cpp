// The grid's find walk and match, titles broken into lines, the grid's fast
// number texts beside the locale's, and the find dialog on a small result
// driven with keys and clicks.

#include "platform/data/ResultSet.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridFindDialog.h"
#include "platform/widgets/GridRules.h"
#include "support/RecordingPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using velmora::test::recorder;
using velmora::widgets::CellPlace;
using velmora::widgets::DataGrid;
using velmora::widgets::FindRequest;
using velmora::widgets::findCell;
using velmora::widgets::GridFindDialog;
using velmora::widgets::textMatches;
using velmora::widgets::wrapTitle;

TEST(GridRules, TextMatchesByCaseAndWholeCell)
{
    const struct {
        const char16_t* cell;
        const char16_t* sought;
        bool matchCase, whole, expected;
    } cases[] = {
        {u"지중 00X", u"00x", false, false, true},
        {u"지중 00X", u"00x", true, false, false},
        {u"지중 00X", u"00X", true, false, true},
        {u"지중 00X", u"지중 00x", false, true, true},
        {u"지중 00X", u"00X", false, true, false},  // a part is not the whole cell
        {u"-1.250", u"1.25", false, false, true},
        {u"-1.250", u"1.25", false, true, false},
        {u"", u"", false, false, false},  // nothing sought finds nothing
        {u"", u"a", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.cell).toStdString() + " / " + QString::fromUtf16(c.sought).toStdString());
        EXPECT_EQ(textMatches(QString::fromUtf16(c.cell), QString::fromUtf16(c.sought), c.matchCase, c.whole),
                  c.expected);
    }
}

// A 3 x 4 grid whose cells (0,1), (1,3), (2,0) and (2,1) hold the text.
TEST(GridRules, FindWalksInReadingOrderWithoutGoingRound)
{
    const auto hit = [](int row, int column) {
        return (row == 0 && column == 1) || (row == 1 && column == 3) || (row == 2 && column <= 1);
    };
    const auto search = [&](int column, int first, int last) -> std::optional<int> {
        EXPECT_TRUE(first >= 0 && first < 3 && last >= 0 && last < 3) << first << " " << last;
        for (int row = first;; row += first <= last ? 1 : -1) {
            if (hit(row, column))
                return row;
            if (row == last)
                return std::nullopt;
        }
    };
    const struct {
        CellPlace from;
        bool forward;
        int column;
        std::optional<CellPlace> expected;
    } cases[] = {
        {{0, 0}, true, -1, CellPlace{0, 1}},
        {{0, 1}, true, -1, CellPlace{1, 3}},  // the cell it starts on is not tried
        {{1, 3}, true, -1, CellPlace{2, 0}},
        {{2, 1}, true, -1, std::nullopt},    // at the end: no going round
        {{2, 1}, false, -1, CellPlace{2, 0}},
        {{2, 0}, false, -1, CellPlace{1, 3}},
        {{0, 1}, false, -1, std::nullopt},
        {{-1, -1}, true, -1, CellPlace{0, 1}},  // no active cell: from the first
        {{-1, -1}, false, -1, CellPlace{2, 1}},  // or from the last
        {{0, 0}, true, 3, CellPlace{1, 3}},   // one column
        {{1, 3}, true, 3, std::nullopt},
        {{1, 2}, true, 3, CellPlace{1, 3}},   // its cell in the active row, right of it
        {{2, 2}, false, 1, CellPlace{2, 1}},  // left of it, walking back
        {{2, 1}, false, 1, CellPlace{0, 1}},
        {{0, 0}, true, 2, std::nullopt},
        {{0, 0}, true, 4, std::nullopt},  // no such column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from.row << "," << c.from.column << " forward " << c.forward
                                        << " column " << c.column);
        FindRequest r;
        r.text = QStringLiteral("x");
        r.forward = c.forward;
        r.column = c.column;
        EXPECT_EQ(findCell(3, 4, c.from, r, search), c.expected);
    }
    EXPECT_EQ(findCell(0, 4, {0, 0}, FindRequest{}, search), std::nullopt);
}

TEST(GridRules, TitlesBreakAtBlanksAndSignsElseBetweenCharacters)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    const QFontMetrics m(font);
    const auto w = [&](const char16_t* s) { return m.horizontalAdvance(QString::fromUtf16(s)); };
    const struct {
        const char16_t* title;
        int width;
        QStringList lines;
    } cases[] = {
        {u"지중 00X", w(u"지중 00X"), {QStringLiteral("지중 00X")}},
        {u"지중 00X", w(u"지중 00X") - 1, {QStringLiteral("지중"), QStringLiteral("00X")}},
        {u"구조물경사_C01_X", w(u"구조물경사_C01_"), {QStringLiteral("구조물경사_C01_"), QStringLiteral("X")}},
        {u"구조물경사_C01_X", w(u"구조물경사_"), {QStringLiteral("구조물경사_"), QStringLiteral("C01_X")}},
        {u"지중경사10X", w(u"지중경사"), {QStringLiteral("지중경사"), QStringLiteral("10X")}},
        {u"ABC", 1, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},  // one character each
        {u"", 40, {QString()}},
        {u"지중 00X", 0, {QStringLiteral("지중 00X")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.title).toStdString() + " in " + std::to_string(c.width));
        const QStringList lines = wrapTitle(QString::fromUtf16(c.title), c.width, m);
        EXPECT_EQ(lines, c.lines);
        if (c.width > 1) {
            for (const QString& line : lines) {
                EXPECT_LE(m.horizontalAdvance(line), c.width) << line.toStdString();
            }
        }
    }
}

namespace {

using velmora::data::Column;
using velmora::data::FieldType;
using velmora::data::ResultSet;

// Names in a text column, readings in a float column.
ResultSet namesAndReadings()
{
    ResultSet r;
    Column names;
    names.name = QStringLiteral("이름");
    names.type = FieldType::Text;
    names.texts = {QStringLiteral("abc"), QStringLiteral("xAbcx"), QStringLiteral("ABC"), QStringLiteral("b")};
    names.nulls.assign(4, false);
    Column values;
    values.name = QStringLiteral("값");
    values.type = FieldType::Float;
    values.floats = {1.5, 12.25, -0.5, 0.0};
    values.nulls = {false, false, false, true};
    r.columns = {names, values};
    r.order = {0, 1, 2, 3};
    return r;
}

// Types into the dialog's fields as a user does.
void ask(GridFindDialog& d, const QString& text, bool matchCase, bool whole, bool forward, int columnItem)
{
    d.TextEdit->selectAll();
    QTest::keyClicks(d.TextEdit, text);
    if (d.CaseBox->isChecked() != matchCase)
        QTest::mouseClick(d.CaseBox, Qt::LeftButton, {}, QPoint(4, d.CaseBox->height() / 2));
    if (d.WholeBox->isChecked() != whole)
        QTest::mouseClick(d.WholeBox, Qt::LeftButton, {}, QPoint(4, d.WholeBox->height() / 2));
    QRadioButton* direction = forward ? d.DownButton : d.UpButton;
    QTest::mouseClick(direction, Qt::LeftButton, {}, QPoint(4, direction->height() / 2));
    d.ColumnBox->setCurrentIndex(columnItem);
}

} // namespace

// Ctrl+F on the grid opens the find dialog through the prompt service; each
// "다음 찾기" moves the active cell to the next hit, case and whole-cell
// matching as ticked, and a search without a hit says so and leaves the
// active cell where it was.
TEST(GridFind, DialogFindsByCaseWholeCellAndDirection)
{
    ResultSet r = namesAndReadings();
    DataGrid grid;
    grid.setFindDialog(true);
    grid.resize(400, 300);
    grid.show();
    grid.setResult(&r);
    grid.setCurrentIndex(grid.resultModel()->index(0, 0));
    recorder().clear();

    struct Step {
        const char* text;
        bool matchCase, whole, forward;
        int columnItem;  // 0: every column
        int row, field;  // the active cell afterwards
        bool missed;
    };
    const Step steps[] = {
        {"ABC", false, false, true, 0, 1, 0, false},  // "xAbcx"
        {"ABC", false, false, true, 0, 2, 0, false},
        {"ABC", false, false, true, 0, 2, 0, true},   // nothing further down
        {"abc", true, false, false, 0, 0, 0, false},  // up, case: "xAbcx" and "ABC" are passed by
        {"ABC", true, true, true, 0, 2, 0, false},
        {"12.250", false, true, false, 2, 1, 1, false},  // the readings' column, walking up
        {"2.2", false, false, true, 2, 1, 1, true},     // a part of a number, but none below
        {"0.500", false, false, false, 0, 1, 1, true},  // -0.500 stands below
        {"-0.5", false, false, true, 0, 2, 1, false},
    };
    int dialogs = 0;
    recorder().dialogHandlers.push_back([&](QDialog& dialog) {
        ++dialogs;
        auto& d = dynamic_cast<GridFindDialog&>(dialog);
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("찾기"));
        EXPECT_EQ(d.ColumnBox->count(), 3);
        EXPECT_EQ(d.ColumnBox->itemText(0), QStringLiteral("모든 열"));
        for (const Step& s : steps) {
            SCOPED_TRACE(testing::Message() << s.text << " case " << s.matchCase << " whole " << s.whole << " forward "
                                            << s.forward << " column " << s.columnItem);
            const qsizetype messages = recorder().messages().size();
            ask(d, QString::fromLatin1(s.text), s.matchCase, s.whole, s.forward, s.columnItem);
            QTest::mouseClick(d.FindButton, Qt::LeftButton);
            EXPECT_EQ(grid.currentIndex().row(), s.row);
            EXPECT_EQ(grid.currentIndex().column(), s.field);
            EXPECT_EQ(recorder().messages().size(), messages + (s.missed ? 1 : 0));
            if (s.missed) {
                EXPECT_EQ(recorder().messages().back(),
                          QStringLiteral("'%1'을(를) 찾을 수 없습니다.").arg(QString::fromLatin1(s.text)));
            }
        }
        QTest::mouseClick(d.CloseButton, Qt::LeftButton);
        return int(QDialog::Rejected);
    });
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 1);
    // The next dialog starts from what was asked last.
    recorder().dialogHandlers.push_back([](QDialog& dialog) {
        auto& d = dynamic_cast<GridFindDialog&>(dialog);
        EXPECT_EQ(d.TextEdit->text(), QStringLiteral("-0.5"));
        EXPECT_TRUE(d.DownButton->isChecked());
        return int(QDialog::Rejected);
    });
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(recorder().dialogHandlers.empty());
    // Without the dialog switched on, Ctrl+F is no find.
    grid.setFindDialog(false);
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(recorder().shown.size(), 5u);  // two dialogs, three "not found" messages
}

// A column of numbers is searched without making texts, yet finds what its
// texts hold: a sought text no number can hold is ruled out, a zero from
// below is found as the zero it shows, and cells with no plain text (NaN)
// are still read.
TEST(GridFind, NumberColumnsFindWhatTheirTextsHold)
{
    ResultSet r;
    Column values;
    values.name = QStringLiteral("값");
    values.type = FieldType::Float;
    values.displayFormat = QStringLiteral("0.000");
    values.floats = {1.5, 12.25, -0.5, std::nan(""), -0.0001, 0.0};
    values.nulls = {false, false, false, false, false, true};
    r.columns = {values};
    r.order = {0, 1, 2, 3, 4, 5};
    DataGrid grid;
    grid.setResult(&r);
    const auto* m = grid.resultModel();
    ASSERT_EQ(m->cellText(4, 0), QStringLiteral("0.000"));
    const struct {
        const char* sought;
        bool whole;
        int first, last;
        std::optional<int> row;
    } cases[] = {
        {"1.5", false, 0, 5, 0},      {"1.5", true, 0, 5, std::nullopt},  // "1.500"
        {".250", false, 0, 5, 1},     {"12.2500", false, 0, 5, std::nullopt},  // more decimals than written
        {"5-", false, 0, 5, std::nullopt}, {"1..5", false, 0, 5, std::nullopt},
        {"-0.5", false, 0, 5, 2},     {"0.000", true, 0, 5, 4},  // a zero from below shows no sign
        {"NAN", false, 0, 5, 3},      {"0.5", false, 5, 0, 2},    // walking up
        {"1.5", false, 1, 5, std::nullopt}, {"1.5", false, 0, 6, std::nullopt},  // rows outside the result
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sought << " whole " << c.whole << " rows " << c.first << ".." << c.last);
        EXPECT_EQ(m->findInColumn(0, c.first, c.last, QString::fromLatin1(c.sought), false, c.whole), c.row);
    }
}
