// The two text formats: an HTML page (UTF-8) and an RTF document, each with
// one table per sheet under the sheet's name, without borders or colours like
// the Excel sheets. Cells show the texts the
// workbook formats would: numbers in their column's format, dates as
// "yyyy-MM-dd HH:mm:ss".

#include "platform/workbook/Writers.h"

#include <cmath>

namespace velmora::workbook::detail {

namespace {

// The shown text of one cell; false for an empty cell.
struct CellTexts {
    // Each column's kind and number style are gathered once per sheet, so no cell needs its format
    // parsed again.
    explicit CellTexts(const TableSource& table) : t(table)
    {
        for (int c = 0; c < t.columnCount(); ++c) {
            kinds.push_back(t.kind(c));
            styles.push_back(parseNumberFormat(t.numberFormat(c)));
        }
    }
    bool text(int row, int column, std::string& out) const
    {
        if (t.isNull(row, column))
            return false;
        switch (kinds[std::size_t(column)]) {
        case CellKind::Number: {
            const double v = t.number(row, column);
            // Infinite and NaN numbers leave the cell empty, the same as a null.
            if (!std::isfinite(v))
                return false;
            out = formatNumber(v, styles[std::size_t(column)]);
            return true;
        }
        case CellKind::DateTime: out = formatStamp(t.stamp(row, column)); return true;
        case CellKind::Text: out = t.text(row, column).toStdString(); return true;
        }
        // Reached only for a kind outside the three cases, which is treated as empty.
        return false;
    }
    const TableSource& t;
    std::vector<CellKind> kinds;
    std::vector<NumberStyle> styles;
};

// Works on UTF-8 bytes: every escaped character is ASCII, so multibyte sequences pass through
// unchanged.
void htmlEscape(const std::string& in, std::string& out)
{
    for (const char ch : in) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // Line breaks inside a cell become HTML breaks.
        case '\n': out += "<br>"; break;
        default: out += ch;
        }
    }
}

// RTF takes 7-bit text: anything beyond ASCII as \uN? (UTF-16 units, signed).
void rtfEscape(const QString& in, std::string& out)
{
    for (const QChar qc : in) {
        const char16_t c = qc.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\line ";
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c < 0x20) {
            // other control characters are dropped
        } else if (c < 0x80) {
            out += char(c);
        } else {
            out += "\\u";
            out += std::to_string(int(std::int16_t(c)));
            out += '?';
        }
    }
}

} // namespace

void writeHtml(const std::vector<Sheet>& sheets, TempFile& out, const QString& fileName)
{
    FileSink sink(out.file(), fileName);
    std::string s;
    s += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    // The page title is the first sheet's name.
    htmlEscape(sheets.front().name.toStdString(), s);
    s += "</title>\n<style>\nbody, table { font-family: Arial, sans-serif; font-size: 10pt; }\n"
         "table { border-collapse: collapse; margin-bottom: 1.5em; }\n"
         "th, td { padding: 1px 6px; white-space: nowrap; }\n"
         "th { font-weight: bold; }\ntd.n { text-align: right; }\n</style>\n</head>\n<body>\n";
    sink.write(s);
    std::string cell;
    for (const Sheet& sheet : sheets) {
        const TableSource& t = *sheet.table;
        const CellTexts texts(t);
        s.clear();
        s += "<h2>";
        htmlEscape(sheet.name.toStdString(), s);
        s += "</h2>\n<table>\n<tr>";
        for (int c = 0; c < t.columnCount(); ++c) {
            s += "<th>";
            htmlEscape(t.label(c).toStdString(), s);
            s += "</th>";
        }
        s += "</tr>\n";
        const int end = sheet.firstRow + sheet.rowCount;
        for (int r = sheet.firstRow; r < end; ++r) {
            s += "<tr>";
            for (int c = 0; c < t.columnCount(); ++c) {
                // Non-text cells, meaning numbers and dates, get class "n", which the style sheet
                // aligns right.
                s += texts.kinds[std::size_t(c)] == CellKind::Text ? "<td>" : "<td class=\"n\">";
                if (texts.text(r, c, cell))
                    htmlEscape(cell, s);
                s += "</td>";
            }
            s += "</tr>\n";
            // Output goes to the sink in pieces of about 64 KiB, so a large sheet is never held
            // whole in memory.
            if (s.size() >= (1u << 16)) {
                sink.write(s);
                s.clear();
            }
        }
        s += "</table>\n";
        sink.write(s);
    }
    sink.write(std::string("</body>\n</html>\n"));
    sink.flush();
}

void writeRtf(const std::vector<Sheet>& sheets, TempFile& out, const QString& fileName)
{
    FileSink sink(out.file(), fileName);
    sink.write(std::string("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
                           "\\paperw16838\\paperh11906\\landscape\\margl720\\margr720\\margt720\\margb720\n"));
    std::string s;
    std::string cell;
    for (const Sheet& sheet : sheets) {
        const TableSource& t = *sheet.table;
        const CellTexts texts(t);
        const int columns = t.columnCount();
        // Cell right edges in twips: a character of 10 pt Arial is about 110.
        std::string rowDefinition = "\\trowd\\trgaph60\\trleft0";
        int edge = 0;
        // fitWidths gives widths in characters; each \cellx is a running right edge, so widths 9
        // and 6 give edges 990 and 1650.
        for (const double w : fitWidths(sheet)) {
            edge += int(w * 110);
            rowDefinition += "\\cellx" + std::to_string(edge);
        }
        rowDefinition += '\n';
        s.clear();
        // The sheet name becomes a bold 12-point paragraph above the table, since \fs counts
        // half-points.
        s += "\\pard\\plain\\f0\\fs24\\b ";
        rtfEscape(sheet.name, s);
        s += "\\b0\\par\n";
        if (columns > 0) {
            s += rowDefinition;
            // \trhdr marks the label row as a header row.
            s += "\\trhdr\\pard\\plain\\intbl\\f0\\fs20\\b ";
            for (int c = 0; c < columns; ++c) {
                rtfEscape(t.label(c), s);
                s += "\\cell ";
            }
            s += "\\b0\\row\n";
        }
        const int end = sheet.firstRow + sheet.rowCount;
        // With no columns, no table rows are written at all, only the sheet name.
        for (int r = sheet.firstRow; r < end && columns > 0; ++r) {
            s += rowDefinition;
            s += "\\pard\\plain\\intbl\\f0\\fs20 ";
            for (int c = 0; c < columns; ++c) {
                if (texts.text(r, c, cell)) {
                    // Only text cells are escaped; number and date texts are appended as they are.
                    if (texts.kinds[std::size_t(c)] == CellKind::Text)
                        rtfEscape(QString::fromStdString(cell), s);
                    else
                        s += cell;
                }
                s += "\\cell ";
            }
            s += "\\row\n";
            if (s.size() >= (1u << 16)) {
                sink.write(s);
                s.clear();
            }
        }
        // An empty paragraph ends the table and separates it from the next sheet.
        s += "\\pard\\plain\\par\n";
        sink.write(s);
    }
    sink.write(std::string("}\n"));
    sink.flush();
}

} // namespace velmora::workbook::detail
