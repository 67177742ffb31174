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

#include "platform/core/NumberText.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QLocale>
#include <QTableView>

#include <functional>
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
    // Bands on a field column (0-based field index).
    void setShowBands(int field, bool show);
    bool showBands(int field) const;
    void setBandColors(const QColor& even, const QColor& odd);

    // The text a cell shows.
    QString cellText(int row, int field) const;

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

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    int gridColumnOf(const QModelIndex& index) const;
    int fieldAt(int gridColumn) const;

    ResultTableModel* model_;
    bool quiet = false;
};

} // namespace velmora::widgets
