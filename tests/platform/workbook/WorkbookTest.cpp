// The workbook writer, read back by readers that are not ours.

#include "ReadBack.h"

#include "platform/data/ResultSet.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/Writers.h"
#include "support/FileMode.h"
#include "support/NumberTextCases.h"

#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <stdexcept>

#include <sys/resource.h>
#include <unistd.h>

using namespace velmora::workbook;
using velmora::test::cell;
using velmora::test::fileMode;
using velmora::test::readBack;
using velmora::test::sheetNames;
using velmora::test::strings;

namespace {

// Parses an ISO 8601 text into milliseconds since the epoch. The trailing Z in every call here
// makes the stamp UTC, and the read-back texts show the same clock time, so expected cell texts
// match the stamps one to one.
std::int64_t stampOf(const char* isoText)
{
    return QDateTime::fromString(QString::fromLatin1(isoText), Qt::ISODate).toMSecsSinceEpoch();
}

// A small table with every kind of cell, Korean labels and one null.
MemoryTable sampleTable()
{
    // Columns are added first and their indices kept. The appends then go round the four columns,
    // so each group of four appends makes one row. The table ends with two rows, the second
    // holding a null in the "0.###" column.
    MemoryTable t;
    const int date = t.addColumn(QStringLiteral("날짜"), CellKind::DateTime);
    const int x = t.addColumn(QStringLiteral("경사계 A-B(X)"), CellKind::Number, QStringLiteral("0.###"));
    const int load = t.addColumn(QStringLiteral("하중"), CellKind::Number, QStringLiteral("0.000"));
    const int note = t.addColumn(QStringLiteral("비고"), CellKind::Text);
    t.appendStamp(date, stampOf("2024-03-05T13:45:30Z"));
    t.appendNumber(x, 1.23456);
    t.appendNumber(load, -2.0);
    // The note mixes the characters HTML escapes (<, >, &, ") with those RTF escapes ({, }, \), so
    // the HTML and RTF read-backs show whether each writer escapes them.
    t.appendText(note, QStringLiteral("균열 <확인> & \"재측정\" {x}\\"));
    t.appendStamp(date, stampOf("2024-03-06T00:00:00Z"));
    t.appendNull(x);
    t.appendNumber(load, 1234.5);
    // This remark makes the note column the widest when the writers fit column widths.
    t.appendText(note, QStringLiteral("a long remark that makes this the widest column of the sheet"));
    return t;
}

// Rows of a date column and one float column, row r holding r / 1000.
class CountingTable final : public TableSource {
public:
    // Computes every cell from its row instead of storing it, so tables of 140000 rows hold
    // nothing and any row can be predicted. Row 65535 holds 65.535 and a stamp 65535 minutes after
    // the base stamp. No cell is null and no column is text.
    explicit CountingTable(int rows) : rows_(rows) {}
    int columnCount() const override { return 2; }
    int rowCount() const override { return rows_; }
    QString label(int c) const override { return c == 0 ? QStringLiteral("날짜") : QStringLiteral("변위"); }
    CellKind kind(int c) const override { return c == 0 ? CellKind::DateTime : CellKind::Number; }
    QString numberFormat(int) const override { return QStringLiteral("0.###"); }
    bool isNull(int, int) const override { return false; }
    double number(int r, int) const override { return r / 1000.0; }
    std::int64_t stamp(int r, int) const override { return stampOf("2024-01-01T00:00:00Z") + std::int64_t(r) * 60000; }
    QString text(int, int) const override { return {}; }

private:
    int rows_;
};

// Each test gets its own QTemporaryDir, removed with its contents when the fixture ends.
// leftovers() lists the plain files in it, hidden ones included, so a temporary file left by a
// save is counted while folders are not.
class WorkbookFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList leftovers() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir dir;
};

} // namespace

// A sheet holds at most 65535 data rows below its header, so 65536 rows need two sheets and 140000
// split into 65535 + 65535 + 8930. An empty table still gets one sheet with no rows.
TEST(WorkbookSheets, RowsSplitAtTheSheetLimitAndContinuationSheetsTakeDefaultNames)
{
    struct Case {
        int rows;
        std::vector<int> perSheet;
    };
    for (const Case& c : {Case{0, {0}}, Case{1, {1}}, Case{65535, {65535}}, Case{65536, {65535, 1}},
                          Case{140000, {65535, 65535, 8930}}}) {
        Workbook book;
        const CountingTable table(c.rows);
        // addTableView returns how many sheets the table took, which must be the number of
        // expected row counts.
        EXPECT_EQ(book.addTableView(QStringLiteral("A지역 All"), table), int(c.perSheet.size())) << c.rows;
        ASSERT_EQ(book.sheets().size(), c.perSheet.size()) << c.rows;
        // Each sheet's firstRow must equal the rows held by the sheets before it, so together they
        // cover the table once and in order.
        int first = 0;
        for (std::size_t i = 0; i < c.perSheet.size(); ++i) {
            const auto& sheet = book.sheets()[i];
            // Only the first sheet keeps the asked name; continuation sheets are named by their
            // position.
            EXPECT_EQ(sheet.name, i == 0 ? QStringLiteral("A지역 All") : QStringLiteral("Sheet%1").arg(i + 1));
            EXPECT_EQ(sheet.firstRow, first);
            EXPECT_EQ(sheet.rowCount, c.perSheet[i]);
            first += sheet.rowCount;
        }
    }
}

// Names compare without case. A taken name is replaced by "Sheet" with the sheet's position, or by
// the next free number after it.
TEST(WorkbookSheets, NamesStayUniqueWithoutRegardToCase)
{
    const MemoryTable t = sampleTable();
    Workbook book;
    book.addTable(QStringLiteral("단순 변위"), t);
    book.addTable(QStringLiteral("단순 변위"), t);   // taken: its position, Sheet2
    book.addTable(QStringLiteral("Sheet4"), t);      // free: kept
    book.addTable(QStringLiteral("SHEET2"), t);      // taken: Sheet4 taken too, so Sheet5
    book.addTable(QString(), t);                     // nothing asked: Sheet5 taken, Sheet6
    // Each refused character becomes one underscore, so the name keeps its length: "?[" gives two
    // underscores and "]\" two more.
    book.addTable(QStringLiteral("a/b:c*d?[e]\\f"), t);  // characters Excel refuses
    // The leading apostrophe is dropped and the rest is cut to 31 characters, which leaves the
    // first 31 digits.
    book.addTable(QStringLiteral("'0123456789012345678901234567890123456789"), t);
    QStringList names;
    for (const auto& s : book.sheets())
        names << s.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("단순 변위"), QStringLiteral("Sheet2"), QStringLiteral("Sheet4"),
                                  QStringLiteral("Sheet5"), QStringLiteral("Sheet6"), QStringLiteral("a_b_c_d__e__f"),
                                  QStringLiteral("0123456789012345678901234567890")}));
}

TEST(WorkbookSheets, FormatFollowsTheLastFourCharactersOfTheName)
{
    // Only the end of the name counts, without regard to case: "dataxlsx" is Xlsx without a dot,
    // and "a.shtml" ends in "html". A name shorter than four characters, such as "rtf", matches
    // nothing, and every unmatched name, the empty one included, falls back to Xls.
    const std::vector<std::pair<const char*, FileFormat>> cases{
        {"data.xlsx", FileFormat::Xlsx}, {"DATA.XLSX", FileFormat::Xlsx}, {"dataxlsx", FileFormat::Xlsx},
        {"data.xls", FileFormat::Xls},   {"data.XLS", FileFormat::Xls},   {"data", FileFormat::Xls},
        {"data.txt", FileFormat::Xls},   {"data.htm", FileFormat::Html},  {"data.HTML", FileFormat::Html},
        {"a.shtml", FileFormat::Html},   {"data.rtf", FileFormat::Rtf},   {"data.Rtf", FileFormat::Rtf},
        {"rtf", FileFormat::Xls},        {"", FileFormat::Xls}};
    for (const auto& [name, format] : cases)
        EXPECT_EQ(formatForFileName(QString::fromLatin1(name)), format) << name;
}

// parseNumberFormat turns a column's format text into the rule formatNumber applies. "0.###" keeps
// up to three decimals and drops trailing zeros, "0.000" keeps exactly three, "#,##0.00" groups
// thousands with commas, "0" rounds 2.5 up to 3, and an empty format gives a general text such as
// 1E20.
TEST(WorkbookSheets, NumberTextsFollowTheColumnFormat)
{
    using velmora::workbook::detail::formatNumber;
    using velmora::workbook::detail::parseNumberFormat;
    // -0.0001 rounds to zero and shows no minus sign. "yyyy" shows 3.25 as it is, the same general
    // text the empty format gives.
    const std::vector<std::tuple<const char*, double, const char*>> cases{
        {"0.###", 1.23456, "1.235"}, {"0.###", 5.0, "5"},       {"0.###", -0.0001, "0"},
        {"0.###", 2.5, "2.5"},       {"0.000", 2.0, "2.000"},   {"0.000", -1.23456, "-1.235"},
        {"", 0.1, "0.1"},            {"", 1e20, "1E20"},       {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234.5, "-1,234.50"}, {"0", 2.5, "3"},    {"yyyy", 3.25, "3.25"}};
    for (const auto& [format, value, text] : cases)
        EXPECT_EQ(formatNumber(value, parseNumberFormat(QString::fromLatin1(format))), text) << format << " " << value;
}

// ResultSetTable presents a ResultSet as a TableSource, with rows taken in the result's order list
// rather than in stored order.
TEST(WorkbookSheets, ResultSetRowsComeInTheResultsOrder)
{
    using namespace velmora::data;
    ResultSet r;
    // The positional initialisers fill, in order, the name, type and display format, then the
    // float, integer, text and stamp stores, then the nulls. Each column fills only the store of
    // its type.
    Column date{QStringLiteral("날짜"), FieldType::DateTime, {}, {}, {}, {}, {1000, 2000, 3000}, {false, false, false}};
    Column value{QStringLiteral("센서"), FieldType::Float, QStringLiteral("0.000"), {1.5, 2.5, 3.5}, {}, {}, {}, {false, true, false}};
    Column count{QStringLiteral("ID"), FieldType::Integer, {}, {}, {7, 8, 9}, {}, {}, {false, false, false}};
    Column name{QStringLiteral("이름"), FieldType::Text, {}, {}, {}, {QStringLiteral("가"), QStringLiteral("나"), QStringLiteral("다")}, {}, {false, false, false}};
    r.columns = {date, value, count, name};
    // Table row i reads stored row order[i]. Row 0 comes from stored row 2 (stamp 3000, reading
    // 3.5), row 1 from stored row 0 (ID 7), and row 2 from stored row 1 (name "나" and the null
    // reading).
    r.order = {2, 0, 1};
    const MemoryTable t{ResultSetTable(r)};
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.label(1), QStringLiteral("센서"));
    EXPECT_EQ(t.numberFormat(1), QStringLiteral("0.000"));
    // The integer column comes through as a Number cell and is read with number(), as the check of
    // 7.0 shows.
    EXPECT_EQ((std::vector<CellKind>{t.kind(0), t.kind(1), t.kind(2), t.kind(3)}),
              (std::vector<CellKind>{CellKind::DateTime, CellKind::Number, CellKind::Number, CellKind::Text}));
    EXPECT_EQ(t.stamp(0, 0), 3000);
    EXPECT_EQ(t.number(0, 1), 3.5);
    EXPECT_EQ(t.number(1, 2), 7.0);
    EXPECT_EQ(t.text(2, 3), QStringLiteral("나"));
    EXPECT_TRUE(t.isNull(2, 1));
    EXPECT_FALSE(t.isNull(1, 1));
}

// ---- files read back ----

TEST_F(WorkbookFiles, CellsRoundTripThroughExcelReaders)
{
    // The same table goes to both Excel formats, and each file, read back by an outside reader,
    // must give the same cells.
    const MemoryTable t = sampleTable();
    for (const char* name : {"data.xlsx", "data.xls"}) {
        SCOPED_TRACE(name);
        saveTable(path(QString::fromLatin1(name)), QStringLiteral("A지역 경사계"), t);
        const QJsonArray sheets = readBack(path(QString::fromLatin1(name)));
        ASSERT_EQ(sheets.size(), 1);
        const QJsonObject s = sheets[0].toObject();
        EXPECT_EQ(s[QStringLiteral("name")].toString(), QStringLiteral("A지역 경사계"));
        EXPECT_EQ(strings(s[QStringLiteral("header")].toArray()),
                  (QStringList{QStringLiteral("날짜"), QStringLiteral("경사계 A-B(X)"), QStringLiteral("하중"), QStringLiteral("비고")}));
        EXPECT_TRUE(s[QStringLiteral("headerBold")].toBool());
        EXPECT_EQ(s[QStringLiteral("dataRows")].toInt(), 2);

        // Date cells come back as date values of kind "d" in ISO form, with their seconds, not as
        // text.
        EXPECT_EQ(cell(s, 0, 0)[0].toString(), QStringLiteral("2024-03-05T13:45:30"));
        EXPECT_EQ(cell(s, 0, 0)[1].toString(), QStringLiteral("d"));
        EXPECT_EQ(cell(s, 1, 0)[0].toString(), QStringLiteral("2024-03-06T00:00:00"));
        EXPECT_EQ(cell(s, 0, 1)[0].toDouble(), 1.23456);  // the value itself, not its shown text
        // The third entry of a read-back cell is the number format the cell carries, here the
        // column's own.
        EXPECT_EQ(cell(s, 0, 1)[2].toString(), QStringLiteral("0.###"));
        EXPECT_EQ(cell(s, 0, 2)[0].toDouble(), -2.0);
        EXPECT_EQ(cell(s, 1, 2)[0].toDouble(), 1234.5);
        EXPECT_EQ(cell(s, 1, 2)[2].toString(), QStringLiteral("0.000"));
        // The reader reports no kind for the null cell: it is neither a zero nor an empty text.
        EXPECT_EQ(cell(s, 1, 1)[1].toString(), QString());  // the null stays empty
        EXPECT_EQ(cell(s, 0, 3)[0].toString(), QStringLiteral("균열 <확인> & \"재측정\" {x}\\"));
        EXPECT_EQ(cell(s, 0, 3)[1].toString(), QStringLiteral("s"));
        // Every data cell, in every column, is written in Arial.
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(cell(s, 0, c)[3].toString(), QStringLiteral("Arial")) << c;

        // Fitted widths: the date column holds its text, the long remark is widest.
        const QJsonArray widths = s[QStringLiteral("widths")].toArray();
        ASSERT_EQ(widths.size(), 4);
        // 19 is the length of a date shown as "yyyy-mm-dd hh:mm:ss", so the fitted width must at
        // least hold that text.
        EXPECT_GE(widths[0].toDouble(), 19.0);
        EXPECT_GT(widths[3].toDouble(), 55.0);
        // The longest text of the load column, "1234.500", is shorter than a date, so that column
        // is fitted narrower.
        EXPECT_LT(widths[2].toDouble(), widths[0].toDouble());
    }
}

// Each file is saved three ways: straight as .xlsx, straight as .xls, and as .xls from a workbook
// that was first saved as .xlsx.
TEST_F(WorkbookFiles, LongTablesGoOnInFurtherSheetsEachWithItsHeader)
{
    // "kept.xls": a growing workbook's sheets, kept as their .xlsx parts, read
    // back for an .xls save.
    for (const char* ext : {"xlsx", "xls", "kept.xls"}) {
        for (const int rows : {65535, 65536, 140000}) {
            SCOPED_TRACE(std::string(ext) + " " + std::to_string(rows));
            const QString file = path(QStringLiteral("rows%1.%2").arg(rows).arg(QString::fromLatin1(ext)));
            // The workbook is first saved as .xlsx through addTableAndSave and then saved again as
            // .xls. The .xls therefore comes from the sheets held since the first save.
            if (std::string(ext) == "kept.xls") {
                Workbook book;
                addTableAndSave(book, path(QStringLiteral("first.xlsx")), QStringLiteral("데이터"), CountingTable(rows));
                book.save(file);
            } else {
                saveTable(file, QStringLiteral("데이터"), CountingTable(rows));
            }
            // "0,-1" asks the reader for only the first and last data row of each sheet, keyed by
            // their index, which keeps the JSON small for 140000 rows.
            const QJsonArray sheets = readBack(file, QStringLiteral("0,-1"));
            // Rounds up: 65535 rows give 131069 / 65535 = 1 sheet, 65536 give 2, and 140000 give
            // 205534 / 65535 = 3.
            const int expectedSheets = (rows + 65534) / 65535;
            ASSERT_EQ(sheets.size(), expectedSheets);
            int first = 0;
            for (int i = 0; i < expectedSheets; ++i) {
                const QJsonObject s = sheets[i].toObject();
                // The last sheet takes what is left: 140000 - 2 x 65535 = 8930.
                const int count = std::min(65535, rows - first);
                EXPECT_EQ(s[QStringLiteral("name")].toString(),
                          i == 0 ? QStringLiteral("데이터") : QStringLiteral("Sheet%1").arg(i + 1));
                // Every continuation sheet repeats the header, not only the first.
                EXPECT_EQ(strings(s[QStringLiteral("header")].toArray()), (QStringList{QStringLiteral("날짜"), QStringLiteral("변위")}));
                EXPECT_EQ(s[QStringLiteral("dataRows")].toInt(), count);
                // The first and last rows of each sheet carry on from the sheet before.
                EXPECT_DOUBLE_EQ(cell(s, 0, 1)[0].toDouble(), first / 1000.0);
                EXPECT_DOUBLE_EQ(cell(s, count - 1, 1)[0].toDouble(), (first + count - 1) / 1000.0);
                // Continuation sheets keep the date kind in the date column.
                EXPECT_EQ(cell(s, 0, 0)[1].toString(), QStringLiteral("d"));
                first += count;
            }
        }
    }
}

TEST_F(WorkbookFiles, AGrowingWorkbookSavesEverySheetAddedSoFar)
{
    MemoryTable t = sampleTable();
    Workbook book;
    for (const char* name : {"first.XLS", "second.xlsx"}) {
        // addTableAndSave adds the table as a new sheet and saves the whole workbook so far.
        // "first.XLS", with its upper-case ending, is saved as .xls.
        addTableAndSave(book, path(QString::fromLatin1(name)), QStringLiteral("단순 변위"), t);
        t = MemoryTable();  // the window reloads its table; the sheet keeps its copy
    }
    EXPECT_EQ(sheetNames(readBack(path(QStringLiteral("first.XLS")))), QStringList{QStringLiteral("단순 변위")});
    const QJsonArray second = readBack(path(QStringLiteral("second.xlsx")));
    EXPECT_EQ(sheetNames(second), (QStringList{QStringLiteral("단순 변위"), QStringLiteral("Sheet2")}));
    EXPECT_EQ(second[0].toObject()[QStringLiteral("dataRows")].toInt(), 2);
    // The second table is empty, so its sheet has no data rows and, having no columns, no header
    // cells.
    EXPECT_EQ(second[1].toObject()[QStringLiteral("dataRows")].toInt(), 0);
    EXPECT_EQ(second[1].toObject()[QStringLiteral("header")].toArray().size(), 0);

    // The same workbook once more as Excel 97-2003, and an empty workbook,
    // which saves one empty sheet.
    book.save(path(QStringLiteral("third.xls")));
    EXPECT_EQ(sheetNames(readBack(path(QStringLiteral("third.xls")))), (QStringList{QStringLiteral("단순 변위"), QStringLiteral("Sheet2")}));
    for (const char* name : {"empty.xls", "empty.xlsx"}) {
        // A default-constructed workbook has no sheets, yet its file holds one empty sheet named
        // Sheet1.
        Workbook().save(path(QString::fromLatin1(name)));
        EXPECT_EQ(sheetNames(readBack(path(QString::fromLatin1(name)))), QStringList{QStringLiteral("Sheet1")}) << name;
    }
}

// A table that counts the cells read from it (from any thread).
class VisitCounting final : public TableSource {
public:
    // Passes every call on to its own table and counts only isNull; the test expects one isNull
    // call per written cell.
    explicit VisitCounting(MemoryTable table) : t_(std::move(table)) {}
    int columnCount() const override { return t_.columnCount(); }
    int rowCount() const override { return t_.rowCount(); }
    QString label(int c) const override { return t_.label(c); }
    CellKind kind(int c) const override { return t_.kind(c); }
    QString numberFormat(int c) const override { return t_.numberFormat(c); }
    bool isNull(int r, int c) const override
    {
        ++visits;
        return t_.isNull(r, c);
    }
    double number(int r, int c) const override { return t_.number(r, c); }
    std::int64_t stamp(int r, int c) const override { return t_.stamp(r, c); }
    QString text(int r, int c) const override { return t_.text(r, c); }
    // Atomic so counts from writer threads are not lost, and mutable so the const isNull can add
    // to it.
    mutable std::atomic<long> visits{0};

private:
    MemoryTable t_;
};

// The displacement window's workbook: each export saves the earlier sheets as
// they were written, without reading their tables again, and the workbook
// holds them after the window's table is gone, in every format.
TEST_F(WorkbookFiles, AGrowingWorkbookWritesOnlyItsNewSheet)
{
    Workbook book;
    std::vector<std::unique_ptr<VisitCounting>> tables;
    for (int i = 0; i < 3; ++i) {
        MemoryTable t = sampleTable();
        // A third row is appended to sampleTable's two. The column indices 0 to 3 follow the order
        // in which sampleTable added its columns.
        t.appendStamp(0, stampOf("2024-03-07T06:30:00Z"));
        t.appendNumber(1, 10.5 + i);
        // 0.1 + 0.2 is not 0.3 in binary, so the value read back is only equal if the file keeps
        // all of its significant digits.
        t.appendNumber(2, 0.1 + 0.2);
        // "_x0041_" has the _xHHHH_ form that Office Open XML uses to escape characters in
        // strings. The text only comes back unchanged if the writer keeps it literal.
        t.appendText(3, QStringLiteral("_x0041_ 그대로"));
        tables.push_back(std::make_unique<VisitCounting>(std::move(t)));
        addTableAndSave(book, path(QStringLiteral("grow.xlsx")), QStringLiteral("변위"), *tables.back());
        // Three rows by four columns make twelve isNull calls. The earlier sources keep their
        // twelve even though each save writes the whole workbook, so their sheets come from what
        // the workbook holds.
        EXPECT_EQ(tables.back()->visits.load(), 3 * 4) << i;
        for (int earlier = 0; earlier < i; ++earlier)
            EXPECT_EQ(tables[std::size_t(earlier)]->visits.load(), 3 * 4) << "sheet " << earlier << " read again";
    }
    // What the workbook holds is about the file's size, not the tables'.
    EXPECT_LT(book.heldBytes(), std::size_t(QFileInfo(path(QStringLiteral("grow.xlsx"))).size()));
    // Destroying the sources shows that the later saves need nothing but the workbook.
    tables.clear();
    // Both this .xls and the second .xlsx are written from the sheets held since the .xlsx saves.
    book.save(path(QStringLiteral("grow.xls")));
    book.save(path(QStringLiteral("again.xlsx")));
    for (const char* name : {"grow.xlsx", "grow.xls", "again.xlsx"}) {
        SCOPED_TRACE(name);
        const QJsonArray sheets = readBack(path(QString::fromLatin1(name)));
        ASSERT_EQ(sheetNames(sheets), (QStringList{QStringLiteral("변위"), QStringLiteral("Sheet2"), QStringLiteral("Sheet3")}));
        for (int i = 0; i < 3; ++i) {
            const QJsonObject s = sheets[i].toObject();
            ASSERT_EQ(s[QStringLiteral("dataRows")].toInt(), 3);
            EXPECT_EQ(strings(s[QStringLiteral("header")].toArray()),
                      (QStringList{QStringLiteral("날짜"), QStringLiteral("경사계 A-B(X)"), QStringLiteral("하중"), QStringLiteral("비고")}));
            EXPECT_EQ(cell(s, 0, 0)[0].toString(), QStringLiteral("2024-03-05T13:45:30"));
            // Date cells carry the "yyyy-mm-dd hh:mm:ss" format in every file, including the .xls
            // made from held sheets.
            EXPECT_EQ(cell(s, 0, 0)[2].toString(), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
            EXPECT_DOUBLE_EQ(cell(s, 0, 1)[0].toDouble(), 1.23456);
            EXPECT_EQ(cell(s, 0, 1)[2].toString(), QStringLiteral("0.###"));
            EXPECT_EQ(cell(s, 0, 2)[2].toString(), QStringLiteral("0.000"));
            EXPECT_EQ(cell(s, 0, 3)[0].toString(), QStringLiteral("균열 <확인> & \"재측정\" {x}\\"));
            EXPECT_EQ(cell(s, 1, 1)[1].toString(), QString());
            EXPECT_EQ(cell(s, 2, 0)[0].toString(), QStringLiteral("2024-03-07T06:30:00"));
            EXPECT_EQ(cell(s, 2, 1)[0].toDouble(), 10.5 + i);
            EXPECT_EQ(cell(s, 2, 2)[0].toDouble(), 0.1 + 0.2);  // every bit of the double
            EXPECT_EQ(cell(s, 2, 3)[0].toString(), QStringLiteral("_x0041_ 그대로"));
        }
    }
}

// HTML and RTF keep each cell as the text it shows, and every sheet of the workbook goes into one
// file.
TEST_F(WorkbookFiles, HtmlAndRtfHoldEveryValueAsShown)
{
    const MemoryTable t = sampleTable();
    Workbook book;
    // The same table under the same name twice gives a second sheet named Sheet2.
    book.addTable(QStringLiteral("A지역 All"), t);
    book.addTable(QStringLiteral("A지역 All"), t);
    for (const char* name : {"data.html", "data.HTM", "data.rtf"}) {
        SCOPED_TRACE(name);
        book.save(path(QString::fromLatin1(name)));
        const QJsonArray sheets = readBack(path(QString::fromLatin1(name)));
        EXPECT_EQ(sheetNames(sheets), (QStringList{QStringLiteral("A지역 All"), QStringLiteral("Sheet2")}));
        for (const auto& value : sheets) {
            const QJsonObject s = value.toObject();
            EXPECT_EQ(strings(s[QStringLiteral("header")].toArray()),
                      (QStringList{QStringLiteral("날짜"), QStringLiteral("경사계 A-B(X)"), QStringLiteral("하중"), QStringLiteral("비고")}));
            ASSERT_EQ(s[QStringLiteral("dataRows")].toInt(), 2);
            const QStringList row0{cell(s, 0, 0)[0].toString(), cell(s, 0, 1)[0].toString(), cell(s, 0, 2)[0].toString(), cell(s, 0, 3)[0].toString()};
            // HTML and RTF hold texts as shown. The date has a space instead of the T, 1.23456
            // under "0.###" shows as "1.235", and -2 under "0.000" shows as "-2.000".
            EXPECT_EQ(row0, (QStringList{QStringLiteral("2024-03-05 13:45:30"), QStringLiteral("1.235"), QStringLiteral("-2.000"),
                                         QStringLiteral("균열 <확인> & \"재측정\" {x}\\")}));
            EXPECT_EQ(cell(s, 1, 1)[1].toString(), QString());
            EXPECT_EQ(cell(s, 1, 2)[0].toString(), QStringLiteral("1234.500"));
        }
    }
    // RTF is 7-bit: the Korean travels as Unicode escapes.
    QFile rtf(path(QStringLiteral("data.rtf")));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    const QByteArray raw = rtf.readAll();
    EXPECT_TRUE(std::all_of(raw.begin(), raw.end(), [](char c) { return (unsigned char)c < 0x80; }));
    EXPECT_TRUE(raw.contains("\\u-20320?"));  // 날 (U+B0A0)
}

// HTML and RTF cells write the same digits as the board and the grid; the
// Excel files keep the value itself and the column's format, which Excel
// applies in the same way (decimal rounding of the 15 digits it shows).
TEST_F(WorkbookFiles, EveryFormatShowsTheSameDigits)
{
    MemoryTable t;
    // Each case gets its own column, named after and formatted with its format, so row 0 holds
    // every value once.
    for (const auto& c : velmora::test::numberTextCases) {
        const int column = t.addColumn(QString::fromLatin1(c.format), CellKind::Number, QString::fromLatin1(c.format));
        t.appendNumber(column, c.value);
    }
    for (const char* name : {"digits.html", "digits.rtf", "digits.xls", "digits.xlsx"}) {
        SCOPED_TRACE(name);
        // ".xls" is found in both "digits.xls" and "digits.xlsx", so both Excel files take the
        // value-and-format check.
        const bool excel = QString::fromLatin1(name).contains(QStringLiteral(".xls"));
        saveTable(path(QString::fromLatin1(name)), QStringLiteral("자릿수"), t);
        const QJsonArray sheets = readBack(path(QString::fromLatin1(name)));
        ASSERT_EQ(sheets.size(), 1);
        const QJsonObject s = sheets[0].toObject();
        int column = 0;
        for (const auto& c : velmora::test::numberTextCases) {
            const QJsonArray shown = cell(s, 0, column++);
            if (excel) {
                EXPECT_EQ(shown[0].toDouble(), c.value) << c.value;
                EXPECT_EQ(shown[2].toString(), QString::fromLatin1(c.format)) << c.value;
            } else {
                EXPECT_EQ(shown[0].toString(), QString::fromLatin1(c.text)) << c.value << " at " << c.format;
            }
        }
    }
}

// ---- failed saves ----

// A source that fails part-way, as a read error or a full disk would.
class FailingTable final : public TableSource {
public:
    // Counts reads of the last row only and throws on the read whose count reaches failingVisit.
    // Every other row reads as its own number.
    explicit FailingTable(int failingVisit) : failingVisit_(failingVisit) {}
    int columnCount() const override { return 1; }
    int rowCount() const override { return 1000; }
    QString label(int) const override { return QStringLiteral("값"); }
    CellKind kind(int) const override { return CellKind::Number; }
    QString numberFormat(int) const override { return {}; }
    bool isNull(int, int) const override { return false; }
    double number(int row, int) const override
    {
        // The last row fails on the given visit: the width pass (where there
        // is one) gets through, the writing does not.
        if (row == 999 && ++visits_ == failingVisit_)
            throw velmora::Error("read failed");
        return row;
    }
    std::int64_t stamp(int, int) const override { return 0; }
    QString text(int, int) const override { return {}; }

private:
    int failingVisit_;
    mutable int visits_ = 0;
};

// A read that fails makes saveTable throw, and the file already at the target stays byte for byte.
TEST_F(WorkbookFiles, AFailedSaveLeavesTheEarlierFileAndNoPartialFile)
{
    // .xls and .rtf read the last row once in a width pass before writing, so their save fails on
    // the second read. .xlsx and .html fail on the first.
    const std::vector<std::pair<const char*, int>> cases{{"keep.xlsx", 1}, {"keep.xls", 2}, {"keep.html", 1}, {"keep.rtf", 2}};
    for (const auto& [name, visit] : cases) {
        SCOPED_TRACE(name);
        const QString file = path(QString::fromLatin1(name));
        {
            // A previous file is written at the target, and the failed save must not touch it.
            QFile earlier(file);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        const FailingTable failing(visit);
        EXPECT_THROW(saveTable(file, QStringLiteral("S"), failing), velmora::Error);
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
        // Only the earlier file is left in the folder: no temporary or partial file remains.
        EXPECT_EQ(leftovers().size(), 1) << leftovers().join(QLatin1Char(' ')).toStdString();
        // Removing it lets the next case start from an empty folder.
        kept.remove();
    }
}

TEST_F(WorkbookFiles, AnUnwritablePlaceReportsTheSystemsMessage)
{
    const MemoryTable t = sampleTable();
    // A folder that does not exist, and a target that is a folder.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.xls")));
    // A missing parent folder fails for both Excel formats, and a target that is itself a folder
    // fails as well, each with the system's own words.
    const std::vector<std::pair<QString, QString>> cases{
        {path(QStringLiteral("missing/data.xlsx")), QStringLiteral("No such file or directory")},
        {path(QStringLiteral("missing/data.xls")), QStringLiteral("No such file or directory")},
        {path(QStringLiteral("taken.xls")), QStringLiteral("Is a directory")}};
    for (const auto& [file, message] : cases) {
        try {
            saveTable(file, QStringLiteral("S"), t);
            ADD_FAILURE() << file.toStdString() << " saved";
        } catch (const velmora::Error& e) {
            // The error carries the system's text for the failure and, below, the target path in
            // native separators.
            EXPECT_TRUE(e.message().contains(message)) << e.what();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(file))) << e.what();
        }
    }
    // "taken.xls" is a folder, which QDir::Files leaves out, so the list must be empty.
    EXPECT_EQ(leftovers(), QStringList{}) << "no temporary file stays behind";
    if (::geteuid() != 0) {
        // Root writes anywhere, so a read-only folder only shows for others.
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The owner may read and enter the folder but not write, so no file, temporary or final,
        // can be made in it.
        EXPECT_THROW(saveTable(path(QStringLiteral("ro.xlsx")), QStringLiteral("S"), t), velmora::Error);
        // Write permission comes back so that QTemporaryDir can delete the folder's contents at
        // the end.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// What a save leaves of the file the user named: its permissions, its being a
// link, its name's length.
TEST_F(WorkbookFiles, AProtectedTargetStaysProtectedAndALinkStaysALink)
{
    // A save goes through to the file the user named without changing its mode or turning a link
    // into a plain file.
    const MemoryTable t = sampleTable();
    auto writeEarlier = [](const QString& file, QFileDevice::Permissions permissions) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
        f.close();
        ASSERT_TRUE(QFile::setPermissions(file, permissions));
    };
    auto contents = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // 0444 and 0640 in octal: readOnly for everyone, and ownerWrites with read and write for the
    // owner and read for the group.
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto ownerWrites = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;

    // A read-only workbook is refused with the system's message and left as it was.
    for (const char* name : {"locked.xls", "locked.xlsx"}) {
        const QString locked = path(QString::fromLatin1(name));
        writeEarlier(locked, readOnly);
        try {
            saveTable(locked, QStringLiteral("S"), t);
            ADD_FAILURE() << name << " was replaced";
        } catch (const velmora::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Permission denied"))) << e.what();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(locked))) << e.what();
        }
        EXPECT_EQ(contents(locked), QByteArray("earlier"));
        // The refused save leaves the mode as it was, still 0444.
        EXPECT_EQ(fileMode(locked), 0444);
        QFile::setPermissions(locked, ownerWrites);
        QFile::remove(locked);
    }

    // A link, absolute or relative, is saved through: the workbook it names
    // gets the contents and keeps its mode, the link stays a link.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString real = elsewhere.filePath(QStringLiteral("real.xlsx"));
    writeEarlier(real, ownerWrites);
    ASSERT_TRUE(QFile::link(real, path(QStringLiteral("absolute.xlsx"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString sibling = path(QStringLiteral("sub/sibling.xls"));
    writeEarlier(sibling, ownerWrites);
    // The relative link holds "sibling.xls", which resolves against the link's own folder "sub",
    // so the save must follow it there.
    ASSERT_EQ(::symlink("sibling.xls", QFile::encodeName(path(QStringLiteral("sub/relative.xls"))).constData()), 0);
    const std::pair<QString, QString> links[] = {{path(QStringLiteral("absolute.xlsx")), real},
                                                 {path(QStringLiteral("sub/relative.xls")), sibling}};
    for (const auto& [link, target] : links) {
        SCOPED_TRACE(link.toStdString());
        saveTable(link, QStringLiteral("링크"), t);
        // The link is not replaced by a plain file holding the workbook.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(sheetNames(readBack(target)), QStringList{QStringLiteral("링크")});
        // The target keeps the 0640 it had before the save.
        EXPECT_EQ(fileMode(target), 0640);
    }
    // A link to a file not made yet makes it.
    const QString later = elsewhere.filePath(QStringLiteral("later.xls"));
    // The link points to a file that does not exist yet.
    ASSERT_TRUE(QFile::link(later, path(QStringLiteral("dangling.xls"))));
    saveTable(path(QStringLiteral("dangling.xls")), QStringLiteral("S"), t);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("dangling.xls"))).isSymLink());
    EXPECT_EQ(sheetNames(readBack(later)), QStringList{QStringLiteral("S")});
    // The folder holds only real.xlsx and later.xls, with no temporary file beside them.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "nothing left beside them";
}

TEST_F(WorkbookFiles, EveryNameTheFileSystemTakesSaves)
{
    const MemoryTable t = sampleTable();
    // Lengths in bytes; the longest names leave no room for anything added.
    const QString hangul = QString(QStringLiteral("가")).repeated(83);  // 249 bytes in UTF-8
    // 244 + ".xlsx" is 249 bytes, 251 + ".xls" is 255, the usual name limit, and the Hangul names
    // are 249 + 4 = 253.
    for (const QString& name : {QString(244, QLatin1Char('a')) + QStringLiteral(".xlsx"),
                                QString(251, QLatin1Char('b')) + QStringLiteral(".xls"),
                                hangul + QStringLiteral(".htm"), hangul + QStringLiteral(".rtf")}) {
        SCOPED_TRACE(name.toUtf8().size());
        ASSERT_LE(name.toUtf8().size(), 255);
        saveTable(path(name), QStringLiteral("S"), t);
        EXPECT_TRUE(QFileInfo::exists(path(name)));
    }
    // The four saved files are all that is in the folder.
    EXPECT_EQ(leftovers().size(), 4);
    // One byte more is the file system's refusal, in its words.
    const QString tooLong = QString(252, QLatin1Char('c')) + QStringLiteral(".xls");
    try {
        saveTable(path(tooLong), QStringLiteral("S"), t);
        ADD_FAILURE() << "a 256-byte name saved";
    } catch (const velmora::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("File name too long"))) << e.what();
    }
    // The refused save adds no file.
    EXPECT_EQ(leftovers().size(), 4);
}

// A source that notes whether the hourglass is up while it is read.
class CursorWatchingTable final : public TableSource {
public:
    int columnCount() const override { return 1; }
    int rowCount() const override { return 1; }
    QString label(int) const override { return QStringLiteral("값"); }
    CellKind kind(int) const override { return CellKind::Number; }
    QString numberFormat(int) const override { return {}; }
    bool isNull(int, int) const override { return false; }
    // Notes at read time whether the override cursor on top of the stack is the wait cursor, so
    // the last read shows the cursor's state during the save.
    double number(int, int) const override
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        hourglass = c && c->shape() == Qt::WaitCursor;
        return 1.0;
    }
    std::int64_t stamp(int, int) const override { return 0; }
    QString text(int, int) const override { return {}; }
    mutable bool hourglass = false;
};

// The wait cursor is up while cells are read and gone after the save, whether it succeeds or
// throws.
TEST_F(WorkbookFiles, TheHourglassShowsWhileSavingAndGoesAfterwards)
{
    const CursorWatchingTable t;
    saveTable(path(QStringLiteral("c.xls")), QStringLiteral("S"), t);
    EXPECT_TRUE(t.hourglass);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_THROW(saveTable(path(QStringLiteral("missing/c.xls")), QStringLiteral("S"), t), velmora::Error);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A full disk, as the file-size limit of the process shows it: the write
// fails with the system's message, the earlier file stays, nothing is left.
TEST_F(WorkbookFiles, AFullDiskFailsTheSaveCleanly)
{
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write over the limit fail with "File too large" instead of ending
    // the process. The old handler is kept to be put back at the end.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // 100000 rows make far more than the 16 KiB the limit allows, in every format.
    const CountingTable big(100000);
    for (const char* name : {"full.xlsx", "full.xls", "full.html", "full.rtf"}) {
        SCOPED_TRACE(name);
        const QString file = path(QString::fromLatin1(name));
        {
            QFile earlier(file);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        struct rlimit small = saved;
        // Only the save runs under the 16 KiB limit. The saved limit is put back right after it,
        // before the checks read the file.
        small.rlim_cur = 16 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString message;
        try {
            saveTable(file, QStringLiteral("S"), big);
        } catch (const velmora::Error& e) {
            message = e.message();
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_TRUE(message.contains(QStringLiteral("File too large"))) << message.toStdString();
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
        // Only the earlier file's own name is left, so the partial output was removed.
        EXPECT_EQ(leftovers(), QStringList{QString::fromLatin1(name)});
        kept.remove();
    }
    std::signal(SIGXFSZ, previousHandler);
}

// Many and long texts: the shared string table of an .xls file runs over
// several records and cuts texts between them, Korean and Latin alike.
TEST_F(WorkbookFiles, ManyAndLongTextsSurviveEveryFormat)
{
    MemoryTable t;
    const int note = t.addColumn(QStringLiteral("비고"), CellKind::Text);
    const int repeat = t.addColumn(QStringLiteral("구분"), CellKind::Text);
    QStringList expected;
    // 40000 characters is more than the 32767 an Excel cell holds.
    expected << QString(20000, QChar(0xAC00)) << QString(9000, QLatin1Char('a')) + QString(9000, QChar(0xB098))
             << QString(40000, QLatin1Char('z'));  // beyond what a cell holds
    // Adds 3000 short texts with 0 to 49 extra characters, Hangul on odd i and Latin on even i.
    // Together they make the .xls string table need several records.
    for (int i = 0; i < 3000; ++i)
        expected << QStringLiteral("측정값 %1 ").arg(i) + QString(i % 50, i % 2 ? QChar(0xD55C) : QLatin1Char('x'));
    for (const QString& text : expected) {
        t.appendText(note, text);
        t.appendText(repeat, QStringLiteral("같음"));  // one string used 3003 times
    }
    // Excel files keep the first 32767 characters, while HTML and RTF keep all 40000, as the
    // expected text in the loop chooses.
    expected[2].truncate(32767);
    for (const char* name : {"texts.xls", "texts.xlsx", "texts.html", "texts.rtf"}) {
        SCOPED_TRACE(name);
        saveTable(path(QString::fromLatin1(name)), QStringLiteral("S"), t);
        const QJsonArray sheets = readBack(path(QString::fromLatin1(name)));
        ASSERT_EQ(sheets.size(), 1);
        const QJsonObject s = sheets[0].toObject();
        ASSERT_EQ(s[QStringLiteral("dataRows")].toInt(), int(expected.size()));
        const bool excel = QString::fromLatin1(name).contains(QLatin1String(".xls"));
        // Counting mismatches instead of one expectation per row keeps a failure to one line for
        // 3003 rows.
        int wrong = 0;
        for (int r = 0; r < int(expected.size()); ++r) {
            const QString want = excel || r != 2 ? expected[r] : QString(40000, QLatin1Char('z'));
            if (cell(s, r, 0)[0].toString() != want || cell(s, r, 1)[0].toString() != QStringLiteral("같음"))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A table whose cells fill in between the planning pass and the writing.
class ChangingTable final : public TableSource {
public:
    int columnCount() const override { return 1; }
    int rowCount() const override { return 10; }
    QString label(int) const override { return QStringLiteral("값"); }
    CellKind kind(int) const override { return CellKind::Number; }
    QString numberFormat(int) const override { return {}; }
    // Empty through the width and planning passes (ten cells each), then full.
    bool isNull(int, int) const override { return ++visits_ <= 20; }
    double number(int row, int) const override { return row; }
    std::int64_t stamp(int, int) const override { return 0; }
    QString text(int, int) const override { return {}; }

private:
    mutable int visits_ = 0;
};

// The planning pass sees ten nulls and the writing sees ten numbers. The .xls save must throw an
// error naming the change rather than save, and no file may remain.
TEST_F(WorkbookFiles, AnXlsSheetThatChangesWhileSavedFailsInsteadOfPointingAstray)
{
    const ChangingTable t;
    try {
        saveTable(path(QStringLiteral("c.xls")), QStringLiteral("S"), t);
        ADD_FAILURE() << "saved";
    } catch (const velmora::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("changed"))) << e.what();
    }
    EXPECT_EQ(leftovers(), QStringList{});
}
