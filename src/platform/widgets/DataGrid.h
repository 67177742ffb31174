#pragma once
// The data-aware grid of the search windows: a table view over a fetched
// column-wise result, read in place (no per-cell copies), so that a result of
// several hundred thousand rows attaches at once and scrolls smoothly.
//
// Grid columns are counted as the users of the grid know them: column 0 is
// the fixed column on the left (16 pixels, no text), column 1 the first field
// of the result, and so on in the order the columns stand on screen (the user
// may move them). The header row shows the field names, in bold; the active
// cell is drawn bold; rows alternate in bands on the columns that show them;
// floating-point values show three decimals unless their column's display
// format says otherwise ("0.0": one; "0.###": up to three, trailing zeros
// dropped).
//
// A window may switch on three extras: titles that wrap onto further lines,
// the find dialog (Ctrl+F), and selections of rows, rectangles and columns
// (a click on a cell selects its row, a drag across cells a rectangle, a
// click on a column title the column).

#include "platform/core/NumberText.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QLocale>
#include <QTableView>

#include "platform/widgets/GridRules.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmora::data {
class ResultSet;
}

namespace velmora::widgets {

class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultTableModel(QObject* parent = nullptr);

    // Attaches a result (the grid shows it from now on, reading it in place;
    // it must outlive the attachment) or, with nullptr, lets go of it.
    void setResult(const velmora::data::ResultSet* result);
    const velmora::data::ResultSet* result() const { return source; }

    // How a date-and-time value is written (default: ISO).
    std::function<QString(const QDateTime&)> dateTimeText;
    // The same straight from the value's stamp (Stamp.h), saving the local
    // date-and-time: used in its place when set, and must give its texts.
    std::function<QString(std::int64_t stamp)> stampText;
    // Bands on a field column (0-based field index).
    void setShowBands(int field, bool show);
    bool showBands(int field) const;
    void setBandColors(const QColor& even, const QColor& odd);

    // The text a cell shows.
    QString cellText(int row, int field) const;
    // The first row, from row `first` to row `last` (both included; first >
    // last walks up), whose cell of this field shows a text holding `sought`
    // (textMatches); no value: none, or rows outside the result. Numbers are
    // matched without making texts, and a column is walked as fast as its
    // cells can be read.
    std::optional<int> findInColumn(int field, int first, int last, const QString& sought, bool matchCase,
                                    bool wholeCell) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Tells the views that every shown text may have changed (after a change
    // of the columns' display formats, which are read here).
    void refresh();

private:
    void readFormats();

    const velmora::data::ResultSet* source = nullptr;
    std::vector<bool> bands;
    std::vector<velmora::NumberStyle> styles;  // per field, from its display format
    QColor bandEven, bandOdd;
    QLocale locale;
    char asciiPoint = 0;  // the locale's decimal point when numbers can be written as ASCII
};

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    ResultTableModel* resultModel() const { return model_; }

    // Attaches a result and makes its last row current in grid column 1
    // (the column-changing hook is not called for it); nullptr detaches.
    void setResult(const velmora::data::ResultSet* result);

    // Grid columns, the fixed one included.
    int colCount() const;
    // The field name of the grid column standing at this place; empty for the
    // fixed column and past the last column.
    QString columnFieldName(int gridColumn) const;
    // The grid column where the active cell stands (0 when there is none).
    int currentGridColumn() const;
    void setCurrentGridColumn(int gridColumn);
    // Bands of the grid column standing at this place.
    void setShowBands(int gridColumn, bool show);
    bool showBands(int gridColumn) const;

    // Called before the active cell moves to another grid column, with the
    // old and new grid columns; clearing the flag keeps the active cell where
    // it was.
    std::function<void(int oldColumn, int newColumn, bool& allow)> onColChanging;

    static constexpr int FixedColumnWidth = 16;
    static constexpr int HeaderHeight = 20;
    static constexpr int DefaultColumnWidth = 115;

    // --- titles on several lines ---
    // A title wider than its column wraps (wrapTitle) and the header grows to
    // the tallest title, one line's height more per further line; resizing a
    // column wraps again.
    void setWrapTitles(bool wrap);
    bool wrapTitles() const { return wrapTitles_; }
    // The lines the title of the grid column standing at this place shows.
    QStringList titleLines(int gridColumn) const;

    // --- rows, rectangles and columns ---
    // A click on a cell selects its row (Ctrl adds it or takes it out, Shift
    // extends the rows from the last one clicked), and so do the keys; a
    // drag from one cell to another selects the rectangle between them
    // instead; a click on a column title selects the column (Ctrl adds it).
    void setRowsRectanglesAndColumns(bool on);
    // The rows whose every cell is selected, by row: a rectangle or a
    // column selects no row unless it covers whole rows.
    std::vector<bool> wholeRowsSelected() const;

    // --- the find dialog ---
    // Ctrl+F opens it while the grid has focus.
    void setFindDialog(bool on);
    // Shows the find dialog through the prompt service.
    void openFindDialog();
    // The next cell from the active one whose shown text holds the request's
    // text (findCell over the columns in their places on screen); it becomes
    // the active cell, the selection unchanged, and is scrolled into view.
    // No value: no such cell, the active cell stays.
    std::optional<CellPlace> findNext(const FindRequest& request);
    // What the last find asked for; the next dialog starts from it.
    FindRequest lastFind;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int gridColumnOf(const QModelIndex& index) const;
    int fieldAt(int gridColumn) const;
    void layoutTitles();

    ResultTableModel* model_;
    bool quiet = false;
    bool wrapTitles_ = false;
    bool rowsRectanglesAndColumns = false;
    bool findDialog = false;
    // The cell a press of the left button fell on, and whether the mouse has
    // left it since (a drag across cells).
    QPersistentModelIndex pressedCell;
    bool draggedOut = false;
};

} // namespace velmora::widgets
