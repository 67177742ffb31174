// The period of two picked days and its end rule.

#include "common/DayPeriod.h"

#include <gtest/gtest.h>

using velmora::dayPeriod;
using velmora::PeriodEnd;

// Whatever the end rule, the period starts at midnight of the start day and ends at the midnight
// after the end day. The rule is only stored in endRule.
TEST(DayPeriod, RunsFromTheStartDaysMidnightToTheMidnightAfterTheEndDay)
{
    const QDate start(2026, 3, 10);
    const QDate end(2026, 3, 20);
    for (const PeriodEnd rule : {PeriodEnd::Included, PeriodEnd::Excluded}) {
        const velmora::DayPeriod p = dayPeriod(start, end, rule);
        EXPECT_EQ(p.start, QDateTime(start, QTime(0, 0)));
        EXPECT_EQ(p.end, QDateTime(QDate(2026, 3, 21), QTime(0, 0)));
        EXPECT_EQ(p.endRule, rule);
    }
    // Across a month and a year's end; one day is a whole day.
    EXPECT_EQ(dayPeriod(QDate(2025, 12, 31), QDate(2025, 12, 31), PeriodEnd::Included).end,
              QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    // 2024 is a leap year, so the day after 29 February is 1 March.
    EXPECT_EQ(dayPeriod(QDate(2024, 2, 28), QDate(2024, 2, 29), PeriodEnd::Excluded).end,
              QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
}

// The five instants bracket both edges. Only 2026-03-13 00:00, exactly the end midnight, differs
// between the rules: Included takes it and Excluded does not. One second later is outside under
// both rules.
TEST(DayPeriod, TheEndRuleDecidesTheLastMidnightOnly)
{
    const QDate start(2026, 3, 10);
    const QDate end(2026, 3, 12);
    struct Case {
        QDateTime time;
        bool included;  // under PeriodEnd::Included
        bool excluded;  // under PeriodEnd::Excluded
    } cases[] = {
        {QDateTime(QDate(2026, 3, 9), QTime(23, 59, 59)), false, false},
        {QDateTime(QDate(2026, 3, 10), QTime(0, 0)), true, true},
        {QDateTime(QDate(2026, 3, 12), QTime(23, 59, 59, 999)), true, true},
        {QDateTime(QDate(2026, 3, 13), QTime(0, 0)), true, false},
        {QDateTime(QDate(2026, 3, 13), QTime(0, 0, 1)), false, false},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE attaches the instant to any failure inside the loop, so a failed check
        // names its case.
        SCOPED_TRACE(c.time.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(dayPeriod(start, end, PeriodEnd::Included).contains(c.time), c.included);
        EXPECT_EQ(dayPeriod(start, end, PeriodEnd::Excluded).contains(c.time), c.excluded);
    }
    // A start day after the end day holds nothing: the days are not swapped.
    const velmora::DayPeriod backwards = dayPeriod(end, start, PeriodEnd::Included);
    // dayPeriod keeps the days as given. From the 12th to the 10th the end midnight (the 11th)
    // comes before the start (the 12th), so no time is both after the start and before the end.
    EXPECT_FALSE(backwards.contains(QDateTime(QDate(2026, 3, 11), QTime(12, 0))));
}

TEST(DayPeriod, TheStatementsConditionComparesAsTheRuleSays)
{
    // The column text is used as given, brackets included, and each parameter name gets a ':'
    // prefix. Included compares the end with <= and Excluded with <, which matches contains.
    EXPECT_EQ(velmora::dayPeriodCondition(QStringLiteral("날짜"), QStringLiteral("STDate"), QStringLiteral("EDDate"),
                                          PeriodEnd::Included),
              QStringLiteral("날짜 >= :STDate AND 날짜 <= :EDDate"));
    EXPECT_EQ(velmora::dayPeriodCondition(QStringLiteral("[날짜]"), QStringLiteral("StDateA"), QStringLiteral("EdDateA"),
                                          PeriodEnd::Excluded),
              QStringLiteral("[날짜] >= :StDateA AND [날짜] < :EdDateA"));
}
