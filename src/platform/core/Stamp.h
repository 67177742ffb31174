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

// The stamp of a calendar date and time of day given by its parts (the
// proleptic Gregorian calendar; what the database driver hands over).
constexpr std::int64_t stampFromCivil(int year, unsigned month, unsigned day, unsigned hour = 0,
                                      unsigned minute = 0, unsigned second = 0, unsigned millisecond = 0)
{
    // Days since 1970-01-01 by counting whole 400-year eras from 0000-03-01.
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = std::int64_t(era) * 146097 + std::int64_t(dayOfEra) - 719468;
    return days * msPerDay + ((std::int64_t(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
}

inline std::int64_t stampFromDateTime(const QDateTime& value)
{
    return QDateTime(value.date(), value.time(), Qt::UTC).toMSecsSinceEpoch();
}

// The calendar date and the time of day of a stamp, straight from its
// parts: no time-zone arithmetic, so cheap enough for every cell of a long
// list of reading times.
inline QDate dateOfStamp(std::int64_t stamp)
{
    const std::int64_t day = stamp >= 0 ? stamp / msPerDay : -((-stamp + msPerDay - 1) / msPerDay);
    return QDate::fromJulianDay(QDate(1970, 1, 1).toJulianDay() + day);
}

inline QTime timeOfStamp(std::int64_t stamp)
{
    const std::int64_t ms = stamp % msPerDay;
    return QTime::fromMSecsSinceStartOfDay(int(ms < 0 ? ms + msPerDay : ms));
}

// A clock time that the local change to daylight-saving time skips (02:30
// on a spring-forward night, where loggers keeping standard time still take
// readings) has no valid local date-time: it is given at UTC instead, so it
// keeps its date, time of day and texts.
inline QDateTime dateTimeFromStamp(std::int64_t stamp)
{
    const QDate date = dateOfStamp(stamp);
    const QTime time = timeOfStamp(stamp);
    QDateTime local(date, time);
    return local.isValid() ? local : QDateTime(date, time, Qt::UTC);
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

// The first whole millisecond at or after a day serial (where a search of
// readings by time starts).
inline std::int64_t stampAtOrAfterDaySerial(double days)
{
    return std::int64_t(std::ceil((days - unixEpochDaySerial) * double(msPerDay)));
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
