// The displacement grid driven with the mouse and keys on a loaded period:
// the find dialog's hits and misses, titles wrapping as columns narrow and
// widen, rectangles and columns selected beside rows, and the profiles
// drawn only for whole selected rows. End to end on our hole installation.

#include "SumChartFixture.h"

#include "platform/chart/ChartModel.h"
#include "platform/widgets/GridFindDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

using velmora::test::recorder;
using velmora::widgets::GridFindDialog;

namespace {

class SumChartGrid : public velmora::test::SumChartFixture {
protected:
    // The four reading times loaded, with room for the first ten columns of the grid.
    TFSumChartView* openAndLoad()
    {
        TFSumChartView* w = SumChartFixture::openAndLoad();
        area.resize(1900, 1000);
        w->resize(1850, 950);
        return w;
    }

    // The centre of a cell in view (the grid scrolled to its left end).
    static QPoint cell(TFSumChartView* w, int row, int field)
    {
        auto* grid = w->DBGridEh2;
        grid->horizontalScrollBar()->setValue(0);
        const QPoint at = grid->visualRect(grid->resultModel()->index(row, field)).center();
        EXPECT_TRUE(grid->viewport()->rect().contains(at)) << row << "," << field;
        return at;
    }

    // Presses the left button, moves with it held and lets go.
    static void drag(QWidget* target, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(target, Qt::LeftButton, keys, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(target->mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, keys);
        QApplication::sendEvent(target, &move);
        QTest::mouseRelease(target, Qt::LeftButton, keys, to);
    }

    // Typing as an input method does (QTest types ASCII only).
    static void typeText(QWidget* target, const QString& text)
    {
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &press);
        }
    }

    static std::vector<int> rowsSelected(TFSumChartView* w)
    {
        std::vector<int> rows;
        const std::vector<bool> whole = w->DBGridEh2->wholeRowsSelected();
        for (std::size_t r = 0; r < whole.size(); ++r)
            if (whole[r])
                rows.push_back(int(r));
        return rows;
    }

    // Whether the grid draws this cell in the selection's colour (a pixel
    // near its corner, clear of its text).
    static bool drawnSelected(TFSumChartView* w, int row, int field)
    {
        auto* grid = w->DBGridEh2;
        grid->scrollTo(grid->resultModel()->index(row, field));
        const QRect r = grid->visualRect(grid->resultModel()->index(row, field));
        const QImage shot = grid->viewport()->grab().toImage();
        return shot.pixelColor(r.left() + 3, r.top() + 3) == grid->palette().color(QPalette::Active, QPalette::Highlight);
    }
};

const std::vector<int> none;

} // namespace

// Ctrl+F in the grid: hits forwards and backwards from the active cell in
// every column or one, whole cell or a part; a hit becomes the active cell
// in view, a miss says so and leaves it.
TEST_F(SumChartGrid, FindDialogHitsAndMissesInTheLoadedReadings)
{
    TFSumChartView* w = openAndLoad();
    auto* grid = w->DBGridEh2;
    auto* m = grid->resultModel();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(w, 0, 0));
    ASSERT_EQ(grid->currentIndex(), m->index(0, 0));
    const QStringList times = gridColumn(w, 0);
    ASSERT_EQ(times[0], QStringLiteral("2026-03-10"));
    ASSERT_EQ(times[2], QStringLiteral("2026-03-10 12:34:56"));
    // A reading of the last row far to the right, and the first row holding it in its column.
    const int far = 65;
    const QString reading = m->cellText(3, far);
    int firstInColumn = 0;
    while (m->cellText(firstInColumn, far) != reading)
        ++firstInColumn;
    bool elsewhere = false;
    for (int r = 0; r < 4; ++r)
        for (int f = 1; f < m->columnCount(); ++f)
            elsewhere = elsewhere || (f != far && m->cellText(r, f) == reading);
    ASSERT_FALSE(elsewhere) << reading.toStdString();

    struct Step {
        QString text;
        bool whole, forward;
        int columnItem;  // 0: every column, k: the column at place k - 1
        int row, field;
        bool missed;
    };
    const Step steps[] = {
        {QStringLiteral("12:34"), false, true, 0, 2, 0, false},
        {QStringLiteral("2026-03-10"), false, false, 0, 1, 0, false},  // backwards: 06:00 first
        {QStringLiteral("2026-03-10"), true, false, 0, 0, 0, false},   // the whole cell: midnight
        {reading, true, true, far + 1, firstInColumn, far, false},
        {reading, true, true, 2, firstInColumn, far, true},  // not in the first reading's column
        {QStringLiteral("없는 값"), false, true, 0, firstInColumn, far, true},
    };
    recorder().dialogHandlers.push_back([&](QDialog& dialog) {
        auto& d = dynamic_cast<GridFindDialog&>(dialog);
        d.show();
        EXPECT_EQ(d.ColumnBox->count(), m->columnCount() + 1);
        EXPECT_EQ(d.ColumnBox->itemText(1), QStringLiteral("날짜"));
        for (const Step& s : steps) {
            SCOPED_TRACE(s.text.toStdString());
            const qsizetype messages = recorder().messages().size();
            d.TextEdit->selectAll();
            typeText(d.TextEdit, s.text);
            d.WholeBox->setChecked(s.whole);
            (s.forward ? d.DownButton : d.UpButton)->setChecked(true);
            d.ColumnBox->setCurrentIndex(s.columnItem);
            QTest::keyClick(d.TextEdit, Qt::Key_Return);  // the default button
            EXPECT_EQ(grid->currentIndex(), m->index(s.row, s.field));
            EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex()).center()));
            EXPECT_EQ(recorder().messages().size(), messages + (s.missed ? 1 : 0));
        }
        d.CloseButton->click();
        return int(QDialog::Rejected);
    });
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(recorder().dialogHandlers.empty());
    EXPECT_EQ(recorder().messages(), (QStringList{QStringLiteral("'%1'을(를) 찾을 수 없습니다.").arg(reading),
                                                  QStringLiteral("'없는 값'을(를) 찾을 수 없습니다.")}));
    // Finding moves the active cell only: the selection and the profiles stay.
    EXPECT_EQ(rowsSelected(w), std::vector<int>{0});
    EXPECT_EQ(drawn(w->XSeries), std::vector<int>{0});
}

// A title wider than its column wraps at its blank and then between
// characters as the column is dragged narrower, the header growing by a
// line each time, and goes back on one line as the column widens.
TEST_F(SumChartGrid, TitlesWrapAtTwoWidths)
{
    TFSumChartView* w = openAndLoad();
    auto* grid = w->DBGridEh2;
    QHeaderView* header = grid->horizontalHeader();
    const int field = 1;  // "지중 00X"
    ASSERT_EQ(grid->columnFieldName(2), QStringLiteral("지중 00X"));
    const int line = header->fontMetrics().lineSpacing();
    const auto dragEdgeTo = [&](int width) {
        const int left = header->sectionViewportPosition(field);
        const int edge = left + header->sectionSize(field) - 1;
        drag(header->viewport(), QPoint(edge, header->height() / 2), QPoint(left + width - 1, header->height() / 2));
        EXPECT_EQ(header->sectionSize(field), width);
    };
    // Dark pixels of title text on the header's line `n` (0 the first) over the column.
    const auto inkOnLine = [&](int n) {
        const QImage shot = header->grab().toImage();
        const int left = header->sectionViewportPosition(field);
        int ink = 0;
        const int top = (header->height() - (int(grid->titleLines(2).size()) * line)) / 2 + n * line;
        for (int y = std::max(0, top); y < std::min(shot.height(), top + line); ++y)
            for (int x = left + 2; x < left + header->sectionSize(field) - 2; ++x)
                if (shot.pixelColor(x, y).lightness() < 100)
                    ++ink;
        return ink;
    };

    const int wide = header->fontMetrics().horizontalAdvance(QStringLiteral("지중 00X")) + 40;
    dragEdgeTo(wide);
    header->resizeSection(2, wide);  // the column beside it too: one-line titles in view
    for (int f = 3; f < grid->resultModel()->columnCount(); ++f)
        header->resizeSection(f, 200);
    EXPECT_EQ(grid->titleLines(2), QStringList{QStringLiteral("지중 00X")});
    EXPECT_EQ(header->height(), velmora::widgets::DataGrid::HeaderHeight);

    const int twoLines = header->fontMetrics().horizontalAdvance(QStringLiteral("00X")) + 12;
    dragEdgeTo(twoLines);
    EXPECT_EQ(grid->titleLines(2), (QStringList{QStringLiteral("지중"), QStringLiteral("00X")}));
    EXPECT_EQ(header->height(), velmora::widgets::DataGrid::HeaderHeight + line);
    EXPECT_GT(inkOnLine(0), 0);
    EXPECT_GT(inkOnLine(1), 0);

    // As narrow as the header lets a column be.
    const int narrow = header->minimumSectionSize();
    dragEdgeTo(narrow);
    const QStringList lines = grid->titleLines(2);
    EXPECT_GE(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), QStringLiteral("지중00X"));
    EXPECT_EQ(header->height(), velmora::widgets::DataGrid::HeaderHeight + int(lines.size() - 1) * line);
    EXPECT_GT(inkOnLine(int(lines.size()) - 1), 0);

    dragEdgeTo(wide);
    EXPECT_EQ(grid->titleLines(2), QStringList{QStringLiteral("지중 00X")});
    EXPECT_EQ(header->height(), velmora::widgets::DataGrid::HeaderHeight);
}

// A drag across cells selects the rectangle between them and a click on a
// title selects the column, each in place of the rows; neither selects a row,
// so no profile is drawn for them. A click on a cell, even with the mouse
// stirring inside it, selects its row again.
TEST_F(SumChartGrid, RectanglesAndColumnsSelectNoRow)
{
    TFSumChartView* w = openAndLoad();
    auto* grid = w->DBGridEh2;
    w->RzRadioButton9->click();  // mode X,Y

    drag(grid->viewport(), cell(w, 0, 2), cell(w, 2, 4));
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 9);
    EXPECT_TRUE(drawnSelected(w, 1, 3));
    EXPECT_FALSE(drawnSelected(w, 1, 5));
    EXPECT_FALSE(drawnSelected(w, 3, 3));
    EXPECT_EQ(rowsSelected(w), none);
    EXPECT_EQ(drawn(w->XSeries), none);
    EXPECT_EQ(drawn(w->YSeries), none);

    QHeaderView* header = grid->horizontalHeader();
    const int column = 5;
    grid->horizontalScrollBar()->setValue(0);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(grid->selectionModel()->isSelected(grid->resultModel()->index(r, column)));
    EXPECT_TRUE(drawnSelected(w, 3, column));
    EXPECT_FALSE(drawnSelected(w, 3, 3));
    EXPECT_EQ(rowsSelected(w), none);
    EXPECT_EQ(drawn(w->XSeries), none);

    // Rows by clicks: a plain one with the mouse stirring inside the cell, and one with Ctrl.
    drag(grid->viewport(), cell(w, 1, 3), cell(w, 1, 3) + QPoint(2, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell(w, 3, 3));
    EXPECT_EQ(rowsSelected(w), (std::vector<int>{1, 3}));
    EXPECT_TRUE(drawnSelected(w, 1, 60));
    EXPECT_EQ(drawn(w->XSeries), (std::vector<int>{1, 3}));
    EXPECT_EQ(drawn(w->YSeries), (std::vector<int>{1, 3}));

    // A rectangle takes the rows' place; choosing a mode draws the selected
    // rows: none.
    drag(grid->viewport(), cell(w, 0, 1), cell(w, 3, 2));
    EXPECT_EQ(rowsSelected(w), none);
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 8);
    w->RzRadioButton4->click();
    EXPECT_EQ(drawn(w->XSeries), none);
    EXPECT_EQ(drawn(w->YSeries), none);

    // The keys select whole rows.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(rowsSelected(w), (std::vector<int>{1, 2}));
    EXPECT_EQ(drawn(w->XSeries), (std::vector<int>{1, 2}));
    EXPECT_TRUE(recorder().shown.empty());
}
