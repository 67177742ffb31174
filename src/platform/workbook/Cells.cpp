// Cell texts and widths shared by the writers, and their failure messages.

#include "platform/workbook/Writers.h"

#include "platform/core/Stamp.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace velmora::workbook::detail {

std::string formatNumber(double value, const NumberStyle& style)
{
    // Fixed separators make the cell text the same whatever the user's locale.
    static const QString point = QStringLiteral(".");
    static const QString comma = QStringLiteral(",");
    return velmora::formatNumber(value, style, point, comma).toStdString();
}

namespace {

int digitCount(std::uint64_t n)
{
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

int numberWidth(double value, const NumberStyle& style)
{
    const double magnitude = std::fabs(value);
    if (!std::isfinite(value) || magnitude >= 1e15)
        return int(formatNumber(value, style).size());
    if (style.general) {
        if (value != std::floor(value))
            return int(formatNumber(value, style).size());
        // In general style an integer's width is its digit count plus one for a minus sign; for
        // example, -1200 gives 5.
        return digitCount(std::uint64_t(magnitude)) + (value < 0 ? 1 : 0);
    }
    static constexpr double powers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                        1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // maxDecimals indexes powers, so it must lie between 0 and 15.
    const double scaled = magnitude * powers[style.maxDecimals];
    // Past this point, rounding to a 64-bit integer could overflow, so the formatted text is
    // measured instead.
    if (scaled >= 9e18)
        return int(formatNumber(value, style).size());
    const auto whole = std::uint64_t(std::llround(scaled));
    const auto unit = std::uint64_t(powers[style.maxDecimals]);
    const std::uint64_t integer = whole / unit;
    std::uint64_t fraction = whole % unit;
    int decimals = style.maxDecimals;
    // A value with no fraction shows minDecimals places; otherwise trailing zeros are dropped down
    // to minDecimals. For 1234.5 with 0 to 2 decimals and grouping, whole is 123450 and integer is
    // 1234; fraction 50 becomes 5 with one decimal, so the width is 4 + 2 + 1 separator = 7,
    // matching "1,234.5".
    if (fraction == 0) {
        decimals = style.minDecimals;
    } else {
        while (decimals > style.minDecimals && fraction % 10 == 0) {
            fraction /= 10;
            --decimals;
        }
    }
    const int intDigits = digitCount(integer);
    int width = intDigits + (decimals > 0 ? decimals + 1 : 0);
    // Adds one separator for each full group of three integer digits after the first: 4 to 6
    // digits add 1.
    if (style.grouping)
        width += (intDigits - 1) / 3;
    // A negative value that rounds to zero at these decimals gets no sign counted.
    if (value < 0 && whole != 0)
        ++width;
    return width;
}

namespace {

bool isWide(char16_t c)
{
    // Characters in these ranges take two columns; every other UTF-16 unit counts as one.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
        || (c >= 0xFFE0 && c <= 0xFFE6);
}

} // namespace

std::string formatStamp(std::int64_t stamp)
{
    return dateTimeFromStamp(stamp).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

int textWidth(const QString& text)
{
    int width = 0;
    for (const QChar c : text)
        width += isWide(c.unicode()) ? 2 : 1;
    return width;
}

std::vector<double> fitWidths(const Sheet& sheet)
{
    const TableSource& t = *sheet.table;
    const int columns = t.columnCount();
    std::vector<double> widths(std::size_t(columns), 0.0);
    const int end = sheet.firstRow + sheet.rowCount;
    for (int c = 0; c < columns; ++c) {
        // The header is bold: a tenth wider.
        double chars = textWidth(t.label(c)) * 1.1;
        const CellKind kind = t.kind(c);
        if (kind == CellKind::DateTime) {
            // 19 is the length of the "yyyy-MM-dd HH:mm:ss" text that formatStamp writes.
            chars = std::max(chars, 19.0);
        } else if (kind == CellKind::Number) {
            const NumberStyle style = parseNumberFormat(t.numberFormat(c));
            int widest = 0;
            for (int r = sheet.firstRow; r < end; ++r) {
                if (!t.isNull(r, c))
                    widest = std::max(widest, numberWidth(t.number(r, c), style));
            }
            chars = std::max(chars, double(widest));
        } else {
            int widest = 0;
            for (int r = sheet.firstRow; r < end; ++r) {
                if (!t.isNull(r, c))
                    widest = std::max(widest, textWidth(t.text(r, c)));
            }
            chars = std::max(chars, double(widest));
        }
        // Adds two characters of margin, then limits the result to 6 to 100; a widest text of 7
        // gives 9, and an empty column gives 6.
        widths[std::size_t(c)] = std::clamp(std::ceil(chars) + 2.0, 6.0, 100.0);
    }
    return widths;
}

void failSave(const QString& fileName, const QString& message)
{
    // Every save failure is thrown as velmora::Error, with the file name in native separators
    // before the message.
    throw velmora::Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), message));
}

void FileSink::flush()
{
    if (buffer_.empty())
        return;
    // errno is cleared so that a short write which sets no error code is reported as EIO.
    errno = 0;
    const std::size_t written = std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    if (written != buffer_.size())
        failSave(fileName_, systemMessage(errno ? errno : EIO));
    // The buffer is cleared only after a full write; a failure throws before this point.
    buffer_.clear();
}

} // namespace velmora::workbook::detail
