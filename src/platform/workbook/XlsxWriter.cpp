// Office Open XML through libxlsxwriter in constant-memory mode: rows go to
// a temporary file as they are written, so memory stays flat however long
// the table is.

#include "platform/workbook/Writers.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <map>

namespace velmora::workbook::detail {

namespace {

struct BookGuard {
    lxw_workbook* book = nullptr;
    ~BookGuard()
    {
        // Only reached on an error path: free without writing the file.
        if (book)
            lxw_workbook_free(book);
    }
};

lxw_format* arialFormat(lxw_workbook* book)
{
    lxw_format* f = workbook_add_format(book);
    format_set_font_name(f, "Arial");
    format_set_font_size(f, 10);
    return f;
}

} // namespace

void writeXlsx(const std::vector<Sheet>& sheets, TempFile& out, const QString& fileName)
{
    // libxlsxwriter opens the path itself.
    out.closeFile();
    std::string tmpdir = out.folder();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    options.use_zip64 = LXW_TRUE;

    BookGuard guard;
    guard.book = workbook_new_opt(out.path().c_str(), &options);
    if (!guard.book)
        failSave(fileName, systemMessage(errno ? errno : ENOMEM));
    lxw_workbook* book = guard.book;

    lxw_format* header = arialFormat(book);
    format_set_bold(header);
    lxw_format* text = arialFormat(book);
    lxw_format* date = arialFormat(book);
    format_set_num_format(date, excelDateFormat);
    std::map<QString, lxw_format*> numberFormats;
    auto numberFormat = [&](const QString& code) {
        auto it = numberFormats.find(code);
        if (it == numberFormats.end()) {
            lxw_format* f = arialFormat(book);
            if (!code.isEmpty())
                format_set_num_format(f, code.toUtf8().constData());
            it = numberFormats.emplace(code, f).first;
        }
        return it->second;
    };

    for (const Sheet& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name.toUtf8().constData());
        if (!ws)
            failSave(fileName, QStringLiteral("invalid worksheet name \"%1\"").arg(sheet.name));
        const TableSource& t = *sheet.table;
        const int columns = t.columnCount();
        const std::vector<double> widths = fitWidths(sheet);
        std::vector<lxw_format*> formats(static_cast<std::size_t>(columns));
        std::vector<CellKind> kinds(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            kinds[std::size_t(c)] = t.kind(c);
            formats[std::size_t(c)] = kinds[std::size_t(c)] == CellKind::DateTime ? date
                                    : kinds[std::size_t(c)] == CellKind::Text   ? text
                                                                                : numberFormat(t.numberFormat(c));
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[std::size_t(c)], nullptr);
            worksheet_write_string(ws, 0, lxw_col_t(c), t.label(c).toUtf8().constData(), header);
        }
        lxw_row_t row = 1;
        const int end = sheet.firstRow + sheet.rowCount;
        for (int r = sheet.firstRow; r < end; ++r, ++row) {
            for (int c = 0; c < columns; ++c) {
                if (t.isNull(r, c))
                    continue;
                const auto col = lxw_col_t(c);
                switch (kinds[std::size_t(c)]) {
                case CellKind::Number: {
                    const double v = t.number(r, c);
                    if (std::isfinite(v))  // a workbook has no NaN or infinity: left empty
                        worksheet_write_number(ws, row, col, v, formats[std::size_t(c)]);
                    break;
                }
                case CellKind::DateTime:
                    worksheet_write_number(ws, row, col, excelSerial(t.stamp(r, c)), date);
                    break;
                case CellKind::Text:
                    worksheet_write_string(ws, row, col, t.text(r, c).left(32767).toUtf8().constData(), text);
                    break;
                }
            }
        }
    }

    errno = 0;
    const lxw_error result = workbook_close(book);
    guard.book = nullptr;
    if (result != LXW_NO_ERROR) {
        QString message = QString::fromUtf8(lxw_strerror(result));
        if (errno)
            message += QStringLiteral(" (%1)").arg(systemMessage(errno));
        failSave(fileName, message);
    }
}

} // namespace velmora::workbook::detail
