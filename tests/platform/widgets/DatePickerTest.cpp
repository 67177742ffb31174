// The period fields' date picker from the keyboard and mouse: a click selects
// the part under it, typed digits replace that part, and a day the month
// does not have is corrected to the month's last day where it shows.

#include "platform/widgets/DatePicker.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using velmora::widgets::DatePicker;
using velmora::widgets::typedDay;

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// Clicks between the first two characters of `part` where the field shows it.
void clickInside(DatePicker& picker, const QString& part)
{
    QLineEdit* edit = picker.findChild<QLineEdit*>();
    const int at = edit->text().indexOf(part) + 1;
    for (int x = 0; x < edit->width(); ++x) {
        if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) == at) {
            QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(x, edit->height() / 2));
            return;
        }
    }
    ADD_FAILURE() << "no place for " << part.toStdString();
}

struct Shown {
    DatePicker picker;
    explicit Shown(const char* format, QDate date)
    {
        picker.setDisplayFormat(u8(format));
        picker.setDate(date);
        picker.resize(260, 24);
        picker.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&picker));
        picker.setFocus();
    }
};

} // namespace

TEST(DatePicker, TypedDayDigits)
{
    struct Case {
        const char* digits;
        int daysInMonth;
        int day;  // 0: nothing to show yet
        bool complete;
    } cases[] = {
        {"0", 31, 0, false}, {"05", 31, 5, true},  {"2", 31, 2, false},  {"20", 31, 20, true},
        {"3", 28, 3, false}, {"30", 28, 28, true}, {"31", 30, 30, true}, {"4", 28, 4, true},
        {"9", 31, 9, true},  {"00", 31, 1, true},  {"29", 29, 29, true}, {"1", 31, 1, false},
    };
    for (const Case& c : cases) {
        const auto typed = typedDay(QString::fromLatin1(c.digits), c.daysInMonth);
        EXPECT_EQ(typed.day, c.day) << c.digits << " of " << c.daysInMonth;
        EXPECT_EQ(typed.complete, c.complete) << c.digits << " of " << c.daysInMonth;
    }
}

TEST(DatePicker, AClickSelectsThePartAndTypedDigitsReplaceIt)
{
    for (const char* format : {"yyyy년 MM월 dd일", "yyyy년 M월 d일 dddd"}) {
        SCOPED_TRACE(format);
        Shown f(format, QDate(2026, 12, 15));
        QLineEdit* edit = f.picker.findChild<QLineEdit*>();

        clickInside(f.picker, QStringLiteral("15"));
        EXPECT_EQ(edit->selectedText(), QStringLiteral("15"));
        QTest::keyClicks(&f.picker, QStringLiteral("20"));
        EXPECT_EQ(f.picker.date(), QDate(2026, 12, 20));

        // The month, then on to the day.
        clickInside(f.picker, QStringLiteral("12"));
        EXPECT_EQ(edit->selectedText(), QStringLiteral("12"));
        QTest::keyClicks(&f.picker, QStringLiteral("0228"));
        EXPECT_EQ(f.picker.date(), QDate(2026, 2, 28));

        // A day the month does not have becomes its last day, where it shows.
        clickInside(f.picker, QStringLiteral("28"));
        QTest::keyClicks(&f.picker, QStringLiteral("30"));
        EXPECT_EQ(f.picker.date(), QDate(2026, 2, 28));
        EXPECT_TRUE(f.picker.text().contains(u8("28일")));
        EXPECT_EQ(edit->selectedText(), QStringLiteral("28"));
        // The day stays selected for the next digits, also before the weekday.
        QTest::keyClicks(&f.picker, QStringLiteral("9"));
        EXPECT_EQ(f.picker.date(), QDate(2026, 2, 9));

        // A click on the weekday name selects the day.
        if (f.picker.text().contains(u8("월요일"))) {
            clickInside(f.picker, u8("월요일"));
            EXPECT_EQ(edit->selectedText(), QStringLiteral("9"));
        }

        // A year back: a click on the year and one key.
        clickInside(f.picker, QStringLiteral("2026"));
        EXPECT_EQ(edit->selectedText(), QStringLiteral("2026"));
        QTest::keyClick(&f.picker, Qt::Key_Down);
        EXPECT_EQ(f.picker.date(), QDate(2025, 2, 9));
    }
}
