/*
 * Checks how dates and times become text under a long-time format that is shared by the whole
 * process. The fixture saves that format before each test and puts it back afterwards, so tests
 * that call setLongTimeFormat do not leak into one another. The tests cover midnight, which shows
 * the date alone, and a null date-time, which gives empty text. They also check that a stamp's
 * text matches its date-time's text, and how single format tokens such as hh, h, n, zzz and AMPM
 * render.
 */
#include "common/DateText.h"
#include "platform/core/Stamp.h"

#include <gtest/gtest.h>

namespace {
// Restores the process-wide format after each test.
class DateText : public ::testing::Test {
protected:
    void TearDown() override { velmora::setLongTimeFormat(saved); }
    // saved is initialised when the fixture is built, before the test body runs, so TearDown
    // restores the format that was in force before the test.
    QString saved = velmora::longTimeFormat();
};
} // namespace

TEST_F(DateText, MidnightLeavesTheTimeOut)
{
    velmora::setLongTimeFormat(QStringLiteral("hh:nn:ss"));
    // At exactly 00:00:00.000 dateTimeText drops the time part and shows only the date.
    EXPECT_EQ(velmora::dateTimeText(QDateTime(QDate(2026, 3, 1), QTime(0, 0))), QStringLiteral("2026-03-01"));
    // A millisecond past midnight is a time of its own.
    EXPECT_EQ(velmora::dateTimeText(QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0, 1))),
              QStringLiteral("2026-03-01 00:00:00"));
    // A null QDateTime gives an empty string, not a date.
    EXPECT_EQ(velmora::dateTimeText(QDateTime()), QString());
}

// A stamp's text is its date-time's text, whatever the format, before 1970
// too.
TEST_F(DateText, StampTextIsTheDateTimesText)
{
    // The times include the last millisecond of a leap day, a time before 1970 and 1899-12-30
    // midnight. Each is run under both a 24-hour format and an AMPM format, so any loss in the
    // stamp round trip would show up as different text.
    for (const QDateTime& t : {QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0, 1)),
                               QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)),
                               QDateTime(QDate(1969, 12, 31), QTime(12, 30)), QDateTime(QDate(1899, 12, 30), QTime(0, 0))})
        for (const char* format : {"hh:nn:ss", "AMPM h:nn:ss"}) {
            const std::int64_t stamp = velmora::stampFromDateTime(t);
            EXPECT_EQ(velmora::stampText(stamp, QString::fromLatin1(format)),
                      velmora::dateTimeText(t, QString::fromLatin1(format)))
                << t.toString(Qt::ISODateWithMs).toStdString();
        }
}

TEST_F(DateText, LongTimeFormatIsProcessWide)
{
    const QDateTime t(QDate(2026, 12, 9), QTime(15, 4, 5, 67));
    velmora::setLongTimeFormat(QStringLiteral("AMPM h:nn:ss"));
    // AMPM switches to a 12-hour clock with a marker, so 15:04 shows as 3:04 after 오후.
    EXPECT_EQ(velmora::dateTimeText(t), QStringLiteral("2026-12-09 오후 3:04:05"));
    velmora::setLongTimeFormat(QStringLiteral("hh:nn:ss"));
    EXPECT_EQ(velmora::longTimeFormat(), QStringLiteral("hh:nn:ss"));
    EXPECT_EQ(velmora::dateTimeText(t), QStringLiteral("2026-12-09 15:04:05"));
}

TEST_F(DateText, FormatTokens)
{
    struct Case {
        QTime time;
        const char* format;
        const char* text;
    };
    // hh pads to two digits and h does not, n is minutes, and zzz is three-digit milliseconds.
    // Under AMPM, 00:30 reads as 12:30 with 오전, and 12:00:01 reads as 12 with 오후.
    for (const Case& c : {Case{QTime(9, 5, 7), "hh:nn:ss", "09:05:07"}, Case{QTime(9, 5, 7), "h:n:s", "9:5:7"},
                          Case{QTime(0, 30), "AMPM h:nn", "오전 12:30"}, Case{QTime(12, 0, 1), "AMPM hh:nn:ss", "오후 12:00:01"},
                          Case{QTime(23, 59, 59, 5), "hh:nn:ss.zzz", "23:59:59.005"}})
        EXPECT_EQ(velmora::formatTime(c.time, QString::fromUtf8(c.format)), QString::fromUtf8(c.text)) << c.format;
}
