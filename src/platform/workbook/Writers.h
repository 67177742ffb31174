#pragma once
// Pieces shared by the four file writers: cell texts and widths, the
// temporary file beside the target, and a buffered output with error checks.

#include "platform/core/FileReplacement.h"
#include "platform/core/NumberText.h"
#include "platform/workbook/Workbook.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace velmora::workbook::detail {

using Sheet = Workbook::Sheet;

// The date format of date-time cells in the Excel files.
inline constexpr const char* excelDateFormat = "yyyy-mm-dd hh:mm:ss";

using velmora::NumberStyle;
using velmora::parseNumberFormat;

// The text a number shows in its column's format (HTML and RTF cells), as
// velmora::formatNumber writes it everywhere in the program.
std::string formatNumber(double value, const NumberStyle& style);
// "yyyy-MM-dd HH:mm:ss" of a stamp.
std::string formatStamp(std::int64_t stamp);
// The length of formatNumber's text, without building it (the width pass
// visits every cell of a sheet).
int numberWidth(double value, const NumberStyle& style);
// Width in character cells: wide (Hangul, CJK) characters count two.
int textWidth(const QString& text);

// Column widths of a sheet in characters, fitted to its header and cells.
std::vector<double> fitWidths(const Sheet& sheet);

// The system's message for errno `code`.
using velmora::systemMessage;
[[noreturn]] void failSave(const QString& fileName, const QString& message);

// The temporary file beside the target that a save writes and renames over
// it: through a symbolic link, keeping the target's mode, refusing a
// read-only target.
using TempFile = velmora::FileReplacement;

// Buffered writes to a FILE*, failing with the system's message.
class FileSink {
public:
    FileSink(std::FILE* file, const QString& fileName) : file_(file), fileName_(fileName) { buffer_.reserve(capacity); }
    void write(const char* data, std::size_t size)
    {
        buffer_.append(data, size);
        if (buffer_.size() >= capacity)
            flush();
    }
    void write(const std::string& text) { write(text.data(), text.size()); }
    void flush();

private:
    static constexpr std::size_t capacity = 1 << 20;
    std::FILE* file_;
    QString fileName_;
    std::string buffer_;
};

// A worksheet part of an .xlsx file as it stands in the zip: deflated, with
// the CRC and size of its XML, and its columns (their number formats fix the
// style indexes its cells use; other formats read the part back by them).
struct XlsxPart {
    struct Column {
        QString label;
        CellKind kind;
        QString format;
    };
    std::string deflated;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::vector<Column> columns;
};
using XlsxParts = std::vector<std::shared_ptr<const XlsxPart>>;

// `parts`, when given, holds one entry per sheet: a sheet with a part is
// written from it, and a sheet without one that `keep` marks gets its part
// there.
void writeXlsx(const std::vector<Sheet>& sheets, TempFile& out, const QString& fileName,
               XlsxParts* parts = nullptr, const std::vector<bool>* keep = nullptr);
// The table a part holds (what writeXlsx wrote of it).
std::shared_ptr<const TableSource> readXlsxPart(const XlsxPart& part, const QString& fileName);
void writeXls(const std::vector<Sheet>& sheets, TempFile& out, const QString& fileName);
void writeHtml(const std::vector<Sheet>& sheets, TempFile& out, const QString& fileName);
void writeRtf(const std::vector<Sheet>& sheets, TempFile& out, const QString& fileName);

} // namespace velmora::workbook::detail
