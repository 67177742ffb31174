/*
 * Writes dates and times as the program's texts. Dates go through dateText, which builds the ISO
 * case digit by digit. Times go through a format that is parsed once per thread into tokens and
 * then replayed for each time. The long time format is one function-local static shared by every
 * caller: dateTimeText reads it and setLongTimeFormat replaces it. A date-time whose time is
 * exactly midnight yields only the date.
 */
#include "common/DateText.h"

#include "platform/core/Stamp.h"

#include <vector>

namespace velmora {

namespace {
// A Korean system's long time format until a window asks for "hh:nn:ss".
QString& currentLongTimeFormat()
{
    // A function-local static, built on first use, so every read and every setLongTimeFormat call
    // goes to the same string.
    static QString format = QStringLiteral("AMPM h:nn:ss");
    return format;
}

bool startsWithAt(const QString& text, int at, const char* token)
{
    return QStringView(text).mid(at).startsWith(QLatin1String(token), Qt::CaseInsensitive);
}

// A number of at most 8 digits, zeros in front up to `width` digits.
void appendNumber(QString& out, int value, int width)
{
    // The do-while writes at least one digit, so 0 gives "0"; digits are collected lowest first
    // and then written back in reverse, with zeros padded in front up to width, e.g. 7 with width
    // 2 gives "07".
    QChar digits[8];
    int n = 0;
    do {
        digits[n++] = QChar(u'0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 8);
    for (int pad = n; pad < width; ++pad)
        out += u'0';
    while (n > 0)
        out += digits[--n];
}

// The date in the short date format; "yyyy-MM-dd" written digit by digit,
// as long lists of reading times make many of them.
QString dateText(const QDate& date)
{
    // Checked once per run; since shortDateFormat returns a fixed string, years 0 to 9999 take the
    // fast path and any other year goes to QDate::toString.
    static const bool isoDate = shortDateFormat() == QLatin1String("yyyy-MM-dd");
    const int y = date.year();
    if (!isoDate || y < 0 || y > 9999)
        return date.toString(shortDateFormat());
    QString text;
    text.reserve(10);
    appendNumber(text, y, 4);
    text += u'-';
    appendNumber(text, date.month(), 2);
    text += u'-';
    appendNumber(text, date.day(), 2);
    return text;
}

} // namespace

QString shortDateFormat()
{
    return QStringLiteral("yyyy-MM-dd");
}

QString longTimeFormat()
{
    return currentLongTimeFormat();
}

void setLongTimeFormat(const QString& format)
{
    currentLongTimeFormat() = format;
}

namespace {

// A time format read into its parts once: the tokens in order, a literal
// character standing for itself.
struct TimeToken {
    enum Kind { Marker, Hour2, Hour, Minute2, Minute, Second2, Second, Milli3, Milli, Literal } kind;
    QChar literal;
};
struct ParsedTimeFormat {
    QString format;
    bool twelveHours = false;
    std::vector<TimeToken> tokens;
};

ParsedTimeFormat parseTimeFormat(const QString& format)
{
    // twelveHours is set whenever "AMPM" appears anywhere in the format, in any letter case.
    ParsedTimeFormat parsed{format, format.contains(QLatin1String("AMPM"), Qt::CaseInsensitive), {}};
    // Each longer token is listed before its one-letter form, so "hh" matches before "h" and "zzz"
    // before "z"; matching ignores case, so "HH" is also an hour.
    static const std::pair<const char*, TimeToken::Kind> tokens[] = {
        {"AMPM", TimeToken::Marker}, {"hh", TimeToken::Hour2},   {"h", TimeToken::Hour},
        {"nn", TimeToken::Minute2},  {"n", TimeToken::Minute},   {"ss", TimeToken::Second2},
        {"s", TimeToken::Second},    {"zzz", TimeToken::Milli3}, {"z", TimeToken::Milli}};
    for (int i = 0; i < format.size();) {
        bool matched = false;
        for (const auto& [text, kind] : tokens)
            if (startsWithAt(format, i, text)) {
                parsed.tokens.push_back({kind, QChar()});
                i += int(qstrlen(text));
                matched = true;
                break;
            }
        if (!matched)
            parsed.tokens.push_back({TimeToken::Literal, format[i++]});
    }
    return parsed;
}

} // namespace

QString formatTime(const QTime& time, const QString& format)
{
    // Lists of reading times write many texts in one format: it is read once.
    thread_local ParsedTimeFormat parsed;
    // The cached parse is redone only when the format text differs from the last one; thread_local
    // keeps threads from sharing the cache.
    if (parsed.format != format)
        parsed = parseTimeFormat(format);
    int hour = time.hour();
    if (parsed.twelveHours) {
        // Under AMPM the hour counts 1 to 12: hour 0 becomes 12, and 13 becomes 1.
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString out;
    out.reserve(format.size() + 4);
    for (const TimeToken& t : parsed.tokens) {
        switch (t.kind) {
        // The marker reads the original 24-hour value, not the converted hour.
        case TimeToken::Marker: out += time.hour() < 12 ? QStringLiteral("오전") : QStringLiteral("오후"); break;
        case TimeToken::Hour2: appendNumber(out, hour, 2); break;
        case TimeToken::Hour: appendNumber(out, hour, 1); break;
        case TimeToken::Minute2: appendNumber(out, time.minute(), 2); break;
        case TimeToken::Minute: appendNumber(out, time.minute(), 1); break;
        case TimeToken::Second2: appendNumber(out, time.second(), 2); break;
        case TimeToken::Second: appendNumber(out, time.second(), 1); break;
        case TimeToken::Milli3: appendNumber(out, time.msec(), 3); break;
        case TimeToken::Milli: appendNumber(out, time.msec(), 1); break;
        case TimeToken::Literal: out += t.literal; break;
        }
    }
    return out;
}

QString dateTimeText(const QDateTime& value)
{
    return dateTimeText(value, currentLongTimeFormat());
}

namespace {
QString dateTimeText(const QDate& date, const QTime& time, const QString& longTimeFormat)
{
    const QString day = dateText(date);
    // Only exactly 00:00:00.000 drops the time; 00:00:00.001 still gets a time part.
    if (time == QTime(0, 0))
        return day;
    return day + QLatin1Char(' ') + formatTime(time, longTimeFormat);
}
} // namespace

QString dateTimeText(const QDateTime& value, const QString& longTimeFormat)
{
    if (!value.isValid())
        return {};
    return dateTimeText(value.date(), value.time(), longTimeFormat);
}

QString stampText(std::int64_t stamp, const QString& longTimeFormat)
{
    return dateTimeText(dateOfStamp(stamp), timeOfStamp(stamp), longTimeFormat);
}

} // namespace velmora
