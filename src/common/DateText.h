#pragma once
// Date-and-time texts as the whole program writes them: the short date
// format, a blank and the long time format, with the time left out when it is
// exactly 00:00:00. The long time format is process-wide; opening a data
// search or displacement window sets it to "hh:nn:ss" for the rest of the run.
//
// Time formats are written with the letters the program has always used:
// h/hh hour, n/nn minute, s/ss second, z/zzz milliseconds, AMPM for the
// morning/afternoon marker ("오전"/"오후", the hour then counting 1 to 12).

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace velmora {

// The short date format (Qt notation).
QString shortDateFormat();

// The long time format in force (program notation) and its setter.
QString longTimeFormat();
void setLongTimeFormat(const QString& format);

// The time of day written in a program-notation format.
QString formatTime(const QTime& time, const QString& format);

// The default conversion of a date and time to text.
QString dateTimeText(const QDateTime& value);
// The same with a given long time format (texts made earlier under a format
// no longer in force).
QString dateTimeText(const QDateTime& value, const QString& longTimeFormat);
// The text of a stamp (platform/core/Stamp.h), straight from its calendar
// parts: the same text as of its date-time, without the local-time
// conversion a QDateTime costs (for long lists of reading times).
QString stampText(std::int64_t stamp, const QString& longTimeFormat);

} // namespace velmora
