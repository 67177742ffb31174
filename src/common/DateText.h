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

} // namespace velmora
