// Excel 97-2003 files: BIFF8 records in the "Workbook" stream of an OLE2
// compound file written with libgsf.
//
// The workbook globals come first and name, in their BOUNDSHEET records, the
// stream offset of each sheet. Every text goes into the shared string table
// of the globals. So one pass over the sheets collects the strings, the
// column widths and the exact byte size of each sheet before anything is
// written; a second pass streams the sheets' cell records.

#include "platform/workbook/Writers.h"

#include "platform/core/Stamp.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cmath>
#include <map>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmora::workbook::detail {

namespace {

// Record types.
enum : std::uint16_t {
    rtBof = 0x0809,
    rtEof = 0x000A,
    rtCodepage = 0x0042,
    rtWindow1 = 0x003D,
    rtDatemode = 0x0022,
    rtFont = 0x0031,
    rtFormat = 0x041E,
    rtXf = 0x00E0,
    rtStyle = 0x0293,
    rtBoundsheet = 0x0085,
    rtSst = 0x00FC,
    rtContinue = 0x003C,
    rtExtsst = 0x00FF,
    rtDefcolwidth = 0x0055,
    rtColinfo = 0x007D,
    rtDimensions = 0x0200,
    rtNumber = 0x0203,
    rtLabelsst = 0x00FD,
    rtWindow2 = 0x023E,
};

constexpr std::size_t maxRecordData = 8224;
constexpr int maxCellText = 32767;  // what a cell holds
// XF indices: 0-14 style XFs, 15 the default cell XF, then ours.
constexpr std::uint16_t xfHeader = 16, xfText = 17, xfDate = 18, xfFirstNumber = 19;
constexpr std::uint16_t firstCustomFormat = 164;

// Little-endian record building into a byte string.
struct Bytes {
    std::string data;
    void u8(unsigned v) { data.push_back(char(v & 0xFF)); }
    void u16(unsigned v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(std::uint32_t(bits));
        u32(std::uint32_t(bits >> 32));
    }
    void chars(const std::u16string& s, bool wide)
    {
        for (char16_t c : s) {
            if (wide)
                u16(c);
            else
                u8(c);
        }
    }
};

bool needsWide(const std::u16string& s)
{
    for (char16_t c : s) {
        if (c > 0xFF)
            return true;
    }
    return false;
}

std::u16string utf16(const QString& s, int limit)
{
    const QString cut = s.left(limit);
    return std::u16string(reinterpret_cast<const char16_t*>(cut.utf16()), std::size_t(cut.size()));
}

void record(Bytes& out, std::uint16_t type, const Bytes& body)
{
    out.u16(type);
    out.u16(unsigned(body.data.size()));
    out.data += body.data;
}

void bof(Bytes& out, unsigned kind)
{
    Bytes b;
    b.u16(0x0600);  // BIFF8
    b.u16(kind);    // 0x0005 globals, 0x0010 worksheet
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(0x06);
    record(out, rtBof, b);
}

void xf(Bytes& out, unsigned font, unsigned format, bool style, unsigned usedAttributes)
{
    Bytes b;
    b.u16(font);
    b.u16(format);
    b.u16(style ? 0xFFF5 : 0x0001);  // locked; a style XF has no parent, a cell XF Normal
    b.u8(0x20);                      // bottom aligned
    b.u8(0);
    b.u8(0);
    b.u8(usedAttributes << 2);
    b.u32(0);
    b.u32(0);
    b.u16(0x20C0);  // automatic pattern colours
    record(out, rtXf, b);
}

// The unique texts of the workbook, numbered in first-seen order.
struct StringTable {
    QHash<QString, std::uint32_t> index;
    std::vector<QString> texts;
    std::uint32_t references = 0;

    std::uint32_t add(const QString& text)
    {
        ++references;
        const QString cut = text.left(maxCellText);
        auto it = index.constFind(cut);
        if (it != index.constEnd())
            return it.value();
        const auto at = std::uint32_t(texts.size());
        index.insert(cut, at);
        texts.push_back(cut);
        return at;
    }
};

// The SST record and its CONTINUE records, and the EXTSST that indexes it.
// `base` is the stream offset at which the SST record starts.
void writeSst(Bytes& out, const StringTable& table, std::size_t base)
{
    const std::size_t bucket = std::max<std::size_t>(8, (table.texts.size() + 127) / 128);
    struct Mark {
        std::uint32_t streamPos;
        std::uint16_t recordOffset;
    };
    std::vector<Mark> marks;

    Bytes all;                 // the records, SST then CONTINUEs
    Bytes body;                // the current record's data
    std::uint16_t type = rtSst;
    std::size_t recordStart = base;  // stream offset of the current record's header
    body.u32(table.references);
    body.u32(std::uint32_t(table.texts.size()));
    auto finish = [&] {
        record(all, type, body);
        recordStart = base + all.data.size();
        body.data.clear();
        type = rtContinue;
    };

    for (std::size_t i = 0; i < table.texts.size(); ++i) {
        const std::u16string s = utf16(table.texts[i], maxCellText);
        const bool wide = needsWide(s);
        const std::size_t charSize = wide ? 2 : 1;
        // The string's header and its first character stay in one record.
        if (body.data.size() + 3 + charSize > maxRecordData)
            finish();
        if (i % bucket == 0)
            marks.push_back({std::uint32_t(recordStart + 4 + body.data.size()), std::uint16_t(4 + body.data.size())});
        body.u16(unsigned(s.size()));
        body.u8(wide ? 1 : 0);
        std::size_t at = 0;
        while (at < s.size()) {
            const std::size_t room = (maxRecordData - body.data.size()) / charSize;
            const std::size_t n = std::min(room, s.size() - at);
            body.chars(s.substr(at, n), wide);
            at += n;
            if (at < s.size()) {
                finish();
                body.u8(wide ? 1 : 0);  // a continued text restates its width
            }
        }
    }
    finish();
    out.data += all.data;

    Bytes ext;
    ext.u16(unsigned(bucket));
    for (const Mark& m : marks) {
        ext.u32(m.streamPos);
        ext.u16(m.recordOffset);
        ext.u16(0);
    }
    record(out, rtExtsst, ext);
}

// What the first pass learns of a sheet.
struct SheetPlan {
    std::vector<double> widths;
    std::vector<std::uint16_t> xfs;       // per column
    std::vector<std::uint32_t> headers;   // string index per column
    std::uint32_t size = 0;               // bytes of the sheet's substream
};

// Sizes of the fixed records of a sheet, header included.
constexpr std::uint32_t sizeBof = 20, sizeDefcolwidth = 6, sizeColinfo = 16, sizeDimensions = 18,
                        sizeWindow2 = 22, sizeEof = 4, sizeNumber = 18, sizeLabelsst = 14;

class Output {
public:
    Output(GsfOutput* stream, const QString& fileName) : stream_(stream), fileName_(fileName) {}
    void put(const std::string& data)
    {
        written_ += data.size();
        buffer_ += data;
        if (buffer_.size() >= (1u << 20))
            flush();
    }
    Bytes& scratch() { return scratch_; }
    std::uint64_t written() const { return written_; }
    void putScratch()
    {
        put(scratch_.data);
        scratch_.data.clear();
    }
    void flush()
    {
        if (buffer_.empty())
            return;
        if (!gsf_output_write(stream_, buffer_.size(), reinterpret_cast<const guint8*>(buffer_.data())))
            fail(stream_);
        buffer_.clear();
    }
    [[noreturn]] void fail(GsfOutput* output)
    {
        const GError* error = gsf_output_error(output);
        failSave(fileName_, error ? QString::fromUtf8(error->message) : systemMessage(errno ? errno : EIO));
    }

private:
    GsfOutput* stream_;
    QString fileName_;
    std::string buffer_;
    Bytes scratch_;
    std::uint64_t written_ = 0;
};

void writeSheet(Output& out, const Sheet& sheet, const SheetPlan& plan, StringTable& strings, bool selected)
{
    const TableSource& t = *sheet.table;
    const int columns = t.columnCount();
    Bytes& b = out.scratch();
    bof(b, 0x0010);
    {
        Bytes r;
        r.u16(8);
        record(b, rtDefcolwidth, r);
    }
    for (int c = 0; c < columns; ++c) {
        Bytes r;
        r.u16(unsigned(c));
        r.u16(unsigned(c));
        r.u16(unsigned(std::lround(plan.widths[std::size_t(c)] * 256)));
        r.u16(15);
        r.u16(0);
        r.u16(0);
        record(b, rtColinfo, r);
    }
    {
        Bytes r;
        r.u32(0);
        r.u32(std::uint32_t(sheet.rowCount + 1));
        r.u16(0);
        r.u16(unsigned(columns));
        r.u16(0);
        record(b, rtDimensions, r);
    }
    for (int c = 0; c < columns; ++c) {
        b.u16(rtLabelsst);
        b.u16(10);
        b.u16(0);
        b.u16(unsigned(c));
        b.u16(xfHeader);
        b.u32(plan.headers[std::size_t(c)]);
    }
    out.putScratch();

    std::vector<CellKind> kinds;
    for (int c = 0; c < columns; ++c)
        kinds.push_back(t.kind(c));
    const int end = sheet.firstRow + sheet.rowCount;
    unsigned row = 1;
    for (int r = sheet.firstRow; r < end; ++r, ++row) {
        for (int c = 0; c < columns; ++c) {
            if (t.isNull(r, c))
                continue;
            const CellKind kind = kinds[std::size_t(c)];
            if (kind == CellKind::Text) {
                b.u16(rtLabelsst);
                b.u16(10);
                b.u16(row);
                b.u16(unsigned(c));
                b.u16(plan.xfs[std::size_t(c)]);
                b.u32(strings.index.value(t.text(r, c).left(maxCellText)));
                continue;
            }
            const double v = kind == CellKind::Number ? t.number(r, c) : daySerialFromStamp(t.stamp(r, c));
            if (!std::isfinite(v))
                continue;
            b.u16(rtNumber);
            b.u16(14);
            b.u16(row);
            b.u16(unsigned(c));
            b.u16(plan.xfs[std::size_t(c)]);
            b.f64(v);
        }
        if (b.data.size() >= (1u << 16))
            out.putScratch();
    }
    {
        Bytes r;
        r.u16(selected ? 0x06B6 : 0x00B6);
        r.u16(0);
        r.u16(0);
        r.u32(64);
        r.u16(0);
        r.u16(0);
        r.u32(0);
        record(b, rtWindow2, r);
    }
    record(b, rtEof, Bytes{});
    out.putScratch();
}

struct GsfHandles {
    GsfOutput* sink = nullptr;
    GsfOutfile* ole = nullptr;
    GsfOutput* stream = nullptr;
    ~GsfHandles()
    {
        for (GsfOutput* o : {stream, ole ? GSF_OUTPUT(ole) : nullptr, sink}) {
            if (o) {
                if (!gsf_output_is_closed(o))
                    gsf_output_close(o);
                g_object_unref(o);
            }
        }
    }
};

} // namespace

void writeXls(const std::vector<Sheet>& sheets, TempFile& out, const QString& fileName)
{
    static const bool initialised = [] {
        gsf_init();
        return true;
    }();
    (void)initialised;

    // Pass one: formats, strings, widths and sizes.
    StringTable strings;
    std::map<QString, std::uint16_t> numberXfs;  // number format -> XF
    std::vector<QString> formatCodes;            // custom formats from firstCustomFormat on
    formatCodes.push_back(QString::fromLatin1(excelDateFormat));
    std::vector<SheetPlan> plans;
    for (const Sheet& sheet : sheets) {
        const TableSource& t = *sheet.table;
        const int columns = t.columnCount();
        if (columns > 256)
            failSave(fileName, QStringLiteral("An Excel 97-2003 sheet holds at most 256 columns"));
        SheetPlan plan;
        plan.widths = fitWidths(sheet);
        std::uint64_t size = sizeBof + sizeDefcolwidth + sizeColinfo * std::uint64_t(columns) + sizeDimensions
                           + sizeWindow2 + sizeEof + sizeLabelsst * std::uint64_t(columns);
        const int end = sheet.firstRow + sheet.rowCount;
        for (int c = 0; c < columns; ++c) {
            plan.headers.push_back(strings.add(t.label(c)));
            const CellKind kind = t.kind(c);
            std::uint16_t xfIndex = xfText;
            if (kind == CellKind::DateTime) {
                xfIndex = xfDate;
            } else if (kind == CellKind::Number) {
                const QString code = t.numberFormat(c).trimmed();
                auto it = numberXfs.find(code);
                if (it == numberXfs.end())
                    it = numberXfs.emplace(code, std::uint16_t(xfFirstNumber + numberXfs.size())).first;
                xfIndex = it->second;
            }
            plan.xfs.push_back(xfIndex);
            std::uint64_t cells = 0;
            for (int r = sheet.firstRow; r < end; ++r) {
                if (t.isNull(r, c))
                    continue;
                if (kind == CellKind::Text) {
                    strings.add(t.text(r, c));
                    cells += sizeLabelsst;
                } else if (std::isfinite(kind == CellKind::Number ? t.number(r, c) : 0.0)) {
                    cells += sizeNumber;
                }
            }
            size += cells;
        }
        if (size > 0xFFFFFFFFu)
            failSave(fileName, QStringLiteral("too much data for an Excel 97-2003 file"));
        plan.size = std::uint32_t(size);
        plans.push_back(std::move(plan));
    }
    // Number formats: built-in General, or a custom FORMAT record.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> numberXfList;  // XF index, format id
    for (const auto& [code, xfIndex] : numberXfs) {
        std::uint16_t id = 0;
        if (!code.isEmpty()) {
            id = std::uint16_t(firstCustomFormat + formatCodes.size());
            formatCodes.push_back(code);
        }
        numberXfList.emplace_back(xfIndex, id);
    }
    std::sort(numberXfList.begin(), numberXfList.end());

    // The globals, BOUNDSHEET offsets patched once the size is known.
    Bytes g;
    bof(g, 0x0005);
    {
        Bytes r;
        r.u16(1200);  // UTF-16
        record(g, rtCodepage, r);
    }
    {
        Bytes r;
        r.u16(0);
        r.u16(0);
        r.u16(0x4000);
        r.u16(0x2000);
        r.u16(0x0038);
        r.u16(0);
        r.u16(0);
        r.u16(1);
        r.u16(0x0258);
        record(g, rtWindow1, r);
    }
    {
        Bytes r;
        r.u16(0);  // dates counted from 1900
        record(g, rtDatemode, r);
    }
    // Fonts 0-3 (index 4 is never used by Excel): Arial 10, font 1 bold.
    for (int i = 0; i < 4; ++i) {
        Bytes r;
        r.u16(200);
        r.u16(i == 1 ? 0x0001 : 0);  // the bold flag beside the weight, as older readers want
        r.u16(0x7FFF);
        r.u16(i == 1 ? 700 : 400);
        r.u16(0);
        r.u8(0);
        r.u8(2);  // swiss
        r.u8(0);
        r.u8(0);
        r.u8(5);
        r.u8(0);
        r.chars(u"Arial", false);
        record(g, rtFont, r);
    }
    for (std::size_t i = 0; i < formatCodes.size(); ++i) {
        const std::u16string code = utf16(formatCodes[i], 255);
        const bool wide = needsWide(code);
        Bytes r;
        r.u16(unsigned(firstCustomFormat + i));
        r.u16(unsigned(code.size()));
        r.u8(wide ? 1 : 0);
        r.chars(code, wide);
        record(g, rtFormat, r);
    }
    for (int i = 0; i < 15; ++i)
        xf(g, 0, 0, true, 0);
    xf(g, 0, 0, false, 0);                               // 15 default cell
    xf(g, 1, 0, false, 0x02);                            // 16 header: bold font
    xf(g, 0, 0, false, 0);                               // 17 text
    xf(g, 0, firstCustomFormat, false, 0x01);            // 18 date
    for (const auto& [xfIndex, id] : numberXfList)       // 19.. numbers
        xf(g, 0, id, false, id ? 0x01 : 0);
    {
        Bytes r;
        r.u16(0x8000);  // built-in style Normal on XF 0
        r.u8(0);
        r.u8(0xFF);
        record(g, rtStyle, r);
    }
    std::vector<std::size_t> offsetFields;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::u16string name = utf16(sheets[i].name, 31);
        const bool wide = needsWide(name);
        Bytes r;
        r.u32(0);
        r.u8(0);
        r.u8(0);
        r.u8(unsigned(name.size()));
        r.u8(wide ? 1 : 0);
        r.chars(name, wide);
        offsetFields.push_back(g.data.size() + 4);
        record(g, rtBoundsheet, r);
    }
    writeSst(g, strings, g.data.size());
    record(g, rtEof, Bytes{});

    std::uint64_t offset = g.data.size();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (offset > 0xFFFFFFFFu)
            failSave(fileName, QStringLiteral("too much data for an Excel 97-2003 file"));
        const auto at = std::uint32_t(offset);
        for (int k = 0; k < 4; ++k)
            g.data[offsetFields[i] + std::size_t(k)] = char((at >> (8 * k)) & 0xFF);
        offset += plans[i].size;
    }

    // Pass two: the compound file.
    GsfHandles h;
    h.sink = gsf_output_stdio_new_FILE(out.path().c_str(), out.file(), TRUE);
    if (!h.sink)
        failSave(fileName, systemMessage(errno ? errno : EIO));
    h.ole = gsf_outfile_msole_new(h.sink);
    h.stream = gsf_outfile_new_child(h.ole, "Workbook", FALSE);
    if (!h.stream)
        failSave(fileName, QStringLiteral("cannot create the workbook stream"));

    Output o(h.stream, fileName);
    o.put(g.data);
    g.data.clear();
    g.data.shrink_to_fit();
    std::uint64_t expected = o.written();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        writeSheet(o, sheets[i], plans[i], strings, i == 0);
        // The globals point at each sheet by offset: a sheet that came out
        // another size than planned (its table changed while it was being
        // written) would make the file unreadable.
        expected += plans[i].size;
        if (o.written() != expected)
            failSave(fileName, QStringLiteral("the table changed while it was being saved"));
    }
    o.flush();

    // Closing the compound file also closes its sink.
    for (GsfOutput* output : {h.stream, GSF_OUTPUT(h.ole), h.sink}) {
        if (!gsf_output_is_closed(output) && !gsf_output_close(output))
            o.fail(output);
    }
}

} // namespace velmora::workbook::detail
