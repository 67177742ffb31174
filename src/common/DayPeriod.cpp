/*
 * Builds day periods and their SQL date conditions, with the end comparison following the period's
 * PeriodEnd rule.
 */
#include "common/DayPeriod.h"

namespace velmora {

bool DayPeriod::contains(const QDateTime& time) const
{
    if (time < start)
        return false;
    return endRule == PeriodEnd::Included ? time <= end : time < end;
}

DayPeriod dayPeriod(const QDate& startDay, const QDate& endDay, PeriodEnd endRule)
{
    // The end is midnight after the end day: days 3 to 5 give a start of the 3rd at 00:00 and an
    // end of the 6th at 00:00.
    return {QDateTime(startDay, QTime(0, 0)), QDateTime(endDay.addDays(1), QTime(0, 0)), endRule};
}

QString dayPeriodCondition(const QString& column, const QString& startParam, const QString& endParam,
                           PeriodEnd endRule)
{
    const QString endComparison = endRule == PeriodEnd::Included ? QStringLiteral(" <= :") : QStringLiteral(" < :");
    return column + QStringLiteral(" >= :") + startParam + QStringLiteral(" AND ") + column + endComparison + endParam;
}

} // namespace velmora
