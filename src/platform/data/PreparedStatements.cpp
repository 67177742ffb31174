// Parameter values in their ODBC form, and the prepared statements a
// connection keeps.

#include "platform/data/PreparedStatements.h"

#include <QDateTime>

#include <cmath>
#include <cstring>

namespace velmora::data::odbc {

// The C type, SQL type and size are set before the null check, so a NULL still binds with its
// parameter's type and gives the same key as a value would; a NULL keeps empty data and the
// indicator SQL_NULL_DATA.
BoundParam bindValue(const QString& name, const Param& p)
{
    BoundParam b;
    // An invalid QVariant is sent as NULL, the same as a null one.
    const bool null = p.value.isNull() || !p.value.isValid();
    auto invalid = [&](const char* what) {
        return DbError(QStringLiteral("'%1' is not a valid %2 value (parameter %3)")
                           .arg(p.value.toString(), QString::fromLatin1(what), name));
    };
    // Copies the value's bytes and sets the indicator to 0, which marks the parameter as not NULL.
    auto store = [&b](const void* value, std::size_t bytes) {
        b.data.resize(bytes);
        std::memcpy(b.data.data(), value, bytes);
        b.indicator = 0;
    };
    switch (p.type) {
    case ParamType::Integer: {
        b.cType = SQL_C_SBIGINT;
        b.sqlType = SQL_BIGINT;
        // 19 is the number of decimal digits in the largest signed 64-bit value.
        b.size = 19;
        if (null)
            break;
        bool ok = false;
        const qlonglong v = p.value.toLongLong(&ok);
        if (!ok)
            throw invalid("integer");
        store(&v, sizeof v);
        break;
    }
    case ParamType::Float: {
        b.cType = SQL_C_DOUBLE;
        b.sqlType = SQL_FLOAT;
        b.size = 53;
        if (null)
            break;
        bool ok = false;
        const double v = p.value.toDouble(&ok);
        // A value that converts but is NaN or infinite is refused here, before anything is sent.
        if (!ok || !std::isfinite(v))
            throw invalid("floating point");
        store(&v, sizeof v);
        break;
    }
    case ParamType::DateTime: {
        b.cType = SQL_C_TYPE_TIMESTAMP;
        b.sqlType = SQL_TYPE_TIMESTAMP;
        // 23 characters with 3 fractional digits: "yyyy-mm-dd hh:mm:ss.fff", which is millisecond
        // precision.
        b.size = 23;
        b.digits = 3;
        if (null)
            break;
        const QDateTime t = p.value.toDateTime();
        if (!t.isValid())
            throw invalid("date and time");
        SQL_TIMESTAMP_STRUCT ts{};
        ts.year = SQLSMALLINT(t.date().year());
        ts.month = SQLUSMALLINT(t.date().month());
        ts.day = SQLUSMALLINT(t.date().day());
        ts.hour = SQLUSMALLINT(t.time().hour());
        ts.minute = SQLUSMALLINT(t.time().minute());
        ts.second = SQLUSMALLINT(t.time().second());
        // The ODBC fraction is in nanoseconds, so 250 ms becomes 250000000.
        ts.fraction = SQLUINTEGER(t.time().msec()) * 1000000u;
        store(&ts, sizeof ts);
        break;
    }
    case ParamType::Text: {
        if (null)
            break;
        const QString text = p.value.toString();
        // Copies the terminator too: "abc" gives 8 bytes of data but an indicator of 6 bytes, and
        // an empty text is declared with size 1.
        b.data.resize(std::size_t(text.size() + 1) * sizeof(char16_t));
        std::memcpy(b.data.data(), text.utf16(), b.data.size());
        b.indicator = SQLLEN(text.size()) * SQLLEN(sizeof(char16_t));
        b.size = SQLULEN(std::max<qsizetype>(text.size(), 1));
        // Past 4000 characters the value is declared as long wide text instead of the default
        // SQL_WVARCHAR.
        if (text.size() > 4000)
            b.sqlType = SQL_WLONGVARCHAR;
        break;
    }
    }
    return b;
}

// The driver keeps pointers to each value's data and indicator until the execution, which is why
// `values` must outlive this call; parameters are numbered from 1.
void executeOnce(const Statement& st, const QString& text, std::vector<BoundParam>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        BoundParam& b = values[i];
        st.check(SQLBindParameter(st.get(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, b.cType, b.sqlType, b.size, b.digits,
                                  b.data.empty() ? nullptr : b.data.data(), SQLLEN(b.data.size()), &b.indicator),
                 QStringLiteral("A parameter could not be bound."));
    }
    execute(st, text);
}

// ------------------------------------------------------------ PreparedStatement

QString PreparedStatement::keyOf(const QString& text, const std::vector<BoundParam>& values)
{
    // Text, a NUL separator, then one character per parameter C type. The same text with an
    // Integer parameter and with a Float parameter gives two keys.
    QString key;
    key.reserve(text.size() + qsizetype(values.size()) + 1);
    key += text;
    key += QChar(u'\0');
    for (const BoundParam& b : values)
        key += QChar(char16_t(b.cType & 0x7FFF));
    return key;
}

bool PreparedStatement::takes(const std::vector<BoundParam>& values)
{
    for (const BoundParam& b : values)
        if (b.cType == SQL_C_WCHAR && b.data.size() > (preparedTextChars + 1) * sizeof(char16_t))
            return false;
    return true;
}

PreparedStatement::PreparedStatement(SQLHDBC dbc, int timeoutSeconds, const PreparedStatements& owner,
                                     const QString& key, const QString& text, const std::vector<BoundParam>& types)
    : key_(key), connection_(owner.connection_), generation_(owner.generation_), st_(dbc, timeoutSeconds),
      slots_(types.size())
{
    // Prepared before any binding; each parameter is then bound once to this statement's own slot,
    // so execute() only copies values into the slots.
    st_.check(SQLPrepareW(st_.get(), wide(text), SQL_NTS), QStringLiteral("The statement could not be prepared."));
    for (std::size_t i = 0; i < types.size(); ++i) {
        const BoundParam& b = types[i];
        Slot& slot = slots_[i];
        SQLULEN size = b.size;
        if (b.cType == SQL_C_WCHAR) {
            // Every text slot is declared as 4000 characters whatever the first value's length, so
            // later values of up to that length reuse this preparation.
            slot.buffer.resize((preparedTextChars + 1) * sizeof(char16_t));
            size = preparedTextChars;
        } else {
            // Every other type has a fixed size: its own C structure.
            slot.buffer.resize(b.cType == SQL_C_TYPE_TIMESTAMP ? sizeof(SQL_TIMESTAMP_STRUCT) : 8);
        }
        st_.check(SQLBindParameter(st_.get(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, b.cType, b.sqlType, size, b.digits,
                                   slot.buffer.data(), SQLLEN(slot.buffer.size()), &slot.indicator),
                  QStringLiteral("A parameter could not be bound."));
    }
}

// Expects at least one value per slot, of the types the statement was prepared with. For a NULL
// only the indicator changes, and the slot's old bytes stay behind it.
void PreparedStatement::execute(const std::vector<BoundParam>& values)
{
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const BoundParam& b = values[i];
        Slot& slot = slots_[i];
        slot.indicator = b.indicator;
        if (b.indicator != SQL_NULL_DATA)
            std::memcpy(slot.buffer.data(), b.data.data(), std::min(b.data.size(), slot.buffer.size()));
    }
    st_.check(SQLExecute(st_.get()), QStringLiteral("The statement failed."));
}

void PreparedStatement::closeResult()
{
    // SQL_CLOSE ends only the cursor; the preparation and the parameter bindings remain for the
    // next execute().
    st_.check(SQLFreeStmt(st_.get(), SQL_CLOSE), QStringLiteral("The result could not be closed."));
}

// ----------------------------------------------------------- PreparedStatements

std::unique_ptr<PreparedStatement> PreparedStatements::take(const QString& key)
{
    // Searches from the back, where the most recently used statement is; taking a statement out of
    // kept_ keeps any other query from using it meanwhile.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        if ((*it)->key() == key) {
            std::unique_ptr<PreparedStatement> found = std::move(*it);
            // The base of the next reverse iterator points at the element `it` refers to.
            kept_.erase(std::next(it).base());
            return found;
        }
    }
    return nullptr;
}

void PreparedStatements::give(std::unique_ptr<PreparedStatement> statement)
{
    // Abandoning the handle keeps the Statement destructor from freeing a handle that its closed
    // connection already took with it.
    if (statement->connection_ != connection_) {
        statement->st_.abandon();
        return;
    }
    if (statement->generation_ != generation_)
        return;
    // A long result grew the arrays; the next execution starts small again.
    if (statement->arrays.rows() != statement->shape.firstRows() || statement->arrays.bytes() > keptArrayBytes)
        statement->arrays.release(statement->statement());
    kept_.push_back(std::move(statement));
    // Beyond 32 statements the front one, the least recently used, is destroyed.
    if (kept_.size() > capacity)
        kept_.erase(kept_.begin());
}

void PreparedStatements::clear()
{
    kept_.clear();
    // Any statement taken out at this moment now has an older generation, so give() frees it
    // instead of keeping it.
    ++generation_;
}

} // namespace velmora::data::odbc
