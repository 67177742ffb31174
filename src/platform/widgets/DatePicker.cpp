#include "platform/widgets/DatePicker.h"

#include <QCalendarWidget>
#include <QTextCharFormat>

namespace velmora::widgets {

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent)
{
    setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
    setDisplayFormat(QStringLiteral("yyyy년 M월 d일 dddd"));
    setCalendarPopup(true);
    QTextCharFormat today;
    today.setFontWeight(QFont::Bold);
    today.setFontUnderline(true);
    calendarWidget()->setDateTextFormat(QDate::currentDate(), today);
}

} // namespace velmora::widgets
