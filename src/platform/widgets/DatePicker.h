#pragma once
// The date picker of the windows' period fields: the long Korean date
// ("2026년 3월 10일 화요일", or the format a window sets) and a drop-down
// calendar in which today stands out (bold, underlined).
//
// From the keyboard and the mouse it edits by parts, year, month and day:
// - a click on a part selects that part (a click on the weekday name selects
//   the day); the arrow keys step the selected part;
// - typed digits replace the selected part and move on to the next part once
//   it is complete; the day is the last part typed, the weekday name shown
//   after it follows the date;
// - typed day digits are read by typedDay(): a day the month lacks becomes
//   its last day, shown at once.

#include <QDateEdit>

namespace velmora::widgets {

struct TypedDay {
    int day = 0;            // 0: nothing to show yet (a leading "0")
    bool complete = false;  // no further digit belongs to this day
};

// The day that the digits typed so far into the day part give, in a month
// of `daysInMonth` days. One digit: that day, complete when no day of two
// digits starts with it (4 to 9); "0" waits for the second digit. Two
// digits: complete; "00" gives the 1st, a day past the month's end its last
// day.
TypedDay typedDay(const QString& digits, int daysInMonth);

class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typeDayDigit(QChar digit);
    int dayIndex() const;          // the day number's part
    void selectPart(int index);    // selects the part of that index
    QString dayDigits;  // the digits typed into the day part so far
};

} // namespace velmora::widgets
