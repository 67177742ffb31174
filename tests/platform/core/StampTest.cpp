// The one conversion between stamps, wall-clock date-times and day serials.

#include "platform/core/Stamp.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace velmora;

TEST(Stamp, PartsDateTimesAndDaySerialsAgree)
{
    struct Case {
        int y, mo, d, h, mi, s, ms;
        double serial;  // the day serial of that moment
    };
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},           {1970, 1, 1, 0, 0, 0, 0, 25569.0},
        {1900, 3, 1, 12, 0, 0, 0, 61.5},           {2000, 2, 29, 6, 0, 0, 0, 36585.25},
        {2024, 3, 1, 0, 1, 0, 0, 45352 + oneMinute}, {2026, 12, 31, 23, 59, 59, 999, 46387 + 86399.999 / 86400},
        {1969, 12, 31, 18, 0, 0, 0, 25568.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d);
        const QDateTime t(QDate(c.y, c.mo, c.d), QTime(c.h, c.mi, c.s, c.ms));
        const std::int64_t stamp = stampFromCivil(c.y, unsigned(c.mo), unsigned(c.d), unsigned(c.h), unsigned(c.mi),
                                                  unsigned(c.s), unsigned(c.ms));
        EXPECT_EQ(stamp, stampFromDateTime(t));
        EXPECT_EQ(dateTimeFromStamp(stamp), t);
        EXPECT_EQ(dateOfStamp(stamp), t.date());
        EXPECT_EQ(timeOfStamp(stamp), t.time());
        EXPECT_NEAR(daySerialFromStamp(stamp), c.serial, 1e-9);
        EXPECT_EQ(stampFromDaySerial(c.serial), stamp);
        EXPECT_EQ(dateTimeFromDaySerial(daySerialFromDateTime(t)), t);
    }
}

TEST(Stamp, WallClockTimesAreNeverShifted)
{
    // A local time that a daylight-saving change skips or repeats elsewhere
    // keeps its clock reading: stamps carry no time zone.
    const QDateTime t(QDate(2024, 3, 31), QTime(2, 30));
    EXPECT_EQ(dateTimeFromStamp(stampFromDateTime(t)).time(), QTime(2, 30));
    EXPECT_EQ(stampFromDateTime(t) % msPerDay, (2 * 60 + 30) * 60000);
}

// Where that local time does not exist (a zone with daylight-saving time),
// its reading still has a valid date-time with the same texts.
TEST(Stamp, AClockTimeSkippedByDaylightSavingKeepsItsText)
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    const QDateTime t = dateTimeFromStamp(stampFromCivil(2024, 3, 31, 2, 30));
    EXPECT_TRUE(t.isValid());
    EXPECT_EQ(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("2024-03-31 02:30:00"));
    EXPECT_EQ(stampFromDateTime(t), stampFromCivil(2024, 3, 31, 2, 30));
    EXPECT_EQ(dateTimeFromStamp(stampFromCivil(2024, 3, 31, 3, 30)).timeSpec(), Qt::LocalTime) << "after the change";
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    ::tzset();
}

TEST(Stamp, ASearchByTimeStartsAtTheFirstWholeMillisecondAtOrAfter)
{
    const double halfMs = 0.5 / double(msPerDay);
    const std::int64_t noon = stampFromCivil(2024, 3, 1, 12, 0, 0, 123);
    const struct {
        double serial;
        std::int64_t stamp;
    } cases[] = {
        {25569.5, 43200000},                               // on a millisecond: that one
        {daySerialFromStamp(noon) + halfMs, noon + 1},     // between two: the later one
        {daySerialFromStamp(noon) - halfMs, noon},
        {25568.75, -21600000},                             // before 1970 too
        {unixEpochDaySerial - halfMs, 0},
        {unixEpochDaySerial - 3 * halfMs, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stampAtOrAfterDaySerial(c.serial), c.stamp) << c.serial;
}
