#pragma once
// The client-side result of a query: its columns stored column-wise, each
// with its values, nulls and display format, and a row order that sorting
// permutes; locate and sort as the windows' datasets do them. Grids and chart
// series read it in place.

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace velmora::data {

enum class FieldType { Integer, Float, Text, DateTime };
enum LocateOption { LocateNone = 0, PartialKey = 1, CaseInsensitive = 2 };

// One column of a fetched result, stored column-wise: exactly one of the
// value vectors is used, by type; nulls are flagged separately.
struct Column {
    QString name;
    FieldType type = FieldType::Text;
    QString displayFormat;               // e.g. "0.000" for the grid; empty: default
    std::vector<double> floats;          // Float
    std::vector<std::int64_t> integers;  // Integer
    std::vector<QString> texts;          // Text
    std::vector<std::int64_t> stamps;    // DateTime: stamps (platform/core/Stamp.h), the
                                         // wall-clock time as stored
    std::vector<bool> nulls;

    std::size_t size() const { return nulls.size(); }
    bool isNull(std::size_t row) const { return nulls[row]; }
    // Conversions as the windows read fields. A date-time reads as a float
    // in day serials (platform/core/Stamp.h); a text that is no number is a
    // DbError when read as a number.
    double asFloat(std::size_t row) const;        // null reads as 0
    std::int64_t asInteger(std::size_t row) const;  // null reads as 0; floats rounded
    QString asText(std::size_t row) const;        // null reads as empty text; floats as formatGeneral
    QDateTime asDateTime(std::size_t row) const;  // null reads as an invalid date-time
};

// The client-side result: columns in select order and a row order (a sort
// permutes the order, never the storage).
class ResultSet {
public:
    std::vector<Column> columns;
    std::vector<std::uint32_t> order;  // row n of the result is storage row order[n]

    int rowCount() const { return int(order.size()); }
    int columnCount() const { return int(columns.size()); }
    int columnIndex(const QString& name) const;  // without regard to case; -1 when missing

    // Sorts the row order by "ID ASC" or "ID DESC" (several keys by commas; ASC
    // when left out); nulls come first in ascending order; equal keys keep
    // their order. An unknown field is a DbError; an empty text restores the
    // order of the fetch.
    void sort(const QString& keys);
    // The first position in the row order, from `from` on, whose field matches;
    // -1 when none does. Whole value or partial key (the field's text begins
    // with the value's text), with or without case; numbers are compared as
    // numbers for a whole-value match.
    int locate(int column, const QVariant& value, int options, int from = 0) const;
};

} // namespace velmora::data
