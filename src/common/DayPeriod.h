#pragma once
// The period a user picks as two days in the chart, displacement and data
// search windows: from 00:00 of the start day to 00:00 of the day after the
// end day, so the end day counts whole. Whether a reading stamped exactly at
// that last 00:00 still belongs to the period is each window's comparison:
// the chart and the data search compare "<=" (it does), the displacement
// window "<" (it does not). A start day after the end day gives an empty
// period; nothing swaps them.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace velmora {

enum class PeriodEnd {
    Included,  // reading time <= end
    Excluded,  // reading time < end
};

struct DayPeriod {
    QDateTime start;  // 00:00 of the start day, local time
    QDateTime end;    // 00:00 of the day after the end day, local time
    PeriodEnd endRule = PeriodEnd::Included;

    // Whether a reading at `time` lies in the period under its end rule.
    bool contains(const QDateTime& time) const;
};

DayPeriod dayPeriod(const QDate& startDay, const QDate& endDay, PeriodEnd endRule);

// The statement's condition on a date column between two named parameters,
// with the comparison of `endRule`: dayPeriodCondition("날짜", "STDate",
// "EDDate", PeriodEnd::Included) gives "날짜 >= :STDate AND 날짜 <= :EDDate".
QString dayPeriodCondition(const QString& column, const QString& startParam, const QString& endParam,
                           PeriodEnd endRule);

} // namespace velmora
