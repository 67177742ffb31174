#include "platform/widgets/DatePicker.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextCharFormat>

#include <algorithm>

namespace velmora::widgets {

TypedDay typedDay(const QString& digits, int daysInMonth)
{
    const int value = digits.toInt();
    if (digits.size() < 2)
        return {value, value > 3};
    return {std::clamp(value, 1, std::max(daysInMonth, 1)), true};
}

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent)
{
    setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
    setDisplayFormat(QStringLiteral("yyyy년 M월 d일 dddd"));
    setCalendarPopup(true);
    QTextCharFormat today;
    today.setFontWeight(QFont::Bold);
    today.setFontUnderline(true);
    calendarWidget()->setDateTextFormat(QDate::currentDate(), today);
    lineEdit()->installEventFilter(this);
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The line edit ends the click first (placing the cursor, or ending
        // a drag); a plain click then selects the part it landed on.
        static_cast<QObject*>(lineEdit())->event(event);
        dayDigits.clear();
        if (!lineEdit()->hasSelectedText() && currentSection() != NoSection)
            selectPart(currentSection() == DaySection ? dayIndex() : currentSectionIndex());
        return true;
    }
    return QDateEdit::eventFilter(watched, event);
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool digit = text.size() == 1 && text[0].isDigit() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (digit && currentSection() == DaySection && !isReadOnly()) {
        typeDayDigit(text[0]);
        event->accept();
        return;
    }
    dayDigits.clear();
    QDateEdit::keyPressEvent(event);
}

void DatePicker::focusOutEvent(QFocusEvent* event)
{
    dayDigits.clear();
    QDateEdit::focusOutEvent(event);
}

void DatePicker::typeDayDigit(QChar digit)
{
    dayDigits += digit;
    const QDate shown = date();
    const TypedDay typed = typedDay(dayDigits, shown.daysInMonth());
    if (typed.day > 0)
        setDate(QDate(shown.year(), shown.month(), typed.day));
    if (typed.complete)
        dayDigits.clear();
    // The day stays selected: the next digits replace it again.
    selectPart(dayIndex());
}

int DatePicker::dayIndex() const
{
    // The day's number comes before the weekday's name, which counts as a
    // day part too.
    for (int i = 0; i < sectionCount(); ++i)
        if (sectionAt(i) == DaySection)
            return i;
    return currentSectionIndex();
}

void DatePicker::selectPart(int index)
{
    // setSelectedSection() selects the next part of the kind after the
    // current one: the one before is made current first.
    if (index < 0 || index >= sectionCount())
        return;
    setCurrentSectionIndex(index > 0 ? index - 1 : sectionCount() - 1);
    setSelectedSection(sectionAt(index));
}

} // namespace velmora::widgets
