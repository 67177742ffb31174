#include "platform/widgets/DataGrid.h"

#include "platform/core/NumberText.h"
#include "platform/core/Stamp.h"
#include "platform/data/DataLayer.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>

#include <algorithm>

namespace velmora::widgets {

namespace {

using velmora::data::Column;
using velmora::data::FieldType;

// Draws the active cell in a bold font.
class ActiveCellDelegate : public QStyledItemDelegate {
public:
    explicit ActiveCellDelegate(QTableView* view) : QStyledItemDelegate(view), view(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index == view->currentIndex())
            option->font.setBold(true);
    }

private:
    QTableView* view;
};

} // namespace

ResultTableModel::ResultTableModel(QObject* parent)
    : QAbstractTableModel(parent), bandEven(Qt::white), bandOdd(0xEE, 0xF3, 0xFA), locale(QLocale::system())
{
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
}

void ResultTableModel::setResult(const velmora::data::ResultSet* result)
{
    beginResetModel();
    source = result;
    bands.assign(result ? result->columns.size() : 0, false);
    readFormats();
    endResetModel();
}

void ResultTableModel::readFormats()
{
    // Every decimal a column's format allows is written; a format that says
    // nothing about decimals gives three. The grid writes no group separators.
    styles.clear();
    if (!source)
        return;
    for (const Column& c : source->columns) {
        NumberStyle style = parseNumberFormat(c.displayFormat);
        if (style.general) {
            style.general = false;
            style.minDecimals = style.maxDecimals = 3;
        }
        style.grouping = false;
        styles.push_back(style);
    }
}

void ResultTableModel::setShowBands(int field, bool show)
{
    if (field < 0 || field >= int(bands.size()) || bands[field] == show)
        return;
    bands[field] = show;
    if (rowCount() > 0)
        emit dataChanged(index(0, field), index(rowCount() - 1, field), {Qt::BackgroundRole});
}

bool ResultTableModel::showBands(int field) const
{
    return field >= 0 && field < int(bands.size()) && bands[field];
}

void ResultTableModel::setBandColors(const QColor& even, const QColor& odd)
{
    bandEven = even;
    bandOdd = odd;
    refresh();
}

QString ResultTableModel::cellText(int row, int field) const
{
    if (!source || row < 0 || row >= source->rowCount() || field < 0 || field >= source->columnCount())
        return {};
    const Column& c = source->columns[field];
    const std::size_t r = source->order[row];
    if (r >= c.size() || c.nulls[r])
        return {};
    switch (c.type) {
    case FieldType::Float: return formatNumber(c.floats[r], styles[std::size_t(field)], locale.decimalPoint());
    case FieldType::Integer: return QString::number(c.integers[r]);
    case FieldType::Text: return c.texts[r];
    case FieldType::DateTime: {
        const QDateTime t = dateTimeFromStamp(c.stamps[r]);
        return dateTimeText ? dateTimeText(t) : t.toString(Qt::ISODate);
    }
    }
    return {};
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !source ? 0 : source->rowCount();
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !source ? 0 : source->columnCount();
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!source || !index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const FieldType t = source->columns[index.column()].type;
        const bool number = t == FieldType::Float || t == FieldType::Integer;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::BackgroundRole:
        if (showBands(index.column()))
            return index.row() % 2 ? bandOdd : bandEven;
        return {};
    default:
        return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !source || section < 0
        || section >= source->columnCount())
        return {};
    return source->columns[section].name;
}

void ResultTableModel::refresh()
{
    readFormats();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(new ResultTableModel(this))
{
    setModel(model_);
    setItemDelegate(new ActiveCellDelegate(this));

    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    QFont bold = f;
    bold.setBold(true);

    QHeaderView* top = horizontalHeader();
    top->setFont(bold);
    top->setFixedHeight(HeaderHeight);
    top->setDefaultSectionSize(DefaultColumnWidth);
    top->setSectionResizeMode(QHeaderView::Interactive);
    top->setSectionsMovable(true);
    top->setHighlightSections(false);
    top->setStretchLastSection(false);

    // The fixed column: an empty row header of its own width. Rows all have
    // one height, so a very long result costs nothing to lay out.
    QHeaderView* left = verticalHeader();
    left->setFixedWidth(FixedColumnWidth);
    left->setSectionResizeMode(QHeaderView::Fixed);
    left->setDefaultSectionSize(QFontMetrics(f).height() + 6);
    left->setHighlightSections(false);

    setCornerButtonEnabled(false);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void DataGrid::setResult(const velmora::data::ResultSet* result)
{
    quiet = true;
    model_->setResult(result);
    // Date-and-time columns keep the default width unless their text needs
    // more in the face this system has for the grid's font (bold, as the
    // active cell is drawn): the time of a reading is never cut off.
    if (result) {
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const QDateTime widest(QDate(2000, 12, 28), QTime(20, 58, 58));
        const QString sample = model_->dateTimeText ? model_->dateTimeText(widest) : widest.toString(Qt::ISODate);
        const int needed = metrics.horizontalAdvance(sample) + 12;
        for (int field = 0; field < result->columnCount(); ++field)
            if (result->columns[field].type == velmora::data::FieldType::DateTime && needed > DefaultColumnWidth)
                horizontalHeader()->resizeSection(field, needed);
    }
    if (result && result->rowCount() > 0 && result->columnCount() > 0) {
        const QModelIndex last = model_->index(result->rowCount() - 1, fieldAt(1));
        selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect);
        scrollTo(last);
    }
    quiet = false;
}

int DataGrid::colCount() const
{
    return model_->columnCount() + 1;
}

int DataGrid::fieldAt(int gridColumn) const
{
    if (gridColumn < 1 || gridColumn > model_->columnCount())
        return -1;
    return horizontalHeader()->logicalIndex(gridColumn - 1);
}

int DataGrid::gridColumnOf(const QModelIndex& index) const
{
    return index.isValid() ? horizontalHeader()->visualIndex(index.column()) + 1 : 0;
}

QString DataGrid::columnFieldName(int gridColumn) const
{
    const int field = fieldAt(gridColumn);
    return field < 0 ? QString() : model_->headerData(field, Qt::Horizontal, Qt::DisplayRole).toString();
}

int DataGrid::currentGridColumn() const
{
    return gridColumnOf(currentIndex());
}

void DataGrid::setCurrentGridColumn(int gridColumn)
{
    const int field = fieldAt(gridColumn);
    if (field < 0)
        return;
    const int row = qMax(0, currentIndex().row());
    if (row >= model_->rowCount())
        return;
    setCurrentIndex(model_->index(row, field));
}

void DataGrid::setShowBands(int gridColumn, bool show)
{
    model_->setShowBands(fieldAt(gridColumn), show);
}

bool DataGrid::showBands(int gridColumn) const
{
    return model_->showBands(fieldAt(gridColumn));
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    const int oldColumn = gridColumnOf(previous);
    const int newColumn = gridColumnOf(current);
    if (!quiet && onColChanging && current.isValid() && oldColumn != newColumn) {
        bool allow = true;
        onColChanging(oldColumn, newColumn, allow);
        if (!allow && previous.isValid()) {
            quiet = true;
            selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
            quiet = false;
            return;
        }
    }
    QTableView::currentChanged(current, previous);
    // The bold active cell moves: repaint both.
    viewport()->update(visualRect(previous));
    viewport()->update(visualRect(current));
}

} // namespace velmora::widgets
