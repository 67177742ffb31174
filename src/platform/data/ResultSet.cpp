// The client-side result: value conversions, sort and locate.

#include "platform/data/DbError.h"
#include "platform/data/ResultSet.h"

#include "platform/core/NumberText.h"
#include "platform/core/Stamp.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace velmora::data {

namespace {
// Tries the C locale first, so "3.5" always reads as 3.5; only text the C locale rejects is tried
// in the system locale's form, both times trimmed, while the error quotes the text as stored.
double parseNumber(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        return v;
    const double local = QLocale::system().toDouble(text.trimmed(), &ok);
    if (ok)
        return local;
    throw DbError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}
} // namespace

double Column::asFloat(std::size_t row) const
{
    // A row past the end reads like a null, so every conversion returns its null value instead of
    // indexing out of range.
    if (row >= size() || nulls[row])
        return 0.0;
    switch (type) {
    case FieldType::Float: return floats[row];
    case FieldType::Integer: return double(integers[row]);
    case FieldType::DateTime: return daySerialFromStamp(stamps[row]);
    case FieldType::Text: return parseNumber(texts[row]);
    }
    return 0.0;
}

std::int64_t Column::asInteger(std::size_t row) const
{
    if (row >= size() || nulls[row])
        return 0;
    switch (type) {
    case FieldType::Integer: return integers[row];
    case FieldType::Text: {
        bool ok = false;
        // Parsed as a whole base-ten integer after trimming, so "12.0" or "1e3" throws rather than
        // being rounded.
        const qlonglong v = texts[row].trimmed().toLongLong(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(texts[row]));
        return v;
    }
    default: {
        const double v = asFloat(row);
        // Float and date-time values round half away from zero (2.5 gives 3, -2.5 gives -3); the
        // 9.2e18 bound sits below the int64 limit of about 9.22e18, so llround never overflows,
        // and NaN or infinity throws.
        if (!std::isfinite(v) || std::fabs(v) > 9.2e18)
            throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(v));
        return std::llround(v);
    }
    }
}

QString Column::asText(std::size_t row) const
{
    if (row >= size() || nulls[row])
        return {};
    switch (type) {
    case FieldType::Text: return texts[row];
    case FieldType::Integer: return QString::number(integers[row]);
    case FieldType::Float: return formatGeneral(floats[row], QStringLiteral("."));
    case FieldType::DateTime: {
        const QDateTime t = dateTimeFromStamp(stamps[row]);
        // A value at exactly midnight prints as a date alone; any other time adds hours, minutes
        // and seconds, without milliseconds.
        if (t.time() == QTime(0, 0))
            return t.date().toString(QStringLiteral("yyyy-MM-dd"));
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    }
    return {};
}

QDateTime Column::asDateTime(std::size_t row) const
{
    if (row >= size() || nulls[row])
        return {};
    switch (type) {
    case FieldType::DateTime: return dateTimeFromStamp(stamps[row]);
    case FieldType::Text: {
        const QString text = texts[row].trimmed();
        // Formats are tried in order and the first valid parse wins, so a text with milliseconds
        // is read whole before the shorter forms.
        for (const char* format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                                   "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime t = QDateTime::fromString(text, QString::fromLatin1(format));
            if (t.isValid())
                return t;
        }
        throw DbError(QStringLiteral("'%1' is not a valid date and time").arg(texts[row]));
    }
    default:
        return dateTimeFromDaySerial(asFloat(row));
    }
}

// A linear scan: when two names differ only in case, the first in select order wins.
int ResultSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (columns[std::size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {
// Orders two stored rows of one column: nulls first, then by value.
int compareCells(const Column& c, std::uint32_t a, std::uint32_t b)
{
    const bool na = c.nulls[a], nb = c.nulls[b];
    // Two nulls compare equal; a lone null sorts before any value, which puts nulls first
    // ascending and last descending.
    if (na || nb)
        return int(nb) - int(na) == 0 ? 0 : (na ? -1 : 1);
    switch (c.type) {
    case FieldType::Float: return c.floats[a] < c.floats[b] ? -1 : (c.floats[b] < c.floats[a] ? 1 : 0);
    case FieldType::Integer: return c.integers[a] < c.integers[b] ? -1 : (c.integers[b] < c.integers[a] ? 1 : 0);
    case FieldType::DateTime: return c.stamps[a] < c.stamps[b] ? -1 : (c.stamps[b] < c.stamps[a] ? 1 : 0);
    case FieldType::Text: {
        const int r = c.texts[a].compare(c.texts[b], Qt::CaseInsensitive);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    }
    return 0;
}
} // namespace

void ResultSet::sort(const QString& orderText)
{
    struct Key {
        int column;
        bool descending;
    };
    std::vector<Key> keys;
    for (const QString& part : orderText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A trailing ASC or DESC in any case sets the direction only when other words precede it,
        // so "[Unit Price] desc, ID" sorts Unit Price descending then ID ascending, while a lone
        // "Desc" is a field name.
        QStringList words = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool descending = false;
        if (words.size() > 1) {
            const QString dir = words.last().toUpper();
            if (dir == QLatin1String("DESC") || dir == QLatin1String("ASC")) {
                descending = dir == QLatin1String("DESC");
                words.removeLast();
            }
        }
        QString name = words.join(QLatin1Char(' '));
        // Brackets come off only when both ends carry one; a doubled closing bracket inside stays
        // as it is.
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        const int column = columnIndex(name);
        if (column < 0)
            throw DbError(QStringLiteral("Field '%1' not found").arg(name));
        keys.push_back({column, descending});
    }
    // A text with no keys, such as empty or only commas, resets to the identity order instead of
    // sorting.
    if (keys.empty()) {
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = std::uint32_t(i);
        return;
    }
    // Each sort starts from the order of the fetch, as a fresh sort does.
    std::sort(order.begin(), order.end());
    // Keys are compared in turn and the first difference decides; being stable after the reset,
    // the sort leaves rows equal on every key in fetch order.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (const Key& k : keys) {
            const int r = compareCells(columns[std::size_t(k.column)], a, b);
            if (r != 0)
                return k.descending ? r > 0 : r < 0;
        }
        return false;
    });
}

int ResultSet::locate(int column, const QVariant& value, int options, int from) const
{
    if (column < 0 || column >= columnCount())
        return -1;
    const Column& c = columns[std::size_t(column)];
    const bool partial = options & PartialKey;
    const Qt::CaseSensitivity cs = (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A null or invalid variant looks for a null field; a null field never matches any other
    // value.
    const bool wantNull = value.isNull() || !value.isValid();
    const QString wanted = value.toString();
    bool numeric = false;
    double number = 0;
    // Only a whole-value match on an Integer or Float column compares numbers: the variant's own
    // conversion first, then its text in the C locale, so "2.50" matches a stored 2.5 whatever its
    // text form; a value that is no number falls back to the text match.
    if (!partial && !wantNull && (c.type == FieldType::Float || c.type == FieldType::Integer)) {
        number = value.toDouble(&numeric);
        if (!numeric)
            number = QLocale::c().toDouble(wanted.trimmed(), &numeric);
    }
    for (int pos = std::max(from, 0); pos < rowCount(); ++pos) {
        // Positions count in the current row order, and the position, not the storage row, is
        // returned, so `from` can resume after a previous hit.
        const std::size_t row = order[std::size_t(pos)];
        if (c.nulls[row]) {
            if (wantNull)
                return pos;
            continue;
        }
        if (wantNull)
            continue;
        if (numeric) {
            if (c.asFloat(row) == number)
                return pos;
            continue;
        }
        const QString text = c.asText(row);
        if (partial ? text.startsWith(wanted, cs) : text.compare(wanted, cs) == 0)
            return pos;
    }
    return -1;
}

} // namespace velmora::data
