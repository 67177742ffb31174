// Office Open XML through libxlsxwriter in constant-memory mode: rows go to
// a temporary file as they are written, so memory stays flat however long
// the table is.

#include "platform/workbook/Writers.h"

#include "platform/core/Stamp.h"

#include <xlsxwriter.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

namespace velmora::workbook::detail {

std::uint64_t countRowTags(const char* data, std::size_t size, std::string& carry)
{
    static constexpr char tag[] = "<row ";
    constexpr std::size_t tagLength = sizeof tag - 1;
    std::uint64_t count = 0;
    const std::string edge = carry + std::string(data, std::min(size, tagLength - 1));
    for (std::size_t pos = edge.find(tag); pos != std::string::npos && pos < carry.size(); pos = edge.find(tag, pos + 1))
        ++count;
    const char* end = data + size;
    for (const char* p = data; p < end;) {
        const void* hit = ::memmem(p, std::size_t(end - p), tag, tagLength);
        if (!hit)
            break;
        ++count;
        p = static_cast<const char*>(hit) + tagLength;
    }
    // The next piece's edge starts with the last bytes seen so far.
    if (size >= tagLength - 1)
        carry.assign(end - (tagLength - 1), end);
    else
        carry = edge.substr(edge.size() - std::min(edge.size(), tagLength - 1));
    return count;
}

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

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

unsigned le16(const unsigned char* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

// libxlsxwriter passes over failed writes to its temporary sheet files (a
// disk that fills up while the rows are written): the workbook then closes
// without an error but lacks rows. So the finished file is read back: every
// worksheet part must hold the number of rows written to it. Returns false
// when one does not (or the file cannot be read as written).
bool worksheetsComplete(const std::string& path, const std::vector<std::uint64_t>& rowsPerSheet)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};

    // The end of central directory record closes the file (no comment).
    unsigned char eocd[22];
    if (std::fseek(f, -22, SEEK_END) != 0 || std::fread(eocd, 1, 22, f) != 22 || le32(eocd) != 0x06054b50)
        return false;
    const unsigned entries = le16(eocd + 10);
    const std::uint32_t directorySize = le32(eocd + 12);
    std::vector<unsigned char> directory(directorySize);
    if (std::fseek(f, long(le32(eocd + 16)), SEEK_SET) != 0
        || std::fread(directory.data(), 1, directorySize, f) != directorySize)
        return false;

    std::vector<unsigned char> in(1 << 18), out(1 << 18);
    std::size_t at = 0;
    std::size_t checked = 0;
    for (unsigned e = 0; e < entries; ++e) {
        if (at + 46 > directory.size() || le32(&directory[at]) != 0x02014b50)
            return false;
        const unsigned char* d = &directory[at];
        const unsigned method = le16(d + 10);
        const std::uint32_t packed = le32(d + 20);
        const std::uint32_t size = le32(d + 24);
        const unsigned nameLength = le16(d + 28);
        const std::string name(reinterpret_cast<const char*>(d + 46), nameLength);
        const std::uint32_t local = le32(d + 42);
        at += 46 + nameLength + le16(d + 30) + le16(d + 32);

        unsigned sheet = 0;
        if (std::sscanf(name.c_str(), "xl/worksheets/sheet%u.xml", &sheet) != 1 || sheet == 0
            || sheet > rowsPerSheet.size())
            continue;
        unsigned char header[30];
        if (std::fseek(f, long(local), SEEK_SET) != 0 || std::fread(header, 1, 30, f) != 30
            || le32(header) != 0x04034b50 || method != 8)
            return false;
        if (std::fseek(f, long(le16(header + 26) + le16(header + 28)), SEEK_CUR) != 0)
            return false;

        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return false;
        std::uint64_t rows = 0;
        std::uint64_t inflated = 0;
        std::string carry;  // the tail of the previous piece, for a tag cut in two
        std::uint32_t left = packed;
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            if (z.avail_in == 0) {
                const std::size_t n = std::fread(in.data(), 1, std::min<std::size_t>(in.size(), left), f);
                if (n == 0)
                    break;
                left -= std::uint32_t(n);
                z.next_in = in.data();
                z.avail_in = unsigned(n);
            }
            z.next_out = out.data();
            z.avail_out = unsigned(out.size());
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END)
                break;
            const std::size_t produced = out.size() - z.avail_out;
            inflated += produced;
            rows += countRowTags(reinterpret_cast<const char*>(out.data()), produced, carry);
        }
        inflateEnd(&z);
        if (status != Z_STREAM_END || inflated != size || rows != rowsPerSheet[sheet - 1])
            return false;
        ++checked;
    }
    return checked == rowsPerSheet.size();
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
    options.use_zip64 = LXW_FALSE;  // plain zip: parts stay far below 4 GB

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

    std::vector<std::uint64_t> rowsPerSheet;  // rows that received a cell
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
        std::uint64_t written = columns > 0 ? 1 : 0;
        lxw_row_t row = 1;
        const int end = sheet.firstRow + sheet.rowCount;
        for (int r = sheet.firstRow; r < end; ++r, ++row) {
            bool any = false;
            for (int c = 0; c < columns; ++c) {
                if (t.isNull(r, c))
                    continue;
                const auto col = lxw_col_t(c);
                switch (kinds[std::size_t(c)]) {
                case CellKind::Number: {
                    const double v = t.number(r, c);
                    if (!std::isfinite(v))  // a workbook has no NaN or infinity: left empty
                        continue;
                    worksheet_write_number(ws, row, col, v, formats[std::size_t(c)]);
                    break;
                }
                case CellKind::DateTime:
                    worksheet_write_number(ws, row, col, daySerialFromStamp(t.stamp(r, c)), date);
                    break;
                case CellKind::Text:
                    worksheet_write_string(ws, row, col, t.text(r, c).left(32767).toUtf8().constData(), text);
                    break;
                }
                any = true;
            }
            written += any ? 1 : 0;
        }
        rowsPerSheet.push_back(written);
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
    if (!worksheetsComplete(out.path(), rowsPerSheet))
        failSave(fileName, QStringLiteral("the worksheet data could not be written completely "
                                          "(temporary files in the folder failed; is the disk full?)"));
}

} // namespace velmora::workbook::detail
