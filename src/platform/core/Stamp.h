#pragma once
// The one conversion between the three forms a reading time takes in the
// program:
//
// - a stamp: the wall-clock time as the server stores it, in milliseconds
//   since 1970-01-01 00:00, with no time-zone shift (the data layer's
//   date-time columns hold these);
// - a QDateTime of that wall-clock time (local, never shifted);
// - a day serial: days since 1899-12-30 00:00, the fraction being the time of
//   day (the date-time number of workbooks and of the charts' time axes; one
//   minute is 1/1440).
//
// Everything that turns one into another calls these, so the grid, the
// workbook and the charts always agree on a reading's time.

#include <QDateTime>

#include <cmath>
#include <cstdint>

namespace velmora {

inline constexpr std::int64_t msPerDay = 86400000;
// Day serial of 1970-01-01 00:00.
inline constexpr double unixEpochDaySerial = 25569.0;
// One minute as a day serial difference.
inline constexpr double oneMinute = 1.0 / 1440.0;

inline std::int64_t stampFromDateTime(const QDateTime& value)
{
    return QDateTime(value.date(), value.time(), Qt::UTC).toMSecsSinceEpoch();
}

inline QDateTime dateTimeFromStamp(std::int64_t stamp)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(stamp, Qt::UTC);
    return QDateTime(utc.date(), utc.time());
}

inline double daySerialFromStamp(std::int64_t stamp)
{
    return double(stamp) / double(msPerDay) + unixEpochDaySerial;
}

// Rounded to the nearest millisecond.
inline std::int64_t stampFromDaySerial(double days)
{
    return std::llround((days - unixEpochDaySerial) * double(msPerDay));
}

inline double daySerialFromDateTime(const QDateTime& value)
{
    return daySerialFromStamp(stampFromDateTime(value));
}

inline QDateTime dateTimeFromDaySerial(double days)
{
    return dateTimeFromStamp(stampFromDaySerial(days));
}

} // namespace velmora
