#include "common/DateText.h"

namespace velmora {

namespace {
// A Korean system's long time format until a window asks for "hh:nn:ss".
QString& currentLongTimeFormat()
{
    static QString format = QStringLiteral("AMPM h:nn:ss");
    return format;
}

bool startsWithAt(const QString& text, int at, const char* token)
{
    return text.mid(at).startsWith(QLatin1String(token), Qt::CaseInsensitive);
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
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

QString formatTime(const QTime& time, const QString& format)
{
    const bool twelveHours = format.contains(QLatin1String("AMPM"), Qt::CaseInsensitive);
    int hour = time.hour();
    if (twelveHours) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString out;
    for (int i = 0; i < format.size();) {
        if (startsWithAt(format, i, "AMPM")) {
            out += time.hour() < 12 ? QStringLiteral("오전") : QStringLiteral("오후");
            i += 4;
        } else if (startsWithAt(format, i, "hh")) {
            out += twoDigits(hour);
            i += 2;
        } else if (startsWithAt(format, i, "h")) {
            out += QString::number(hour);
            i += 1;
        } else if (startsWithAt(format, i, "nn")) {
            out += twoDigits(time.minute());
            i += 2;
        } else if (startsWithAt(format, i, "n")) {
            out += QString::number(time.minute());
            i += 1;
        } else if (startsWithAt(format, i, "ss")) {
            out += twoDigits(time.second());
            i += 2;
        } else if (startsWithAt(format, i, "s")) {
            out += QString::number(time.second());
            i += 1;
        } else if (startsWithAt(format, i, "zzz")) {
            out += QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
            i += 3;
        } else if (startsWithAt(format, i, "z")) {
            out += QString::number(time.msec());
            i += 1;
        } else {
            out += format[i];
            i += 1;
        }
    }
    return out;
}

QString dateTimeText(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    const QString date = value.date().toString(shortDateFormat());
    if (value.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + formatTime(value.time(), currentLongTimeFormat());
}

} // namespace velmora
