#pragma once
// The workbook writer: tables of named, typed columns become worksheets, and a
// workbook is saved as .xlsx, .xls (Excel 97-2003), HTML or RTF, chosen by the
// file name.
//
// A worksheet holds a header row of the columns' labels and at most
// `maxRowsPerSheet` data rows; a longer table goes on in further worksheets,
// each with a header row of its own. Worksheet names are unique in a workbook
// (compared without regard to case): a requested name already in use, and
// every continuation sheet, is named "Sheet" followed by the sheet's position
// in the workbook, or the next free number when that name is taken too.
//
// Cells: date-time columns become real dates with a date format, number
// columns numbers with the column's number format ("0.###", "0.000"; empty
// means general), text columns text; nulls stay empty. Font Arial, header
// bold, column widths fitted to the content.
//
// Saving shows the hourglass while it runs, and writes a temporary file beside
// the target and renames it into place (platform/core/FileReplacement.h):
// a failed save throws velmora::Error with the system's message and leaves an
// earlier file of that name as it was and no partial file behind. A target the
// user may not write (a read-only file) is refused and left alone; a symbolic
// link is saved through to its target; the saved file keeps the old one's
// mode. An .xlsx file is built on every core the process may use.
//
// Limits of the Excel formats: texts are cut at 32767 characters (a cell holds
// no more); NaN and infinity are left empty; an .xls sheet holds at most 256
// columns (more is a failed save).

#include "platform/core/Error.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora::data {
class ResultSet;
}

namespace velmora::workbook {

namespace detail {
struct XlsxPart;
}

constexpr int maxRowsPerSheet = 65535;

enum class CellKind { Number, DateTime, Text };

// What the writer reads: a table of columns by position. Values are asked for
// only by the column's kind, and never for a null cell.
class TableSource {
public:
    virtual ~TableSource() = default;
    virtual int columnCount() const = 0;
    virtual int rowCount() const = 0;
    virtual QString label(int column) const = 0;
    virtual CellKind kind(int column) const = 0;
    virtual QString numberFormat(int column) const = 0;  // Number columns; empty: general
    virtual bool isNull(int row, int column) const = 0;
    virtual double number(int row, int column) const = 0;
    // DateTime: the wall-clock time in ms since 1970-01-01 00:00, no time zone.
    virtual std::int64_t stamp(int row, int column) const = 0;
    virtual QString text(int row, int column) const = 0;
};

// A result of the data layer, rows in its current order; the column name is
// the label. Integer and float columns are numbers, date-times dates, the rest
// text. The result must outlive the adapter.
class ResultSetTable final : public TableSource {
public:
    explicit ResultSetTable(const velmora::data::ResultSet& result);
    int columnCount() const override;
    int rowCount() const override;
    QString label(int column) const override;
    CellKind kind(int column) const override;
    QString numberFormat(int column) const override;
    bool isNull(int row, int column) const override;
    double number(int row, int column) const override;
    std::int64_t stamp(int row, int column) const override;
    QString text(int row, int column) const override;

private:
    const velmora::data::ResultSet& result_;
};

// A table held by value, column-wise: a snapshot of another source, or built
// by hand (the benchmark program, tests).
class MemoryTable final : public TableSource {
public:
    struct Column {
        QString label;
        CellKind kind = CellKind::Number;
        QString format;
        std::vector<double> numbers;       // Number; DateTime stamps held as doubles (exact)
        std::vector<QString> texts;        // Text
        std::vector<bool> nulls;
    };
    // The bytes its cells take.
    std::size_t byteSize() const;

    MemoryTable() = default;
    explicit MemoryTable(const TableSource& source);

    // Adds an empty column; returns its index.
    int addColumn(const QString& label, CellKind kind, const QString& format = {});
    // Appends a value to a column (columns are filled one by one; every column
    // must end with the same length).
    void appendNumber(int column, double value);
    void appendStamp(int column, std::int64_t stamp);
    void appendText(int column, const QString& value);
    void appendNull(int column);

    int columnCount() const override;
    int rowCount() const override;
    QString label(int column) const override;
    CellKind kind(int column) const override;
    QString numberFormat(int column) const override;
    bool isNull(int row, int column) const override;
    double number(int row, int column) const override;
    std::int64_t stamp(int row, int column) const override;
    QString text(int row, int column) const override;

private:
    std::vector<Column> columns_;
};

enum class FileFormat { Xlsx, Xls, Html, Rtf };

// By the last four characters of the name, without regard to case: "xlsx",
// ".htm" or "html", ".rtf", anything else Excel 97-2003.
FileFormat formatForFileName(const QString& fileName);

class Workbook {
public:
    struct Sheet {
        QString name;
        // Null once the sheet is kept as its written .xlsx part only (the
        // growing workbook, below).
        std::shared_ptr<const TableSource> table;
        int firstRow = 0;  // rows [firstRow, firstRow + rowCount) of the table
        int rowCount = 0;
    };

    Workbook();
    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    // Adds the table as one or more worksheets at the end (a table without
    // rows gives one sheet with its header row). The rows are copied, so the
    // source may change afterwards. Returns the number of sheets added.
    int addTable(const QString& requestedSheetName, const TableSource& source);
    // As addTable, without copying: the source must stay unchanged and alive
    // until the workbook is saved for the last time or destroyed.
    int addTableView(const QString& requestedSheetName, const TableSource& source);

    // Adds the table as addTable does and saves the workbook under the name.
    // Saved as .xlsx, the new sheets are kept in their finished, compressed
    // form instead of a copy of the table, and every later .xlsx save writes
    // them as they are: a save costs only its new sheets' work, and the
    // workbook grows by their compressed size (other formats read the kept
    // sheets back). The sheets stay in the workbook when the save fails.
    void addTableAndSave(const QString& requestedSheetName, const TableSource& source, const QString& fileName);

    const std::vector<Sheet>& sheets() const { return sheets_; }
    bool isEmpty() const { return sheets_.empty(); }
    // The bytes the workbook holds for its sheets: the kept .xlsx parts and
    // the copied tables' cells.
    std::size_t heldBytes() const;

    // Saves every sheet in the format the name asks for (formatForFileName).
    void save(const QString& fileName) const;
    void save(const QString& fileName, FileFormat format) const;

private:
    int addSheets(const QString& requestedSheetName, std::shared_ptr<const TableSource> table);
    QString uniqueName(const QString& requested) const;
    bool nameTaken(const QString& name) const;
    // Kept sheets whose part is written let go of their table.
    void dropWrittenTables();

    std::vector<Sheet> sheets_;
    // Per sheet: whether it keeps its .xlsx part once written, and the part.
    struct Kept {
        bool keep = false;
        std::shared_ptr<const detail::XlsxPart> part;
    };
    mutable std::vector<Kept> kept_;
};

// A fresh workbook holding only this table, saved under the name.
void saveTable(const QString& fileName, const QString& sheetName, const TableSource& source);

// Adds the table to a workbook that keeps growing and saves the whole
// workbook, every sheet added so far, under the name (Workbook::addTableAndSave).
void addTableAndSave(Workbook& book, const QString& fileName, const QString& sheetName,
                     const TableSource& source);

} // namespace velmora::workbook
