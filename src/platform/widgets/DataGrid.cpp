/*
 * Shows a result set in a table view: ResultTableModel turns each stored cell into text column by
 * column, and DataGrid adds an empty fixed first column, titles wrapped over several lines, a bold
 * active cell, row-oriented selection and a find. Grid columns are counted from 1 in the order the
 * user sees (0 is the fixed row header), while the model works with logical field indices;
 * fieldAt() and gridColumnOf() convert between them through the header, whose sections can be
 * moved. The `quiet` flag keeps onColChanging from being asked while the grid moves the current
 * cell itself. findNext() walks the visual columns through findCell(), which asks the model's
 * findInColumn() for each stretch of rows.
 */
#include "platform/widgets/DataGrid.h"

#include "platform/core/Guarded.h"
#include "platform/core/NumberText.h"
#include "platform/core/Prompts.h"
#include "platform/core/Stamp.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/GridFindDialog.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace velmora::widgets {

namespace {

using velmora::data::Column;
using velmora::data::FieldType;

// Draws the active cell in a bold font.
class ActiveCellDelegate : public QStyledItemDelegate {
public:
    // Keeps the view so that each painted index can be compared with the view's current one.
    explicit ActiveCellDelegate(QTableView* view) : QStyledItemDelegate(view), view(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the font is changed; the repaint of the old and new active cell is asked for in
        // DataGrid::currentChanged().
        if (index == view->currentIndex())
            option->font.setBold(true);
    }

private:
    QTableView* view;
};

// The column titles, on as many lines as they need when wrapping is on.
class TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    // Set by DataGrid::setWrapTitles(); while false the header paints its titles the usual way.
    bool wrap = false;

    // The room a title has in its section.
    int textWidth(int logicalIndex) const
    {
        // Section width less the header margin on both sides: a 100-pixel section with a margin of
        // 4 leaves 92.
        return sectionSize(logicalIndex) - 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    }
    QStringList lines(int logicalIndex) const
    {
        // Without a model every title is empty.
        const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        // Unwrapped, a title is a single line, so layoutTitles() counts it as one.
        return wrap ? wrapTitle(title, textWidth(logicalIndex), fontMetrics()) : QStringList{title};
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        // Joined with newlines, the lines are painted one under another; the header's height comes
        // from layoutTitles().
        if (wrap)
            option->text = lines(logicalIndex).join(QLatin1Char('\n'));
    }
};

} // namespace

ResultTableModel::ResultTableModel(QObject* parent)
    : QAbstractTableModel(parent), bandEven(Qt::white), bandOdd(0xEE, 0xF3, 0xFA), locale(QLocale::system())
{
    // The grid writes no group separators, matching readFormats(), which turns grouping off in
    // every column style.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString point = locale.decimalPoint();
    // asciiPoint is set only when the point is a single ASCII character, the minus is "-" and the
    // zero is "0", that is when this locale writes numbers in plain ASCII; findInColumn() relies
    // on it to compare raw text.
    if (point.size() == 1 && point[0].unicode() < 128 && locale.negativeSign() == QLatin1String("-")
        && locale.zeroDigit() == QLatin1String("0"))
        asciiPoint = char(point[0].unicode());
}

void ResultTableModel::setResult(const velmora::data::ResultSet* result)
{
    // Bands are reset to off, one flag per column, and the formats are read again before
    // endResetModel(), so views asking for data after the reset already see the new styles.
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
    // One style per column in column order, so styles[field] lines up with columns[field].
    for (const Column& c : source->columns) {
        NumberStyle style = parseNumberFormat(c.displayFormat);
        // A general format gets exactly three decimals: both the fewest and the most written are
        // set to 3.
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
    // An out-of-range field (such as the -1 that fieldAt() gives) or an unchanged flag does
    // nothing.
    if (field < 0 || field >= int(bands.size()) || bands[field] == show)
        return;
    bands[field] = show;
    // Only the background of that one column is reported as changed.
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
    // refresh() reads the formats again and announces every cell and title, which also repaints
    // the new band colours.
    refresh();
}

QString ResultTableModel::cellText(int row, int field) const
{
    // Any row or field out of range gives an empty cell.
    if (!source || row < 0 || row >= source->rowCount() || field < 0 || field >= source->columnCount())
        return {};
    const Column& c = source->columns[field];
    // order maps the displayed row to the stored row it shows.
    const std::size_t r = source->order[row];
    // A stored index past the column's data, or a null, is shown as an empty cell.
    if (r >= c.size() || c.nulls[r])
        return {};
    switch (c.type) {
    case FieldType::Float: return formatNumber(c.floats[r], styles[std::size_t(field)], locale.decimalPoint());
    case FieldType::Integer: return QString::number(c.integers[r]);
    case FieldType::Text: return c.texts[r];
    case FieldType::DateTime: {
        // The stamp hook, when set, wins; otherwise the stamp becomes a date-time written by the
        // date-time hook, or as ISO 8601 when neither is set.
        if (stampText)
            return stampText(c.stamps[r]);
        const QDateTime t = dateTimeFromStamp(c.stamps[r]);
        return dateTimeText ? dateTimeText(t) : t.toString(Qt::ISODate);
    }
    }
    // Reached only for a type the switch does not name.
    return {};
}

// Looks from row first to row last, both included and in either direction, and returns the first
// row whose text matches.
std::optional<int> ResultTableModel::findInColumn(int field, int first, int last, const QString& sought,
                                                 bool matchCase, bool wholeCell) const
{
    const int rows = rowCount();
    // An empty sought text, a bad field or a row bound outside the table finds nothing.
    if (!source || sought.isEmpty() || field < 0 || field >= columnCount() || first < 0 || first >= rows || last < 0
        || last >= rows)
        return std::nullopt;
    // first 10, last 3 gives step -1: rows 10, 9, ..., 3 are checked.
    const int step = first <= last ? 1 : -1;
    const Column& c = source->columns[std::size_t(field)];
    const auto slow = [&](int row) { return textMatches(cellText(row, field), sought, matchCase, wholeCell); };
    // Columns of other types, and floats in a locale that does not write plain ASCII, format each
    // cell and match it with textMatches().
    if (c.type != FieldType::Float || !asciiPoint) {
        // The loop stops after checking last, so a range of one row checks it once.
        for (int row = first;; row += step) {
            if (slow(row))
                return row;
            if (row == last)
                return std::nullopt;
        }
    }
    // A number written as ASCII holds digits, a sign and the point only:
    // case plays no part there, and a sought text of other characters is
    // never in it (nor in a text of the long way, unless not finite).
    // Nor is a sought text that no such number can hold: a sign after its
    // start, two points, or more digits after its point than the column
    // writes.
    std::string ascii;
    bool numeric = true;
    int points = 0, decimalsSought = 0;
    for (QChar ch : sought) {
        const char16_t u = ch.unicode();
        const bool digit = u >= u'0' && u <= u'9';
        // "-1.25" passes this test; "1-2" fails at its minus, and "1e3" at its letter.
        if (u >= 128 || !(digit || u == u'-' || u == char16_t(asciiPoint)) || (u == u'-' && !ascii.empty())) {
            numeric = false;
            break;
        }
        points += u == char16_t(asciiPoint);
        // Digits are counted only from the first point on: "3.142" gives 3.
        decimalsSought += points > 0 && digit;
        ascii.push_back(char(u));
    }
    const velmora::NumberStyle& style = styles[std::size_t(field)];
    // A column writing at most 2 decimals can never hold "0.125".
    if (points > 1 || decimalsSought > style.maxDecimals)
        numeric = false;
    const std::string_view needle(ascii);
    // Read once: the texts written below could otherwise be any of these.
    const std::uint32_t* order = source->order.data();
    const double* floats = c.floats.data();
    const std::vector<bool>& nulls = c.nulls;
    // Rows past either the column's size or its stored floats are skipped, so the raw reads below
    // stay inside the vector.
    const std::size_t stored = std::min(c.size(), c.floats.size());
    for (int row = first;; row += step) {
        const std::size_t r = order[row];
        // Null cells are written as empty text, which no non-empty sought text matches, so they
        // are skipped.
        if (r < stored && !nulls[r]) {
            const double value = floats[r];
            if (numeric) {
                // A negative length means the number could not be written here, and the cell is
                // matched the long way instead.
                char text[400];
                const int n = velmora::formatNumberAscii(value, style, asciiPoint, text);
                // Whole-cell compares the full text; otherwise any occurrence counts. Case is
                // ignored because ASCII digits, signs and points have none.
                if (n < 0 ? slow(row)
                          : wholeCell ? needle == std::string_view(text, std::size_t(n))
                                      : std::string_view(text, std::size_t(n)).find(needle) != std::string_view::npos)
                    return row;
            } else if (!std::isfinite(value) && slow(row)) {
                return row;
            }
        }
        // Checked after the row itself so that last is included.
        if (row == last)
            return std::nullopt;
    }
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: the children of any valid index are none, and no result means no rows.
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
        // Numbers are right-aligned, text and date-time cells left-aligned, all centred
        // vertically.
        const FieldType t = source->columns[index.column()].type;
        const bool number = t == FieldType::Float || t == FieldType::Integer;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::BackgroundRole:
        // Row 0 counts as even, so it takes bandEven.
        if (showBands(index.column()))
            return index.row() % 2 ? bandOdd : bandEven;
        return {};
    default:
        return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles are given; the vertical header gets nothing, which keeps the
    // fixed column empty.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !source || section < 0
        || section >= source->columnCount())
        return {};
    return source->columns[section].name;
}

void ResultTableModel::refresh()
{
    // Formats are read again because a column's display format may have changed; the header signal
    // also makes DataGrid wrap its titles again.
    readFormats();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(new ResultTableModel(this))
{
    // The wrapping header is set before the model so it is attached to that model too.
    setHorizontalHeader(new TitleHeader(this));
    setModel(model_);
    setItemDelegate(new ActiveCellDelegate(this));

    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    QFont bold = f;
    bold.setBold(true);

    QHeaderView* top = horizontalHeader();
    top->setFont(bold);
    // HeaderHeight is the height for one title line; layoutTitles() adds room for more.
    top->setFixedHeight(HeaderHeight);
    top->setDefaultSectionSize(DefaultColumnWidth);
    top->setSectionResizeMode(QHeaderView::Interactive);
    // Movable sections let visual order differ from field order, which is why grid columns go
    // through fieldAt().
    top->setSectionsMovable(true);
    top->setHighlightSections(false);
    top->setStretchLastSection(false);
    top->setSectionsClickable(true);
    // Titles wrap again when a column's width or a title changes.
    connect(top, &QHeaderView::sectionResized, this, [this] { layoutTitles(); });
    // A new result or new titles can change the number of lines a title needs.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { layoutTitles(); });
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this] { layoutTitles(); });

    // The fixed column: an empty row header of its own width. Rows all have
    // one height, so a very long result costs nothing to lay out.
    QHeaderView* left = verticalHeader();
    left->setFixedWidth(FixedColumnWidth);
    left->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is the font's height plus 6 pixels.
    left->setDefaultSectionSize(QFontMetrics(f).height() + 6);
    left->setHighlightSections(false);

    setCornerButtonEnabled(false);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Read-only: no trigger opens an editor.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void DataGrid::setResult(const velmora::data::ResultSet* result)
{
    // The grid places the current cell itself here, so onColChanging is not asked.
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
        // The sample date-time is written as the grid writes its cells, and 12 pixels are added to
        // its width.
        const int needed = metrics.horizontalAdvance(sample) + 12;
        for (int field = 0; field < result->columnCount(); ++field)
            if (result->columns[field].type == velmora::data::FieldType::DateTime && needed > DefaultColumnWidth)
                horizontalHeader()->resizeSection(field, needed);
    }
    if (result && result->rowCount() > 0 && result->columnCount() > 0) {
        // The current cell goes to the last row, in the field shown first (grid column 1), and is
        // scrolled into view.
        const QModelIndex last = model_->index(result->rowCount() - 1, fieldAt(1));
        selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect);
        scrollTo(last);
    }
    quiet = false;
}

int DataGrid::colCount() const
{
    // One more than the model's columns, for the fixed column.
    return model_->columnCount() + 1;
}

int DataGrid::fieldAt(int gridColumn) const
{
    // Valid grid columns are 1..fields; 0 (the fixed column) or anything past the end gives -1. If
    // the user moved field 2 to the front, fieldAt(1) is 2.
    if (gridColumn < 1 || gridColumn > model_->columnCount())
        return -1;
    return horizontalHeader()->logicalIndex(gridColumn - 1);
}

int DataGrid::gridColumnOf(const QModelIndex& index) const
{
    // An invalid index reports 0, the fixed column.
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
    // Keeps the current row; with no current cell (row -1) row 0 is used, and an empty table
    // changes nothing.
    const int row = qMax(0, currentIndex().row());
    if (row >= model_->rowCount())
        return;
    setCurrentIndex(model_->index(row, field));
}

void DataGrid::setShowBands(int gridColumn, bool show)
{
    // A grid column that maps to no field gives -1, which the model ignores.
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
    // Asked only for a real change of column to a valid cell that the grid did not make itself.
    if (!quiet && onColChanging && current.isValid() && oldColumn != newColumn) {
        bool allow = true;
        onColChanging(oldColumn, newColumn, allow);
        // A refusal puts the current cell back on the previous one with quiet set, so the handler
        // is not asked again for that move; the base call is skipped for the refused cell.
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

// --- titles on several lines --------------------------------------------------------

void DataGrid::setWrapTitles(bool wrap)
{
    wrapTitles_ = wrap;
    auto* header = static_cast<TitleHeader*>(horizontalHeader());
    header->wrap = wrap;
    // Wrapped lines are never cut short with an ellipsis.
    header->setTextElideMode(wrap ? Qt::ElideNone : Qt::ElideRight);
    layoutTitles();
}

QStringList DataGrid::titleLines(int gridColumn) const
{
    const int field = fieldAt(gridColumn);
    // The fixed column, or one past the end, has no lines.
    return field < 0 ? QStringList() : static_cast<const TitleHeader*>(horizontalHeader())->lines(field);
}

void DataGrid::layoutTitles()
{
    auto* header = static_cast<TitleHeader*>(horizontalHeader());
    // At least one line, even with no columns or wrapping off.
    qsizetype lines = 1;
    if (wrapTitles_)
        for (int field = 0; field < model_->columnCount(); ++field)
            lines = std::max(lines, header->lines(field).size());
    // Each extra line adds one line spacing: three lines at a spacing of 13 give HeaderHeight +
    // 26.
    const int height = HeaderHeight + int(lines - 1) * header->fontMetrics().lineSpacing();
    if (header->height() != height) {
        // The active row, in view before the header grows, stays in view.
        const QModelIndex current = currentIndex();
        const QRect before = visualRect(current);
        // Only a current row wholly inside the viewport before the change is kept in view.
        const bool shown = current.isValid() && before.top() >= 0 && before.bottom() < viewport()->height();
        header->setFixedHeight(height);
        // Geometries are updated first so the viewport has already shrunk when the row is measured
        // below.
        updateGeometries();
        QScrollBar* rows = verticalScrollBar();
        // Scrolls one step at a time, a row under the default per-item vertical scrolling, until
        // the row's bottom is inside again or the scroll bar is at its end.
        while (shown && visualRect(current).bottom() >= viewport()->height() && rows->value() < rows->maximum())
            rows->setValue(rows->value() + 1);
        viewport()->update();
    }
    // Repainted even at the same height, since the line breaks inside a title may have moved.
    header->viewport()->update();
}

// --- rows, rectangles and columns ----------------------------------------------------

void DataGrid::setRowsRectanglesAndColumns(bool on)
{
    // Turning it on forces cell-by-cell extended selection; turning it off leaves the modes as
    // they are.
    rowsRectanglesAndColumns = on;
    if (on) {
        setSelectionBehavior(QAbstractItemView::SelectItems);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
}

std::vector<bool> DataGrid::wholeRowsSelected() const
{
    const int rows = model_->rowCount();
    const int columns = model_->columnCount();
    std::vector<bool> whole(std::size_t(rows), false);
    std::vector<bool> partly(std::size_t(rows), false);
    if (columns == 0)
        return whole;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        // A range counts as whole only when it spans the first to the last logical column.
        const bool across = range.left() == 0 && range.right() == columns - 1;
        for (int row = std::max(0, range.top()); row <= range.bottom() && row < rows; ++row)
            (across ? whole : partly)[std::size_t(row)] = true;
    }
    // Ranges that each cover a part of a row may cover it all together.
    for (int row = 0; row < rows; ++row)
        if (partly[std::size_t(row)] && !whole[std::size_t(row)])
            whole[std::size_t(row)] = selectionModel()->isRowSelected(row, QModelIndex());
    return whole;
}

QItemSelectionModel::SelectionFlags DataGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    if (!rowsRectanglesAndColumns || !event)
        return command;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        // Asked only after a press that selected nothing (it fell on a
        // selected cell): a plain click selects the row alone, a drag keeps
        // its rectangle.
        const Qt::KeyboardModifiers keys = static_cast<const QMouseEvent*>(event)->modifiers();
        // After a drag, on no cell, or with Ctrl or Shift held, the view's own command stands.
        if (draggedOut || !index.isValid() || (keys & (Qt::ControlModifier | Qt::ShiftModifier)))
            return command;
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        // A click or a key: whole rows.
        return command == QItemSelectionModel::NoUpdate ? command : command | QItemSelectionModel::Rows;
    case QEvent::MouseMove:
        // Within the cell pressed: still a click. Out of it: a rectangle,
        // in place of what the press selected (added to the rest with Ctrl).
        if (!draggedOut || command == QItemSelectionModel::NoUpdate)
            return QItemSelectionModel::NoUpdate;
        // Without Ctrl the rectangle replaces everything; with it, the base command adds it to
        // what was already selected.
        if (!(static_cast<const QMouseEvent*>(event)->modifiers() & Qt::ControlModifier))
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current;
        return command;
    default:
        return command;
    }
}

void DataGrid::mousePressEvent(QMouseEvent* event)
{
    // Recorded before the base handler runs, so the press's own selectionCommand() sees draggedOut
    // false.
    pressedCell = indexAt(event->position().toPoint());
    draggedOut = false;
    QTableView::mousePressEvent(event);
}

void DataGrid::mouseMoveEvent(QMouseEvent* event)
{
    // Set once the left button is held and the pointer is over a cell other than the one pressed;
    // it stays set until the next press.
    if ((event->buttons() & Qt::LeftButton) && pressedCell.isValid()
        && indexAt(event->position().toPoint()) != QModelIndex(pressedCell))
        draggedOut = true;
    QTableView::mouseMoveEvent(event);
}

// --- the find dialog -----------------------------------------------------------------

void DataGrid::setFindDialog(bool on)
{
    findDialog = on;
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // The find dialog opens only when enabled; runGuarded makes a failure show the error box
    // instead of reaching the event loop.
    if (findDialog && event->matches(QKeySequence::Find)) {
        velmora::runGuarded([this] { openFindDialog(); });
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::openFindDialog()
{
    // Shown modally through the prompt service, with this grid as the one it searches.
    GridFindDialog dialog(*this);
    velmora::prompts().exec(dialog);
}

std::optional<CellPlace> DataGrid::findNext(const FindRequest& request)
{
    // Stored before any check, so even an empty request or one that finds nothing is kept.
    lastFind = request;
    const int rows = model_->rowCount();
    const int columns = model_->columnCount();
    if (request.text.isEmpty() || rows == 0 || columns == 0)
        return std::nullopt;
    std::vector<int> fields(static_cast<std::size_t>(columns));
    // fields[place] is the field shown at visual place, so the search follows the order on screen.
    for (int place = 0; place < columns; ++place)
        fields[std::size_t(place)] = horizontalHeader()->logicalIndex(place);
    const QModelIndex current = currentIndex();
    // The start is in visual places counted from 0 (grid column minus 1); with no current cell it
    // is (-1, -1).
    const CellPlace from = current.isValid() ? CellPlace{current.row(), horizontalHeader()->visualIndex(current.column())}
                                            : CellPlace{-1, -1};
    const std::optional<CellPlace> hit
        = findCell(rows, columns, from, request, [&](int place, int first, int last) {
              return model_->findInColumn(fields[std::size_t(place)], first, last, request.text, request.matchCase,
                                          request.wholeCell);
          });
    if (hit) {
        // The hit's column is a visual place and is turned back into its field.
        const QModelIndex at = model_->index(hit->row, fields[std::size_t(hit->column)]);
        // NoUpdate moves the current cell and leaves the selection alone; since quiet is not set,
        // onColChanging may still refuse a change of column.
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
        scrollTo(at);
    }
    return hit;
}

} // namespace velmora::widgets
