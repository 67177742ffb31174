#pragma once
// Inside the data layer only: a result's columns as the driver describes
// them, the row arrays they are bound to, and the fetch of every row into the
// client-side result. A prepared statement keeps its shape and arrays from
// one execution to the next; a statement run once makes them anew.

#include "platform/data/OdbcStatement.h"

#include <memory>
#include <vector>

namespace velmora::data::odbc {

// The rows of a result come in batches, bound column-wise into row arrays.
// A result starts with a small batch, and each full batch makes the next one
// eight times larger up to the largest: a one-row result costs one small
// batch, a long one soon arrives in large ones. A wide column caps the batch
// so that no column's row array exceeds its byte cap (every column of a batch
// holds the same rows).
constexpr SQLULEN firstBatchRows = 16;
constexpr SQLULEN largestBatchRows = 1024;
constexpr SQLULEN batchGrowth = 8;
constexpr std::size_t columnArrayBytes = 256 * 1024;
// Text columns up to this many characters are bound; longer ones are read
// piecewise, one row at a time.
constexpr SQLULEN maxBoundChars = 4000;

// One column of a result as the driver describes it, and how it is bound.
struct ColumnShape {
    QString name;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    FieldType type = FieldType::Text;
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN width = 0;   // bytes per bound element
    bool bound = true;  // false: a long text, read piecewise row by row
};

// The columns of a result and the largest batch their row arrays may take.
struct ResultShape {
    std::vector<ColumnShape> columns;
    SQLULEN mostRows = 1;

    // The `count` columns of the current result of `st`.
    static ResultShape describe(const Statement& st, SQLSMALLINT count);
    // Whether the current result of `st` has exactly these columns: the
    // same names, types and sizes in the same order.
    bool matches(const Statement& st, SQLSMALLINT count) const;
    SQLULEN firstRows() const { return std::min(firstBatchRows, mostRows); }
};

// The row arrays bound to a statement's columns, all in one arena, and the
// count of rows that the last fetch filled. It stays where it is made: the
// driver holds its addresses.
class RowArrays {
public:
    RowArrays() = default;
    RowArrays(const RowArrays&) = delete;
    RowArrays& operator=(const RowArrays&) = delete;

    // Binds every bound column of `shape` to arrays of `rows` rows (the
    // arena is not cleared: the driver fills it).
    void bind(const Statement& st, const ResultShape& shape, SQLULEN rows);
    // Unbinds the columns and frees the arena.
    void release(const Statement& st);

    SQLULEN rows() const { return rows_; }
    std::size_t bytes() const { return bytes_; }
    SQLULEN fetched() const { return fetched_; }
    const char* buffer(std::size_t column) const { return buffers_[column]; }
    const SQLLEN* indicators(std::size_t column) const { return indicators_[column]; }

private:
    std::unique_ptr<char[]> arena_;
    std::size_t bytes_ = 0;
    SQLULEN rows_ = 0;
    SQLULEN fetched_ = 0;
    std::vector<char*> buffers_;
    std::vector<SQLLEN*> indicators_;
};

// Fetches every row of the current result of `st` into `out`. On entry the
// arrays are bound for `shape`; a long result grows them, up to the shape's
// largest batch.
void fetchResult(const Statement& st, const ResultShape& shape, RowArrays& arrays, ResultSet& out);

} // namespace velmora::data::odbc
