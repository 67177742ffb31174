#pragma once
// A table computed on demand: a date column (one reading a minute from
// 2024-01-01 00:00) and M float columns with Korean headers. The values follow
// a formula that the Python reference writers repeat exactly:
//   value(r, c) = ((r * 7 + c * 13) % 10000) / 1000.0 - 5.0

#include "platform/workbook/Workbook.h"

#include <QDateTime>

namespace velmora::bench {

class GeneratedTable final : public velmora::workbook::TableSource {
public:
    GeneratedTable(int rows, int floatColumns) : rows_(rows), floats_(floatColumns) {}

    int columnCount() const override { return floats_ + 1; }
    int rowCount() const override { return rows_; }
    QString label(int column) const override
    {
        return column == 0 ? QStringLiteral("날짜") : QStringLiteral("센서%1 변위").arg(column);
    }
    velmora::workbook::CellKind kind(int column) const override
    {
        return column == 0 ? velmora::workbook::CellKind::DateTime : velmora::workbook::CellKind::Number;
    }
    QString numberFormat(int) const override { return QStringLiteral("0.###"); }
    bool isNull(int, int) const override { return false; }
    double number(int row, int column) const override
    {
        return double((std::int64_t(row) * 7 + std::int64_t(column - 1) * 13) % 10000) / 1000.0 - 5.0;
    }
    std::int64_t stamp(int row, int) const override { return start + std::int64_t(row) * 60000; }
    QString text(int, int) const override { return {}; }

    // 2024-01-01 00:00 as a wall-clock stamp.
    static constexpr std::int64_t start = 1704067200000;

private:
    int rows_;
    int floats_;
};

} // namespace velmora::bench
