// Office Open XML written by ourselves: each worksheet's XML is built straight
// from the table in row chunks, every chunk deflated on its own core and
// ended with a sync flush, so that the chunks joined in order are the one
// deflate stream of the sheet's zip entry (their CRCs combined). The few small
// parts of the package are stored as they are.
//
// Every write to the file is checked and the file is synced before it
// replaces the target, so a failed write (a full disk, the file-size limit)
// fails the save; nothing passes through temporary files but the one that
// becomes the target.

#include "platform/workbook/Writers.h"

#include "platform/core/Stamp.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include <sched.h>

namespace velmora::workbook::detail {

namespace {

// Deflate level of the worksheet parts: the fastest, a little larger than
// the usual level 6.
constexpr int deflateLevel = 1;

// ---- XML texts ----

void appendEscaped(std::string& out, const QString& text)
{
    // The text is escaped byte by byte in its UTF-8 form. Every byte of a multi-byte character is
    // 0x80 or above, so it falls to the default branch and is copied unchanged.
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        const auto u = static_cast<unsigned char>(ch);
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Tab, line feed and carriage return are allowed in XML and pass through. Any other
            // byte below 0x20 becomes _xHHHH_; byte 0x01, for example, gives _x0001_, which
            // unescaped turns back into the byte.
            if (u < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') {
                // XML has no control characters: Excel's escape for them.
                char code[16];
                std::snprintf(code, sizeof code, "_x%04X_", unsigned(u));
                out += code;
            } else {
                out += ch;
            }
        }
    }
}

// Bijective base 26 from a zero-based column. Column 0 gives A and 25 gives Z. Column 27 starts
// with c = 28: 27 % 26 = 1 gives B, then c = 27 / 26 = 1 gives A. The letters come out last first,
// so the while loop reverses them into AB.
void appendColumnName(std::string& out, int column)
{
    char letters[4];
    int n = 0;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters[n++] = char('A' + (c - 1) % 26);
    while (n > 0)
        out += letters[--n];
}

// Decimal digits with no sign. The 24 bytes exceed the 20 digits of the largest 64-bit value.
void appendInt(std::string& out, std::uint64_t value)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// The shortest text that reads back as the same double.
void appendDouble(std::string& out, double value)
{
    // to_chars with no format or precision gives the shortest text that round-trips. readXlsxPart
    // reads it back with from_chars, so a kept sheet returns the same doubles.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// Excel's stored width of a column `chars` characters wide
// (7-pixel digits, 5 pixels of padding).
double storedWidth(double chars)
{
    // The pixel count is rounded to a whole pixel before dividing back by 7. For 10 characters: 10
    // * 7 + 5 + 0.5 = 75.5, cut to 75 pixels, stored as 75 / 7, about 10.714.
    return double(int(chars * 7.0 + 5.0 + 0.5)) / 7.0;
}

// Style indexes of the cells: 0 Arial, 1 bold Arial (the header), 2 the date
// format, then one per number format in the order the sheets first use them
// (so indexes stay put while a workbook grows).
struct Styles {
    // Distinct non-empty formats in first-use order. Position i is cell style 3 + i here and
    // numFmtId 165 + i in stylesPart.
    std::vector<QString> numberFormats;
    // An empty format means the plain style 0. A known format returns its existing index, and a
    // new one is appended. So the first two distinct formats get 3 and 4, and a repeat of the
    // first gets 3 again.
    int indexOf(const QString& format)
    {
        if (format.isEmpty())
            return 0;
        const auto it = std::find(numberFormats.begin(), numberFormats.end(), format);
        if (it != numberFormats.end())
            return 3 + int(it - numberFormats.begin());
        numberFormats.push_back(format);
        return 3 + int(numberFormats.size()) - 1;
    }
};

// ---- one worksheet part ----

struct Chunk {
    // Half-open range of table row indexes: rows from begin up to, but not including, end. The
    // head and tail chunks leave both at 0.
    int begin = 0;  // table rows
    int end = 0;
    bool head = false;  // the part's opening (columns, header row) instead of rows
    bool last = false;  // ends the deflate stream
    // This chunk's piece of the sheet's raw deflate stream. It ends on a byte boundary after a
    // sync flush, or with the final block when last is set. It is freed once the sheet's entry is
    // written.
    std::string deflated;
    // CRC-32 and byte count of the chunk's uncompressed text. writeXlsx chains them in chunk order
    // into the entry's CRC and size.
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    // Only row chunks fill this. The width pass in writeXlsx reads the chunks between the head and
    // the tail.
    std::vector<int> widest;  // row chunks: the widest cell text of each column
};

// Everything a worker needs to build one sheet's chunks. The size of kinds is the column count
// that writeRows and writeHead loop over.
struct SheetPlan {
    const Sheet* sheet = nullptr;
    // One cell style index per column: 2 for date-times, 0 for text, otherwise the index Styles
    // gives the column's number format.
    std::vector<int> styles;  // per column
    std::vector<CellKind> kinds;
    std::vector<NumberStyle> numberStyles;
    bool first = false;  // the selected tab
    std::vector<Chunk> chunks;
    // Starts at the count of row and tail chunks. Workers decrement it under the mutex, and the
    // writer waits for zero before building the head.
    std::atomic<int> left{0};  // chunks not yet done
};

// Appends one row element per table row of the chunk. For each column it records the largest width
// of any number or text it wrote. Date-time widths are not measured here; writeXlsx gives date
// columns at least 19 instead.
void writeRows(const SheetPlan& plan, Chunk& chunk, std::string& out)
{
    const TableSource& t = *plan.sheet->table;
    const int columns = int(plan.kinds.size());
    chunk.widest.assign(std::size_t(columns), 0);
    for (int r = chunk.begin; r < chunk.end; ++r) {
        // Table row firstRow becomes sheet row 2, because row 1 holds the header. With firstRow
        // 100, table row 105 is sheet row 7.
        const std::uint64_t rowNumber = std::uint64_t(r - plan.sheet->firstRow) + 2;
        out += "<row r=\"";
        appendInt(out, rowNumber);
        out += "\">";
        int next = 0;  // the column a cell without a reference stands in
        for (int c = 0; c < columns; ++c) {
            // Null cells write nothing. The next cell written then carries an explicit reference,
            // because the run of columns is broken.
            if (t.isNull(r, c))
                continue;
            const CellKind kind = plan.kinds[std::size_t(c)];
            double value = 0;
            if (kind == CellKind::Number) {
                value = t.number(r, c);
                if (!std::isfinite(value))  // a workbook has no NaN or infinity: left empty
                    continue;
                chunk.widest[std::size_t(c)] = std::max(chunk.widest[std::size_t(c)],
                                                        numberWidth(value, plan.numberStyles[std::size_t(c)]));
            } else if (kind == CellKind::DateTime) {
                // Date-times are written as day serial numbers and shown as dates through style
                // 2's date format.
                value = daySerialFromStamp(t.stamp(r, c));
            }
            out += "<c";
            // A reference is written only when one or more cells before it were skipped. Readers
            // take a cell with no reference to be in the column after the previous one. Cells in
            // columns 0, 1 and 3 give a reference only on the third, D with the row number.
            if (c != next) {
                out += " r=\"";
                appendColumnName(out, c);
                appendInt(out, rowNumber);
                out += '"';
            }
            next = c + 1;
            const int style = plan.styles[std::size_t(c)];
            // Style 0 is the default, so no attribute is written for it.
            if (style != 0) {
                out += " s=\"";
                appendInt(out, std::uint64_t(style));
                out += '"';
            }
            if (kind == CellKind::Text) {
                // Text is cut to 32767 UTF-16 units, the most a cell holds, before it is measured
                // and written.
                const QString text = t.text(r, c).left(32767);
                chunk.widest[std::size_t(c)] = std::max(chunk.widest[std::size_t(c)], textWidth(text));
                // Inline strings need no shared-strings part, so each chunk's XML depends on no
                // other chunk. xml:space="preserve" keeps leading and trailing spaces.
                out += " t=\"inlineStr\"><is><t xml:space=\"preserve\">";
                appendEscaped(out, text);
                out += "</t></is></c>";
            } else {
                // Numbers and date serials share the v form. readXlsxPart tells them apart only by
                // the column kind.
                out += "><v>";
                appendDouble(out, value);
                out += "</v></c>";
            }
        }
        out += "</row>";
    }
}

// Builds the part's opening up to and including the header row, and leaves sheetData open for the
// row chunks; sheetTail closes it. It needs the final column widths, so it runs only after every
// row chunk of the sheet is done.
void writeHead(const SheetPlan& plan, const std::vector<double>& widths, std::string& out)
{
    const TableSource& t = *plan.sheet->table;
    const int columns = int(plan.kinds.size());
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    // The used range runs from A1 to the last column on row rowCount + 1, since the header takes
    // row 1. With 3 columns and 10 rows it is A1:C11; with no columns it is just A1.
    out += "<dimension ref=\"A1";
    if (columns > 0) {
        out += ':';
        appendColumnName(out, columns - 1);
        appendInt(out, std::uint64_t(plan.sheet->rowCount) + 1);
    }
    out += "\"/><sheetViews><sheetView";
    // Only the first sheet of the workbook is marked as the selected tab.
    if (plan.first)
        out += " tabSelected=\"1\"";
    out += " workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"12.75\"/>";
    if (columns > 0) {
        out += "<cols>";
        for (int c = 0; c < columns; ++c) {
            out += "<col min=\"";
            appendInt(out, std::uint64_t(c) + 1);
            out += "\" max=\"";
            appendInt(out, std::uint64_t(c) + 1);
            out += "\" width=\"";
            // Widths arrive in characters and are written in the stored form storedWidth computes.
            appendDouble(out, storedWidth(widths[std::size_t(c)]));
            out += "\" customWidth=\"1\"/>";
        }
        out += "</cols>";
    }
    out += "<sheetData>";
    if (columns > 0) {
        out += "<row r=\"1\">";
        for (int c = 0; c < columns; ++c) {
            // Header cells use style 1, the bold font.
            out += "<c s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
            appendEscaped(out, t.label(c));
            out += "</t></is></c>";
        }
        out += "</row>";
    }
}

// Closes sheetData and the worksheet. This is the uncompressed text of each sheet's last chunk,
// the only chunk deflated with Z_FINISH.
const char* const sheetTail = "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                              "header=\"0.3\" footer=\"0.3\"/></worksheet>";

// Deflates `text` as one piece of a longer raw deflate stream: a sync flush
// ends it on a byte boundary, or the stream's end when it is the last.
void deflatePiece(z_stream& z, const std::string& text, bool last, Chunk& chunk)
{
    // Resetting keeps the allocated state but starts a fresh raw stream with no history. The
    // pieces still join into one valid stream, because only the last one sets the final-block bit.
    deflateReset(&z);
    // deflateBound covers this input in a single call. The 16 extra bytes leave room for the empty
    // stored block a sync flush adds.
    chunk.deflated.resize(deflateBound(&z, uLong(text.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(chunk.deflated.data());
    z.avail_out = uInt(chunk.deflated.size());
    // One call with all the input and enough output. A sync flush must return Z_OK and a finish
    // Z_STREAM_END. Any other status, or input left over, is thrown as bad_alloc, which becomes
    // the save's failure.
    const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (status != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0)
        throw std::bad_alloc();
    // The buffer is trimmed to the bytes actually produced, so the chunks can be written back to
    // back.
    chunk.deflated.resize(chunk.deflated.size() - z.avail_out);
    chunk.deflated.shrink_to_fit();
    // The CRC covers the uncompressed text alone, seeded with 0, so writeXlsx can chain the chunks
    // with crc32_combine.
    chunk.crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
    chunk.size = text.size();
}

// The cores this process may run on.
int coreCount()
{
    // The affinity mask counts only the cores this process may use, which can be fewer than the
    // machine has. If the call fails, hardware_concurrency is used instead; it may report 0, hence
    // the max with 1.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// ---- the zip container ----

class ZipOut {
public:
    // Packs the local time once, in the DOS time and date form that every local header and
    // directory record reuses. The hour sits from bit 11 up, the minute from bit 5, and halved
    // seconds in the low 5 bits. The date holds tm_year minus 80, never negative, from bit 9, then
    // the month from 1 and the day.
    ZipOut(TempFile& out) : out_(out)
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        time_ = std::uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
        date_ = std::uint16_t(std::max(0, local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    }

    // An entry whose data is already deflated (method 8) or stored (0).
    void add(const std::string& name, int method, std::uint32_t crc, std::uint64_t size,
             const std::vector<const std::string*>& pieces, const QString& fileName)
    {
        // The pieces are written one after another as the entry's data. Without Zip64 records, the
        // packed size, the plain size and the header offset must each fit the 32-bit fields; any
        // of them above 0xFFFFFFFE goes to failSave.
        std::uint64_t packed = 0;
        for (const std::string* p : pieces)
            packed += p->size();
        if (packed > 0xFFFFFFFEu || size > 0xFFFFFFFEu || offset_ > 0xFFFFFFFEu)
            failSave(fileName, QStringLiteral("the workbook is too large (4 GB)"));
        // The offset is taken before the header is written, so it points at the local header the
        // directory record refers to.
        Entry e{name, method, crc, std::uint32_t(size), std::uint32_t(packed), std::uint32_t(offset_)};
        std::string header;
        // Local file header, little-endian: signature, version 2.0 needed, flags, method, time,
        // date, CRC and both sizes. All are known before the data, so no data descriptor follows.
        put32(header, 0x04034b50);
        put16(header, 20);
        put16(header, 0x0800);  // names in UTF-8
        put16(header, std::uint16_t(method));
        put16(header, time_);
        put16(header, date_);
        put32(header, crc);
        put32(header, e.packed);
        put32(header, e.size);
        put16(header, std::uint16_t(name.size()));
        put16(header, 0);
        header += name;
        write(header);
        // For a worksheet the pieces are the head, the row chunks and the tail. Together they form
        // the entry's one deflate stream.
        for (const std::string* p : pieces)
            write(*p);
        entries_.push_back(std::move(e));
    }

    // Method 0 stores the bytes as they are, so the packed and plain sizes are equal.
    void addStored(const std::string& name, const std::string& data, const QString& fileName)
    {
        const auto crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
        add(name, 0, crc, data.size(), {&data}, fileName);
    }

    // Writes the central directory at the current offset, one record per entry in the order they
    // were added, followed by the end record that points back at it.
    void finish(const QString& fileName)
    {
        const std::uint64_t start = offset_;
        std::string directory;
        for (const Entry& e : entries_) {
            // Central directory record: version made by and version needed both 20, then the local
            // header's flags, method, time, date, CRC and sizes. Extra field, comment, disk number
            // and attributes are all zero, followed by the local header's offset.
            put32(directory, 0x02014b50);
            put16(directory, 20);
            put16(directory, 20);
            put16(directory, 0x0800);
            put16(directory, std::uint16_t(e.method));
            put16(directory, time_);
            put16(directory, date_);
            put32(directory, e.crc);
            put32(directory, e.packed);
            put32(directory, e.size);
            put16(directory, std::uint16_t(e.name.size()));
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            put32(directory, 0);
            put32(directory, e.offset);
            directory += e.name;
        }
        // The directory must end below 4 GB, and the entry count must fit the 16-bit fields.
        if (start + directory.size() > 0xFFFFFFFEu || entries_.size() > 0xFFFE)
            failSave(fileName, QStringLiteral("the workbook is too large (4 GB)"));
        // The directory size is taken before the end record is appended to the same buffer.
        const auto directorySize = std::uint32_t(directory.size());
        // End of central directory: disk numbers 0, entry counts for this disk and in total, the
        // directory's size and start offset, and an empty comment.
        put32(directory, 0x06054b50);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, std::uint16_t(entries_.size()));
        put16(directory, std::uint16_t(entries_.size()));
        put32(directory, directorySize);
        put32(directory, std::uint32_t(start));
        put16(directory, 0);
        write(directory);
    }

private:
    struct Entry {
        std::string name;
        int method;
        std::uint32_t crc, size, packed, offset;
    };
    // Little-endian, low byte first, as every zip field is.
    static void put16(std::string& s, std::uint16_t v)
    {
        s += char(v & 0xFF);
        s += char(v >> 8);
    }
    static void put32(std::string& s, std::uint32_t v)
    {
        put16(s, std::uint16_t(v & 0xFFFF));
        put16(s, std::uint16_t(v >> 16));
    }
    // Every byte of the file passes here, so offset_ always equals the position where the next
    // header will start.
    void write(const std::string& data)
    {
        out_.write(data.data(), data.size());
        offset_ += data.size();
    }

    TempFile& out_;
    std::vector<Entry> entries_;
    std::uint64_t offset_ = 0;
    std::uint16_t time_ = 0, date_ = 0;
};

// numFmtId 164 is the date format and 165 + i the i-th collected number format, the first custom
// ids after the built-in ones. cellXfs lists style 0 plain, 1 bold header, 2 date, then 3 + i,
// matching Styles::indexOf. It must run after every sheet has registered its formats.
std::string stylesPart(const Styles& styles)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    s += "<numFmts count=\"";
    // One entry for the date format, plus one for each collected format.
    appendInt(s, styles.numberFormats.size() + 1);
    s += "\"><numFmt numFmtId=\"164\" formatCode=\"";
    s += excelDateFormat;
    s += "\"/>";
    for (std::size_t i = 0; i < styles.numberFormats.size(); ++i) {
        s += "<numFmt numFmtId=\"";
        appendInt(s, 165 + i);
        s += "\" formatCode=\"";
        // Format codes can hold quotes and ampersands, so they are escaped; excelDateFormat is
        // inserted as it is.
        appendEscaped(s, styles.numberFormats[i]);
        s += "\"/>";
    }
    s += "</numFmts>"
         "<fonts count=\"2\"><font><sz val=\"10\"/><name val=\"Arial\"/><family val=\"2\"/></font>"
         "<font><b/><sz val=\"10\"/><name val=\"Arial\"/><family val=\"2\"/></font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"";
    // The three fixed styles, plus one per collected number format.
    appendInt(s, styles.numberFormats.size() + 3);
    s += "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
         "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    for (std::size_t i = 0; i < styles.numberFormats.size(); ++i) {
        s += "<xf numFmtId=\"";
        appendInt(s, 165 + i);
        s += "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    }
    s += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "</styleSheet>";
    return s;
}

// Gives each part its content type by name: one override per sheet, numbered from 1, matching the
// names writeXlsx gives the sheet entries.
std::string contentTypesPart(std::size_t sheets)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/xl/workbook.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                    "<Override PartName=\"/xl/styles.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    for (std::size_t i = 1; i <= sheets; ++i) {
        s += "<Override PartName=\"/xl/worksheets/sheet";
        appendInt(s, i);
        s += ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    s += "</Types>";
    return s;
}

// Package relationships: only the workbook part, as the office document.
const char* const packageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

// Sheet i, counted from 0, gets sheetId i + 1 and relationship rId i + 1, which workbookRelsPart
// maps to worksheets/sheet(i + 1).xml.
std::string workbookPart(const std::vector<Sheet>& sheets)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                    "<bookViews><workbookView/></bookViews><sheets>";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        s += "<sheet name=\"";
        appendEscaped(s, sheets[i].name);
        s += "\" sheetId=\"";
        appendInt(s, i + 1);
        s += "\" r:id=\"rId";
        appendInt(s, i + 1);
        s += "\"/>";
    }
    s += "</sheets></workbook>";
    return s;
}

// rId1 to rIdN are the sheets and rIdN+1 is the styles part; with 2 sheets, styles get rId3.
std::string workbookRelsPart(std::size_t sheets)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t i = 1; i <= sheets; ++i) {
        s += "<Relationship Id=\"rId";
        appendInt(s, i);
        s += "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
             "Target=\"worksheets/sheet";
        appendInt(s, i);
        s += ".xml\"/>";
    }
    s += "<Relationship Id=\"rId";
    appendInt(s, sheets + 1);
    s += "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
         "Target=\"styles.xml\"/></Relationships>";
    return s;
}

} // namespace

// Plans each sheet that has no kept part, then starts workers that write and deflate the row and
// tail chunks. Meanwhile it writes the small parts. For each sheet in order it then waits for the
// chunks, builds the head, writes the entry and, when asked, keeps the deflated bytes. Styles come
// last, after every sheet has registered its formats.
void writeXlsx(const std::vector<Sheet>& sheets, TempFile& out, const QString& fileName, XlsxParts* parts,
               const std::vector<bool>* keep)
{
    // Shared by all sheets; the index a format gets depends on the order of the indexOf calls
    // below.
    Styles styles;
    // Plans of the sheets still to build (a kept part is written as it is).
    std::vector<std::unique_ptr<SheetPlan>> plans(sheets.size());
    const int cores = coreCount();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const Sheet& sheet = sheets[i];
        const TableSource* t = sheet.table.get();
        std::vector<int> columnStyles;
        if (t) {
            // Column styles are also computed for sheets that have a table and a kept part, so
            // their formats are registered in sheet order.
            for (int c = 0; c < t->columnCount(); ++c) {
                const CellKind kind = t->kind(c);
                columnStyles.push_back(kind == CellKind::DateTime ? 2
                                       : kind == CellKind::Text   ? 0
                                                                  : styles.indexOf(t->numberFormat(c)));
            }
        }
        // A kept part is reused as it is. Only its number formats are registered, so the styles
        // part lists the formats its cells refer to.
        if (parts && (*parts)[i]) {
            for (const XlsxPart::Column& c : (*parts)[i]->columns)
                if (c.kind == CellKind::Number)
                    styles.indexOf(c.format);
            continue;
        }
        auto plan = std::make_unique<SheetPlan>();
        plan->sheet = &sheet;
        plan->styles = std::move(columnStyles);
        // Only sheet 0 gets the selected tab.
        plan->first = i == 0;
        for (int c = 0; c < t->columnCount(); ++c) {
            plan->kinds.push_back(t->kind(c));
            // Parsed formats feed numberWidth in writeRows when the number cells are measured.
            plan->numberStyles.push_back(parseNumberFormat(t->numberFormat(c)));
        }
        // Enough chunks to keep every core busy, each big enough to deflate well.
        const int columns = std::max(1, t->columnCount());
        // Aims at four chunks per core, then bounds the chunk so its cell count stays between
        // about 4096 and 131072. With 8 cores, 1000000 rows and 10 columns, 1000000 / 32 + 1 =
        // 31251 is clamped to 409..13107, giving 13107 rows. The low bound never exceeds the high
        // one, as clamp requires.
        const int rowsPerChunk = std::clamp(sheet.rowCount / (cores * 4) + 1, std::max(1, 4096 / columns),
                                            std::max(1, (1 << 17) / columns));
        // Chunk 0 is the head. It is built by the writer, not by a worker.
        plan->chunks.push_back(Chunk{});
        plan->chunks.back().head = true;
        // The row chunks cover firstRow up to firstRow + rowCount. The last may be shorter, and
        // with no rows there are none, leaving only the head and the tail.
        for (int r = sheet.firstRow; r < sheet.firstRow + sheet.rowCount; r += rowsPerChunk) {
            Chunk c;
            c.begin = r;
            c.end = std::min(sheet.firstRow + sheet.rowCount, r + rowsPerChunk);
            plan->chunks.push_back(std::move(c));
        }
        plan->chunks.push_back(Chunk{});  // the tail
        plan->chunks.back().last = true;
        plan->left = int(plan->chunks.size()) - 1;  // the head waits for the rows' widths
        plans[i] = std::move(plan);
    }

    // The row chunks of every sheet in order, shared out to the cores; a
    // sheet's opening is built once its rows are done (it holds the widths).
    struct Task {
        // The plan outlives every task, because plans are destroyed only after Joiner has joined
        // the workers.
        SheetPlan* plan;
        // Index into the plan's chunks, starting at 1.
        std::size_t chunk;
    };
    std::vector<Task> tasks;
    for (auto& plan : plans) {
        if (!plan)
            continue;
        // Chunk 0, the head, is left out of the tasks.
        for (std::size_t c = 1; c < plan->chunks.size(); ++c)
            tasks.push_back(Task{plan.get(), c});
    }
    // Tasks are handed out by atomic increment, so each task goes to exactly one worker. Tasks are
    // in sheet order, so chunks are taken roughly in the order the writer needs them.
    std::atomic<std::size_t> nextTask{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;  // the first worker's, rethrown here
    std::mutex mutex;
    std::condition_variable done;
    std::size_t writing = 0;  // the sheet being written: workers stay within a sheet of it
    // The k-th entry is the index in sheets of the k-th planned sheet.
    std::vector<std::size_t> sheetOfPlan;
    for (std::size_t i = 0; i < plans.size(); ++i)
        if (plans[i])
            sheetOfPlan.push_back(i);
    // Rank of each plan among the planned sheets only. It is compared with writing, which counts
    // planned sheets already written; kept sheets count in neither.
    std::map<const SheetPlan*, std::size_t> planOrder;
    for (std::size_t k = 0; k < sheetOfPlan.size(); ++k)
        planOrder[plans[sheetOfPlan[k]].get()] = k;

    // Each worker owns one deflate state and one text buffer, reused for all its chunks.
    auto work = [&] {
        z_stream z{};
        std::string text;
        try {
            // Negative window bits give raw deflate with no zlib header or checksum, the form a
            // zip entry holds.
            if (deflateInit2(&z, deflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                throw std::bad_alloc();
            // The loop stops when the tasks run out or any thread has failed.
            for (std::size_t i = nextTask++; i < tasks.size() && !failed; i = nextTask++) {
                const Task task = tasks[i];
                {
                    // Memory stays bounded: no further ahead than the sheet after
                    // the one being written.
                    std::unique_lock lock(mutex);
                    // With writing at 0, workers may take chunks of the first two planned sheets.
                    // A chunk of the third waits until the first has been written.
                    done.wait(lock, [&] { return failed || planOrder.at(task.plan) <= writing + 1; });
                }
                // Each chunk is written by one worker only, so it is filled without the lock.
                // Decrementing left under the mutex makes the chunk visible to the writer when it
                // sees zero.
                Chunk& chunk = task.plan->chunks[task.chunk];
                text.clear();
                if (chunk.last)
                    text = sheetTail;
                else
                    writeRows(*task.plan, chunk, text);
                // A tail chunk ends the stream with Z_FINISH; a row chunk ends on a sync flush.
                deflatePiece(z, text, chunk.last, chunk);
                {
                    std::lock_guard lock(mutex);
                    --task.plan->left;
                }
                done.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
        done.notify_all();
        deflateEnd(&z);
    };

    std::vector<std::thread> workers;
    // No more threads than tasks, and at least one.
    const int threadCount = std::max(1, std::min<int>(cores, int(tasks.size())));
    // Its destructor sets failed, wakes every waiter and joins the threads. So no worker outlives
    // the locals it refers to, whether writeXlsx returns or throws.
    struct Joiner {
        std::vector<std::thread>& threads;
        std::atomic<bool>& failed;
        std::mutex& mutex;
        std::condition_variable& done;
        // Every chunk is done when the last sheet was written; on an early
        // way out (a failed write) the workers stop at their next chunk.
        ~Joiner()
        {
            {
                std::lock_guard lock(mutex);
                failed = true;
            }
            done.notify_all();
            for (auto& t : threads)
                if (t.joinable())
                    t.join();
        }
    };
    // Constructed before the first worker starts: whatever fails from here
    // on (starting a thread, a write) stops and joins those started.
    Joiner joiner{workers, failed, mutex, done};
    // With no planned sheets, no thread starts and the loop below reads only kept parts.
    if (!tasks.empty()) {
        for (int i = 0; i < threadCount; ++i)
            workers.emplace_back(work);
    }

    // The small parts are written first, while the workers already build rows. Their content does
    // not depend on the worksheets.
    ZipOut zip(out);
    zip.addStored("[Content_Types].xml", contentTypesPart(sheets.size()), fileName);
    zip.addStored("_rels/.rels", packageRels, fileName);
    zip.addStored("xl/workbook.xml", workbookPart(sheets), fileName);
    zip.addStored("xl/_rels/workbook.xml.rels", workbookRelsPart(sheets.size()), fileName);

    {
        // The writer's own deflate state, used for the sheet heads. ZEnd frees it on every way
        // out, including a throw.
        z_stream z{};
        if (deflateInit2(&z, deflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
        struct ZEnd {
            z_stream& z;
            ~ZEnd() { deflateEnd(&z); }
        } zEnd{z};
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            const std::string name = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
            // A kept sheet's plan slot is null. Its stored bytes, CRC and size are copied into the
            // entry unchanged.
            if (!plans[i]) {
                const XlsxPart& part = *(*parts)[i];
                zip.add(name, 8, part.crc, part.size, {&part.deflated}, fileName);
                continue;
            }
            SheetPlan& plan = *plans[i];
            {
                std::unique_lock lock(mutex);
                // Waits until every row and tail chunk of this sheet is done, or a failure is
                // flagged.
                done.wait(lock, [&] { return failed || plan.left == 0; });
            }
            // Rethrows the first worker's exception; bad_alloc covers the case where none was
            // recorded.
            if (failed) {
                std::lock_guard lock(mutex);
                if (failure)
                    std::rethrow_exception(failure);
                throw std::bad_alloc();
            }
            // The widths, from the header and every row chunk.
            const TableSource& t = *plan.sheet->table;
            std::vector<double> widths;
            for (int c = 0; c < int(plan.kinds.size()); ++c) {
                double chars = textWidth(t.label(c)) * 1.1;  // the header is bold: a tenth wider
                if (plan.kinds[std::size_t(c)] == CellKind::DateTime)
                    chars = std::max(chars, 19.0);
                for (std::size_t k = 1; k + 1 < plan.chunks.size(); ++k)
                    chars = std::max(chars, double(plan.chunks[k].widest[std::size_t(c)]));
                // Adds two characters of margin and clamps to 6..100. A widest text of 7.3
                // characters gives ceil 8 + 2 = 10, and a 200-character text gives 100.
                widths.push_back(std::clamp(std::ceil(chars) + 2.0, 6.0, 100.0));
            }
            std::string head;
            writeHead(plan, widths, head);
            // The head is deflated only now, when the widths are known. It is not last, so it ends
            // on a sync flush before the first row chunk.
            deflatePiece(z, head, false, plan.chunks.front());

            std::uint32_t crc = 0;
            std::uint64_t size = 0;
            std::vector<const std::string*> pieces;
            for (const Chunk& c : plan.chunks) {
                // Chains the chunk CRCs in order from the head, giving the CRC of the whole XML
                // without reading it again. Starting from 0, the first combine yields the head's
                // own CRC. The sizes add up to the uncompressed length.
                crc = std::uint32_t(crc32_combine(crc, c.crc, z_off_t(c.size)));
                size += c.size;
                pieces.push_back(&c.deflated);
            }
            zip.add(name, 8, crc, size, pieces, fileName);
            // Keeping copies the same bytes the entry holds into one buffer. It also stores each
            // column's label, kind and format, which readXlsxPart needs to rebuild the table.
            if (parts && keep && (*keep)[i]) {
                auto part = std::make_shared<XlsxPart>();
                part->crc = crc;
                part->size = size;
                std::size_t packed = 0;
                for (const Chunk& c : plan.chunks)
                    packed += c.deflated.size();
                part->deflated.reserve(packed);
                for (const Chunk& c : plan.chunks)
                    part->deflated += c.deflated;
                for (int c = 0; c < int(plan.kinds.size()); ++c)
                    part->columns.push_back({t.label(c), plan.kinds[std::size_t(c)], t.numberFormat(c)});
                (*parts)[i] = std::move(part);
            }
            // Swapping with an empty string releases the memory now, which clear would keep.
            for (Chunk& c : plan.chunks)
                std::string().swap(c.deflated);
            {
                std::lock_guard lock(mutex);
                // Raises the limit in the workers' wait, letting chunks of the sheet two places
                // further on go ahead.
                ++writing;
            }
            done.notify_all();
        }
    }
    // Written last: every kept and planned sheet has registered its number formats by now.
    zip.addStored("xl/styles.xml", stylesPart(styles), fileName);
    // The directory lists the entries in the order they were written.
    zip.finish(fileName);
}

// ---- reading a part back ----

namespace {

// Undoes appendEscaped.
QString unescaped(std::string_view text)
{
    // Works on the UTF-8 bytes and converts to QString once, at the end.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '&') {
            static constexpr std::pair<std::string_view, char> entities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
            bool known = false;
            for (const auto& [entity, plain] : entities) {
                if (text.substr(i, entity.size()) == entity) {
                    out += plain;
                    i += entity.size() - 1;
                    known = true;
                    break;
                }
            }
            // An ampersand that starts no known entity is kept as it is.
            if (!known)
                out += ch;
        } else if (ch == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            unsigned code = 0;
            const auto [end, error] = std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16);
            // Only the control characters are escaped so (other texts that
            // look alike stay as they are, as in most writers).
            if (error == std::errc() && end == text.data() + i + 6 && code < 0x20) {
                out += char(code);
                i += 6;
            } else {
                out += ch;
            }
        } else {
            out += ch;
        }
    }
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

// Finds the first open at or after at, then the first close after it, and returns the text in
// between, moving at past close. When either is missing it returns an empty view and leaves at
// unchanged.
std::string_view between(std::string_view text, std::size_t& at, std::string_view open, std::string_view close)
{
    const std::size_t begin = text.find(open, at);
    if (begin == std::string_view::npos)
        return {};
    const std::size_t end = text.find(close, begin + open.size());
    if (end == std::string_view::npos)
        return {};
    at = end + close.size();
    return text.substr(begin + open.size(), end - begin - open.size());
}

} // namespace

// Inflates a kept part back to XML and rebuilds a table from the cells, using the labels, kinds
// and formats kept with it. It relies on the exact layout writeHead and writeRows produce, not on
// a general XML parser.
std::shared_ptr<const TableSource> readXlsxPart(const XlsxPart& part, const QString& fileName)
{
    // part.size is the exact uncompressed length, so one Z_FINISH call must both end the stream
    // and fill the buffer exactly.
    std::string xml(part.size, '\0');
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.deflated.data()));
    z.avail_in = uInt(part.deflated.size());
    z.next_out = reinterpret_cast<Bytef*>(xml.data());
    z.avail_out = uInt(xml.size());
    const int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (status != Z_STREAM_END || z.avail_out != 0)
        failSave(fileName, QStringLiteral("a kept sheet could not be read back"));

    auto table = std::make_shared<MemoryTable>();
    const int columns = int(part.columns.size());
    for (const XlsxPart::Column& c : part.columns)
        table->addColumn(c.label, c.kind, c.format);
    const std::string_view text(xml);
    std::size_t at = text.find("<sheetData>");
    // Skips the header row; its labels are already given by part.columns.
    between(text, at, "<row r=\"1\">", "</row>");  // the header
    while ((at = text.find("<row ", at)) != std::string_view::npos) {
        // A row's attributes end at the first quote followed by a closing bracket, and its cells
        // run to the row's end tag. between moves at past the row, ready for the next search.
        const std::string_view row = between(text, at, "\">", "</row>");
        int next = 0;
        std::size_t p = 0;
        // Appends nulls for columns with no cell. writeRows leaves out both null cells and
        // non-finite numbers, so both come back as nulls.
        auto fillTo = [&](int column) {
            for (; next < column && next < columns; ++next)
                table->appendNull(next);
        };
        while ((p = row.find("<c", p)) != std::string_view::npos) {
            const std::size_t tagEnd = row.find('>', p);
            const std::string_view tag = row.substr(p, tagEnd - p);
            // A cell with no reference is in the column after the previous one, as in writeRows.
            int column = next;
            if (const std::size_t ref = tag.find(" r=\""); ref != std::string_view::npos) {
                column = 0;
                // Letters to a number, then zero-based: AB gives 1 * 26 + 2 = 28, minus one is 27.
                for (std::size_t k = ref + 4; k < tag.size() && tag[k] >= 'A' && tag[k] <= 'Z'; ++k)
                    column = column * 26 + (tag[k] - 'A' + 1);
                --column;
            }
            // Columns must increase within a row and stay in range; otherwise the part is not read
            // back.
            if (column < next || column >= columns)
                failSave(fileName, QStringLiteral("a kept sheet could not be read back"));
            fillTo(column);
            std::size_t q = tagEnd;
            // Only text cells carry the inlineStr type; every other cell holds a number in v.
            if (tag.find("t=\"inlineStr\"") != std::string_view::npos) {
                table->appendText(column, unescaped(between(row, q, "<t xml:space=\"preserve\">", "</t>")));
            } else {
                const std::string_view v = between(row, q, "<v>", "</v>");
                double value = 0;
                // from_chars reads the shortest text appendDouble wrote and gives back the same
                // double. A failed parse leaves the value at 0.
                std::from_chars(v.data(), v.data() + v.size(), value);
                // The column kind decides whether the serial is turned back into a stamp.
                if (part.columns[std::size_t(column)].kind == CellKind::DateTime)
                    table->appendStamp(column, stampFromDaySerial(value));
                else
                    table->appendNumber(column, value);
            }
            next = column + 1;
            // The cell search resumes after the value just read.
            p = q;
        }
        // Pads the row to the full column count, so every column gets exactly one value per row.
        fillTo(columns);
    }
    return table;
}

} // namespace velmora::workbook::detail
