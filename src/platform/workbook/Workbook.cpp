// The in-memory workbook: sheets, their names and the row split, the table
// adapters, and the dispatch of a save to the writer of the file's format.

#include "platform/workbook/Workbook.h"

#include "platform/core/WaitCursor.h"
#include "platform/data/ResultSet.h"
#include "platform/workbook/Writers.h"

#include <algorithm>
#include <optional>

namespace velmora::workbook {

using velmora::data::FieldType;

// ---- the data layer's result ----

ResultSetTable::ResultSetTable(const velmora::data::ResultSet& result) : result_(result) {}

int ResultSetTable::columnCount() const { return result_.columnCount(); }
int ResultSetTable::rowCount() const { return result_.rowCount(); }
QString ResultSetTable::label(int column) const { return result_.columns[std::size_t(column)].name; }

CellKind ResultSetTable::kind(int column) const
{
    switch (result_.columns[std::size_t(column)].type) {
    case FieldType::Integer:
    case FieldType::Float: return CellKind::Number;
    case FieldType::DateTime: return CellKind::DateTime;
    case FieldType::Text: return CellKind::Text;
    }
    return CellKind::Text;
}

QString ResultSetTable::numberFormat(int column) const
{
    return result_.columns[std::size_t(column)].displayFormat;
}

bool ResultSetTable::isNull(int row, int column) const
{
    // Row indexes go through the result's order, so row r is the r-th row in the current order and
    // not in storage: with order {2, 0, 1}, row 0 reads stored index 2.
    return result_.columns[std::size_t(column)].nulls[result_.order[std::size_t(row)]];
}

double ResultSetTable::number(int row, int column) const
{
    const auto& c = result_.columns[std::size_t(column)];
    const std::size_t at = result_.order[std::size_t(row)];
    // Integer columns are converted to double here, and float columns are read as they are; only
    // Number columns are asked, so `c.type` is one of these two.
    return c.type == FieldType::Integer ? double(c.integers[at]) : c.floats[at];
}

std::int64_t ResultSetTable::stamp(int row, int column) const
{
    return result_.columns[std::size_t(column)].stamps[result_.order[std::size_t(row)]];
}

QString ResultSetTable::text(int row, int column) const
{
    return result_.columns[std::size_t(column)].texts[result_.order[std::size_t(row)]];
}

// ---- a table held by value ----

MemoryTable::MemoryTable(const TableSource& source)
{
    // Each column is copied cell by cell. The nulls vector and the vector for the column's kind
    // are sized to every row, so a null cell keeps a default slot and the row indexes of all
    // vectors line up.
    const int rows = source.rowCount();
    for (int c = 0; c < source.columnCount(); ++c) {
        Column column;
        column.label = source.label(c);
        column.kind = source.kind(c);
        column.format = source.numberFormat(c);
        column.nulls.resize(std::size_t(rows));
        if (column.kind == CellKind::Text)
            column.texts.resize(std::size_t(rows));
        else
            column.numbers.resize(std::size_t(rows));
        for (int r = 0; r < rows; ++r) {
            // A null cell gets only its flag; its value slot stays 0.0 or an empty text, since
            // values are never asked for null cells.
            if (source.isNull(r, c)) {
                column.nulls[std::size_t(r)] = true;
                continue;
            }
            switch (column.kind) {
            case CellKind::Number: column.numbers[std::size_t(r)] = source.number(r, c); break;
            case CellKind::DateTime: column.numbers[std::size_t(r)] = double(source.stamp(r, c)); break;
            case CellKind::Text: column.texts[std::size_t(r)] = source.text(r, c); break;
            }
        }
        columns_.push_back(std::move(column));
    }
}

int MemoryTable::addColumn(const QString& label, CellKind kind, const QString& format)
{
    // The new column has no rows. rowCount reads the first column only, so it can be wrong until
    // every column has been appended to the same length.
    columns_.push_back(Column{label, kind, format, {}, {}, {}});
    return int(columns_.size()) - 1;
}

void MemoryTable::appendNumber(int column, double value)
{
    auto& c = columns_[std::size_t(column)];
    c.numbers.push_back(value);
    // Every append pushes onto nulls, so the length of nulls is the column's row count.
    c.nulls.push_back(false);
}

void MemoryTable::appendStamp(int column, std::int64_t stamp)
{
    appendNumber(column, double(stamp));
}

void MemoryTable::appendText(int column, const QString& value)
{
    auto& c = columns_[std::size_t(column)];
    c.texts.push_back(value);
    c.nulls.push_back(false);
}

void MemoryTable::appendNull(int column)
{
    auto& c = columns_[std::size_t(column)];
    // A null still takes a placeholder in the value vector of the column's kind, so the value
    // vector stays the same length as nulls.
    if (c.kind == CellKind::Text)
        c.texts.emplace_back();
    else
        c.numbers.push_back(0.0);
    c.nulls.push_back(true);
}

std::size_t MemoryTable::byteSize() const
{
    std::size_t bytes = 0;
    for (const Column& c : columns_) {
        // A number costs 8 bytes, and a null flag costs one bit, rounded down per column. Each
        // text costs a QString object plus its characters. For example, a 1000-row number column
        // counts 8000 + 125 = 8125 bytes.
        bytes += c.numbers.size() * sizeof(double) + c.nulls.size() / 8 + c.texts.size() * sizeof(QString);
        for (const QString& t : c.texts)
            bytes += std::size_t(t.size()) * sizeof(QChar);
    }
    return bytes;
}

int MemoryTable::columnCount() const { return int(columns_.size()); }

int MemoryTable::rowCount() const
{
    // With no columns there are no rows; otherwise the first column's length stands for all
    // columns.
    return columns_.empty() ? 0 : int(columns_.front().nulls.size());
}

QString MemoryTable::label(int column) const { return columns_[std::size_t(column)].label; }
CellKind MemoryTable::kind(int column) const { return columns_[std::size_t(column)].kind; }
QString MemoryTable::numberFormat(int column) const { return columns_[std::size_t(column)].format; }
bool MemoryTable::isNull(int row, int column) const { return columns_[std::size_t(column)].nulls[std::size_t(row)]; }
double MemoryTable::number(int row, int column) const { return columns_[std::size_t(column)].numbers[std::size_t(row)]; }

std::int64_t MemoryTable::stamp(int row, int column) const
{
    // The cast truncates toward zero. It gives back the exact stamp for values stored by
    // appendStamp or by the snapshot, since these were whole numbers.
    return std::int64_t(columns_[std::size_t(column)].numbers[std::size_t(row)]);
}

QString MemoryTable::text(int row, int column) const { return columns_[std::size_t(column)].texts[std::size_t(row)]; }

// ---- the workbook ----

FileFormat formatForFileName(const QString& fileName)
{
    // Only the last four characters count, lowercased. "Report.XLSX" gives "xlsx", so Xlsx.
    // "a.csv" gives ".csv", so it falls through to Xls. A name shorter than four characters is
    // compared whole.
    const QString tail = fileName.right(4).toLower();
    if (tail == QLatin1String("xlsx"))
        return FileFormat::Xlsx;
    if (tail == QLatin1String(".htm") || tail == QLatin1String("html"))
        return FileFormat::Html;
    if (tail == QLatin1String(".rtf"))
        return FileFormat::Rtf;
    return FileFormat::Xls;
}

namespace {

// Excel's rules for a sheet name: at most 31 characters, none of the characters
// [ ] : * ? / and backslash, and no apostrophe at either end. A name that breaks them is mended rather
// than refused, so that the user's name survives as far as it can.
QString validSheetName(const QString& requested)
{
    // Control characters and the listed characters become underscores. Leading apostrophes go
    // before the cut to 31 characters, and trailing ones after it, because the cut can expose one.
    // For example, "'Q1: sales'" becomes "Q1_ sales".
    QString name = requested;
    for (QChar& c : name) {
        if (QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    name.truncate(31);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name;
}

} // namespace

Workbook::Workbook() = default;
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

bool Workbook::nameTaken(const QString& name) const
{
    // The comparison ignores case, so "Data" clashes with "DATA".
    return std::any_of(sheets_.begin(), sheets_.end(), [&](const Sheet& s) {
        return s.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QString Workbook::uniqueName(const QString& requested) const
{
    const QString name = validSheetName(requested);
    // A name that mends to empty, such as "''", or one already used falls back to a numbered name.
    if (!name.isEmpty() && !nameTaken(name))
        return name;
    // Numbering starts at the position the new sheet will take and counts up to the first free
    // name. With sheets "A" and "Sheet3", the next sheet tries Sheet3 and gets Sheet4.
    for (std::size_t n = sheets_.size() + 1;; ++n) {
        const QString fallback = QStringLiteral("Sheet%1").arg(n);
        if (!nameTaken(fallback))
            return fallback;
    }
}

int Workbook::addSheets(const QString& requestedSheetName, std::shared_ptr<const TableSource> table)
{
    const int rows = table->rowCount();
    int added = 0;
    int first = 0;
    // The do-while gives even a table without rows one sheet. Each pass takes up to
    // maxRowsPerSheet rows. For example, 150000 rows give sheets starting at 0, 65535 and 131070,
    // holding 65535, 65535 and 18930 rows. Continuation sheets pass an empty name and get a
    // numbered one. All the sheets share the one table pointer.
    do {
        Sheet sheet;
        sheet.name = uniqueName(added == 0 ? requestedSheetName : QString());
        sheet.table = table;
        sheet.firstRow = first;
        sheet.rowCount = std::min(maxRowsPerSheet, rows - first);
        first += sheet.rowCount;
        sheets_.push_back(std::move(sheet));
        // kept_ gets one entry per sheet, so that kept_[i] always belongs to sheets_[i].
        kept_.emplace_back();
        ++added;
    } while (first < rows);
    return added;
}

int Workbook::addTable(const QString& requestedSheetName, const TableSource& source)
{
    return addSheets(requestedSheetName, std::make_shared<MemoryTable>(source));
}

int Workbook::addTableView(const QString& requestedSheetName, const TableSource& source)
{
    // Not owned: the caller keeps the source alive (see the header).
    return addSheets(requestedSheetName, std::shared_ptr<const TableSource>(&source, [](const TableSource*) {}));
}

void Workbook::save(const QString& fileName) const
{
    save(fileName, formatForFileName(fileName));
}

void Workbook::save(const QString& fileName, FileFormat format) const
{
    // A workbook file needs a sheet: an empty workbook saves one empty sheet.
    std::vector<Sheet> sheets = sheets_;
    // Only the copy gets the placeholder sheet; the workbook itself stays empty. The placeholder's
    // table has no columns and so no rows.
    if (sheets.empty())
        sheets.push_back(Sheet{QStringLiteral("Sheet1"), std::make_shared<MemoryTable>(), 0, 0});

    // A long table takes a while: the hourglass shows meanwhile (when there
    // is a screen to show it on; the command-line writer has none).
    std::optional<velmora::WaitCursor> hourglass;
    // The optional ends the wait cursor's life when save returns or throws.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        hourglass.emplace();

    // commit is reached only when the writer has returned without throwing.
    detail::TempFile out(fileName);
    // The parts and keep flags are passed in sheet order, parallel to kept_. writeXlsx fills in a
    // part for each keep-marked sheet that has none, and those parts are stored back into the
    // mutable kept_.
    if (format == FileFormat::Xlsx && !sheets_.empty()) {
        detail::XlsxParts parts;
        std::vector<bool> keep;
        for (const Kept& k : kept_) {
            parts.push_back(k.part);
            keep.push_back(k.keep);
        }
        detail::writeXlsx(sheets, out, fileName, &parts, &keep);
        for (std::size_t i = 0; i < kept_.size(); ++i)
            kept_[i].part = parts[i];
    } else if (format == FileFormat::Xlsx) {
        // An empty workbook's placeholder sheet is written here, with no parts.
        detail::writeXlsx(sheets, out, fileName);
    } else {
        // Sheets kept as .xlsx parts only are read back for the other formats.
        for (std::size_t i = 0; i < sheets_.size(); ++i) {
            // A sheet whose table was dropped is read back from its part. The part holds just that
            // sheet's rows, so firstRow returns to 0 while rowCount stays.
            if (!sheets[i].table) {
                sheets[i].table = detail::readXlsxPart(*kept_[i].part, fileName);
                sheets[i].firstRow = 0;
            }
        }
        switch (format) {
        // This case cannot be reached in this branch; it is listed so that the switch names every
        // format.
        case FileFormat::Xlsx: break;
        case FileFormat::Xls: detail::writeXls(sheets, out, fileName); break;
        case FileFormat::Html: detail::writeHtml(sheets, out, fileName); break;
        case FileFormat::Rtf: detail::writeRtf(sheets, out, fileName); break;
        }
    }
    out.commit();
}

void Workbook::addTableAndSave(const QString& requestedSheetName, const TableSource& source, const QString& fileName)
{
    const std::size_t first = sheets_.size();
    // For other formats the rows are copied and marked keep, so a later .xlsx save of this
    // workbook gives them a part.
    if (formatForFileName(fileName) != FileFormat::Xlsx) {
        addTable(requestedSheetName, source);
        for (std::size_t i = first; i < sheets_.size(); ++i)
            kept_[i].keep = true;
        save(fileName);
        return;
    }
    // Written straight from the source; what the workbook keeps is the
    // written part.
    addTableView(requestedSheetName, source);
    for (std::size_t i = first; i < sheets_.size(); ++i)
        kept_[i].keep = true;
    try {
        save(fileName);
    } catch (...) {
        // The sheets stay for the next save: as a copy, since the source is
        // the caller's.
        const auto copy = std::make_shared<MemoryTable>(source);
        for (std::size_t i = first; i < sheets_.size(); ++i)
            sheets_[i].table = copy;
        throw;
    }
    // After a successful save the new sheets let go of their view of the caller's source, and
    // earlier keep-marked sheets that now have a part let go of their tables.
    dropWrittenTables();
}

void Workbook::dropWrittenTables()
{
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        // Sheets added by addTable are not marked keep, so they keep their tables.
        if (kept_[i].keep && kept_[i].part) {
            sheets_[i].table.reset();
            sheets_[i].firstRow = 0;
        }
    }
}

std::size_t Workbook::heldBytes() const
{
    std::size_t bytes = 0;
    // Tables are counted once, however many continuation sheets share them. Only MemoryTable
    // objects are counted; other tables hold none of the workbook's bytes.
    std::vector<const TableSource*> counted;
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        if (kept_[i].part)
            bytes += kept_[i].part->deflated.size();
        const auto* copy = dynamic_cast<const MemoryTable*>(sheets_[i].table.get());
        if (copy && std::find(counted.begin(), counted.end(), copy) == counted.end()) {
            counted.push_back(copy);
            bytes += copy->byteSize();
        }
    }
    return bytes;
}

void saveTable(const QString& fileName, const QString& sheetName, const TableSource& source)
{
    Workbook book;
    // A view is enough here: the workbook is saved and destroyed before the function returns,
    // while the caller's source is still alive.
    book.addTableView(sheetName, source);
    book.save(fileName);
}

void addTableAndSave(Workbook& book, const QString& fileName, const QString& sheetName, const TableSource& source)
{
    // The arguments are passed on in the member function's order, with the sheet name first and
    // the file name last.
    book.addTableAndSave(sheetName, source, fileName);
}

} // namespace velmora::workbook
