// The fetch of a result into the client-side result: describing its
// columns, binding them to row arrays, and taking each batch out of them.

#include "platform/data/ResultFetch.h"

#include "platform/core/Stamp.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace velmora::data::odbc {

namespace {

// Values of one column while the rows arrive; the row count is known only at
// the end. The first values go into a vector that simply becomes the column
// when no more come (a short result is copied nowhere). Past 64 KB the rest
// go into chunks of 1 MB mapped straight from the system, and moving them
// into the exact-size column unmaps each at once, so a long result's peak
// stays near its final size (large heap blocks freed would stay resident).
template <class T>
class Values {
public:
    explicit Values(std::size_t expected = 0) { head.reserve(std::min(expected, headValues)); }
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;
    ~Values()
    {
        for (T* c : chunks)
            munmap(c, chunkValues * sizeof(T));
    }

    void reserve(std::size_t expected) { head.reserve(std::min(expected, headValues)); }

    // Room for the next value.
    T& next()
    {
        if (head.size() < headValues) {
            head.emplace_back();
            return head.back();
        }
        if (at == chunkEnd) {
            void* m = mmap(nullptr, chunkValues * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m == MAP_FAILED)
                throw std::bad_alloc();
            chunks.push_back(static_cast<T*>(m));
            at = chunks.back();
            chunkEnd = at + chunkValues;
        }
        return *at++;
    }

    // Moves every value into `out`, freeing as it goes.
    void moveInto(std::vector<T>& out)
    {
        if (chunks.empty()) {
            out = std::move(head);
            return;
        }
        const std::size_t inChunks = (chunks.size() - 1) * chunkValues + std::size_t(at - chunks.back());
        out.clear();
        out.reserve(head.size() + inChunks);
        out.insert(out.end(), head.begin(), head.end());
        head = std::vector<T>();
        std::size_t left = inChunks;
        for (T*& c : chunks) {
            const std::size_t n = std::min(chunkValues, left);
            out.insert(out.end(), c, c + n);
            left -= n;
            munmap(c, chunkValues * sizeof(T));
        }
        chunks.clear();
        at = chunkEnd = nullptr;
    }

private:
    static constexpr std::size_t headValues = (std::size_t(64) << 10) / sizeof(T);
    static constexpr std::size_t chunkValues = (std::size_t(1) << 20) / sizeof(T);

    std::vector<T> head;
    std::vector<T*> chunks;
    T* at = nullptr;
    T* chunkEnd = nullptr;
};

// Values of one column while the rows of one fetch arrive.
struct Collector {
    Values<double> floatValues;
    Values<std::int64_t> intValues;
    std::vector<QString> texts;
    std::vector<bool> nulls;
};

std::int64_t stampOf(const SQL_TIMESTAMP_STRUCT& t)
{
    return stampFromCivil(t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction / 1000000);
}

FieldType fieldTypeOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: return FieldType::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC: return FieldType::Float;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_DATETIME:
    case SQL_TIMESTAMP: return FieldType::DateTime;
    default: return FieldType::Text;
    }
}

// Reads one text cell piecewise (columns too long to bind).
void readLongText(const Statement& st, SQLUSMALLINT column, Collector& c)
{
    QString value;
    bool isNull = false;
    SQLWCHAR piece[4096];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(st.get(), column, SQL_C_WCHAR, piece, sizeof(piece), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        st.check(rc, QStringLiteral("A value could not be read."));
        if (indicator == SQL_NULL_DATA) {
            isNull = true;
            break;
        }
        const qsizetype maxChars = qsizetype(std::size(piece)) - 1;
        const qsizetype chars = indicator == SQL_NO_TOTAL || indicator / 2 > maxChars ? maxChars : indicator / 2;
        value.append(wideView(piece, chars));
        if (rc == SQL_SUCCESS)
            break;
    }
    c.texts.push_back(isNull ? QString() : value);
    c.nulls.push_back(isNull);
}

// Room in the value stores for a batch of `rows` rows.
void reserve(const ResultShape& shape, std::vector<Collector>& cols, SQLULEN rows)
{
    for (std::size_t k = 0; k < cols.size(); ++k) {
        Collector& c = cols[k];
        const FieldType type = shape.columns[k].type;
        c.nulls.reserve(rows);
        if (type == FieldType::Float)
            c.floatValues.reserve(rows);
        else if (type == FieldType::Integer || type == FieldType::DateTime)
            c.intValues.reserve(rows);
        else
            c.texts.reserve(rows);
    }
}

// Takes `n` fixed-size values of one column out of its row array (`read`
// gives row r's), a null as 0.
template <class T, class Read>
void collectValues(Values<T>& values, std::vector<bool>& nulls, const SQLLEN* ind, std::size_t n, Read read)
{
    for (std::size_t r = 0; r < n; ++r) {
        const bool null = ind[r] == SQL_NULL_DATA;
        nulls.push_back(null);
        values.next() = null ? T() : read(r);
    }
}

// Takes the `n` rows of the last batch out of the row arrays.
void collectBatch(const Statement& st, const ResultShape& shape, const RowArrays& arrays,
                  std::vector<Collector>& cols, std::size_t n)
{
    for (std::size_t k = 0; k < cols.size(); ++k) {
        Collector& c = cols[k];
        const ColumnShape& s = shape.columns[k];
        if (!s.bound) {
            readLongText(st, SQLUSMALLINT(k + 1), c);
            continue;
        }
        const SQLLEN* ind = arrays.indicators(k);
        const char* buffer = arrays.buffer(k);
        switch (s.type) {
        case FieldType::Float: {
            const auto* v = reinterpret_cast<const double*>(buffer);
            collectValues(c.floatValues, c.nulls, ind, n, [v](std::size_t r) { return v[r]; });
            break;
        }
        case FieldType::Integer: {
            const auto* v = reinterpret_cast<const std::int64_t*>(buffer);
            collectValues(c.intValues, c.nulls, ind, n, [v](std::size_t r) { return v[r]; });
            break;
        }
        case FieldType::DateTime: {
            const auto* v = reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(buffer);
            collectValues(c.intValues, c.nulls, ind, n, [v](std::size_t r) { return stampOf(v[r]); });
            break;
        }
        case FieldType::Text: {
            const qsizetype maxChars = qsizetype(s.width / SQLLEN(sizeof(SQLWCHAR))) - 1;
            for (std::size_t r = 0; r < n; ++r) {
                const bool null = ind[r] == SQL_NULL_DATA;
                c.nulls.push_back(null);
                if (null) {
                    c.texts.emplace_back();
                    continue;
                }
                const auto* text = reinterpret_cast<const SQLWCHAR*>(buffer + r * std::size_t(s.width));
                const qsizetype chars = ind[r] == SQL_NO_TOTAL ? maxChars : std::min<qsizetype>(ind[r] / 2, maxChars);
                c.texts.push_back(fromWide(text, chars));
            }
            break;
        }
        }
    }
}

// The name, type and size of one column of the current result; false when
// the driver cannot say.
struct Described {
    SQLWCHAR name[512];
    SQLSMALLINT nameLength = 0, sqlType = 0, decimals = 0, nullable = 0;
    SQLULEN size = 0;

    SQLRETURN read(const Statement& st, SQLUSMALLINT column)
    {
        return SQLDescribeColW(st.get(), column, name, SQLSMALLINT(std::size(name)), &nameLength, &sqlType, &size,
                               &decimals, &nullable);
    }
    QStringView nameView() const { return wideView(name, std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1)); }
};

} // namespace

ResultShape ResultShape::describe(const Statement& st, SQLSMALLINT count)
{
    ResultShape shape;
    shape.columns.resize(std::size_t(count));
    bool anyLong = false;
    SQLLEN widest = 1;
    for (SQLSMALLINT i = 0; i < count; ++i) {
        Described d;
        st.check(d.read(st, SQLUSMALLINT(i + 1)), QStringLiteral("The columns could not be described."));
        ColumnShape& c = shape.columns[std::size_t(i)];
        c.name = d.nameView().toString();
        c.sqlType = d.sqlType;
        c.size = d.size;
        c.type = fieldTypeOf(d.sqlType);
        switch (c.type) {
        case FieldType::Integer: c.cType = SQL_C_SBIGINT; c.width = sizeof(std::int64_t); break;
        case FieldType::Float: c.cType = SQL_C_DOUBLE; c.width = sizeof(double); break;
        case FieldType::DateTime: c.cType = SQL_C_TYPE_TIMESTAMP; c.width = sizeof(SQL_TIMESTAMP_STRUCT); break;
        case FieldType::Text:
            c.cType = SQL_C_WCHAR;
            if (d.size == 0 || d.size > maxBoundChars) {
                c.bound = false;
                anyLong = true;
            } else {
                // Room for the characters (a few more for types shown as text) and the terminator.
                c.width = SQLLEN((std::max<SQLULEN>(d.size, 64) + 1) * sizeof(SQLWCHAR));
            }
            break;
        }
        widest = std::max(widest, c.width);
    }
    // Row arrays need every column bound; with a long text column the rows
    // come one by one and the long cells piecewise.
    shape.mostRows = anyLong ? 1 : std::clamp<SQLULEN>(columnArrayBytes / std::size_t(widest), 1, largestBatchRows);
    return shape;
}

bool ResultShape::matches(const Statement& st, SQLSMALLINT count) const
{
    if (std::size_t(count) != columns.size())
        return false;
    for (SQLSMALLINT i = 0; i < count; ++i) {
        Described d;
        if (!SQL_SUCCEEDED(d.read(st, SQLUSMALLINT(i + 1))))
            return false;
        const ColumnShape& c = columns[std::size_t(i)];
        if (d.sqlType != c.sqlType || d.size != c.size || d.nameView() != c.name)
            return false;
    }
    return true;
}

void RowArrays::bind(const Statement& st, const ResultShape& shape, SQLULEN rows)
{
    std::size_t bytes = 0;
    for (const ColumnShape& c : shape.columns)
        if (c.bound)
            bytes += (std::size_t(c.width) + sizeof(SQLLEN)) * rows + 8;  // 8: room to align the next
    arena_.reset(new char[bytes]);
    bytes_ = bytes;
    rows_ = rows;
    buffers_.assign(shape.columns.size(), nullptr);
    indicators_.assign(shape.columns.size(), nullptr);
    char* place = arena_.get();
    for (std::size_t k = 0; k < shape.columns.size(); ++k) {
        const ColumnShape& c = shape.columns[k];
        if (!c.bound)
            continue;
        // Each column starts at a multiple of 8 with its indicators, so that
        // they and 8-byte values stand aligned.
        indicators_[k] = reinterpret_cast<SQLLEN*>(place);
        place += sizeof(SQLLEN) * rows;
        buffers_[k] = place;
        place += std::size_t(c.width) * rows;
        place += (8 - std::size_t(place - arena_.get()) % 8) % 8;
        st.check(SQLBindCol(st.get(), SQLUSMALLINT(k + 1), c.cType, buffers_[k], c.width, indicators_[k]),
                 QStringLiteral("A column could not be bound."));
    }
    st.check(SQLSetStmtAttrW(st.get(), SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0),
             QStringLiteral("The row array could not be set."));
    st.check(SQLSetStmtAttrW(st.get(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0),
             QStringLiteral("The row array could not be set."));
    st.check(SQLSetStmtAttrW(st.get(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0),
             QStringLiteral("The row array could not be set."));
}

void RowArrays::release(const Statement& st)
{
    if (!arena_)
        return;
    SQLFreeStmt(st.get(), SQL_UNBIND);
    arena_.reset();
    bytes_ = 0;
    rows_ = 0;
    buffers_.clear();
    indicators_.clear();
}

void fetchResult(const Statement& st, const ResultShape& shape, RowArrays& arrays, ResultSet& out)
{
    const std::size_t count = shape.columns.size();
    std::vector<Collector> cols(count);
    reserve(shape, cols, arrays.rows());
    std::size_t total = 0;
    for (;;) {
        const SQLRETURN rc = SQLFetch(st.get());
        if (rc == SQL_NO_DATA)
            break;
        st.check(rc, QStringLiteral("The rows could not be fetched."));
        const std::size_t n = std::size_t(arrays.fetched());
        collectBatch(st, shape, arrays, cols, n);
        total += n;
        if (n == arrays.rows() && arrays.rows() < shape.mostRows) {
            const SQLULEN rows = std::min(arrays.rows() * batchGrowth, shape.mostRows);
            arrays.bind(st, shape, rows);
            reserve(shape, cols, rows);
        }
    }

    // Move the values into the columns one column at a time.
    out.columns.assign(count, Column());
    for (std::size_t k = 0; k < count; ++k) {
        Collector& c = cols[k];
        Column& column = out.columns[k];
        column.name = shape.columns[k].name;
        column.type = shape.columns[k].type;
        column.nulls = std::move(c.nulls);
        column.nulls.shrink_to_fit();
        switch (column.type) {
        case FieldType::Float: c.floatValues.moveInto(column.floats); break;
        case FieldType::Integer: c.intValues.moveInto(column.integers); break;
        case FieldType::DateTime: c.intValues.moveInto(column.stamps); break;
        case FieldType::Text: column.texts = std::move(c.texts); break;
        }
    }
    out.order.resize(total);
    for (std::size_t i = 0; i < total; ++i)
        out.order[i] = std::uint32_t(i);
}

} // namespace velmora::data::odbc
