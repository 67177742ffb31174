#include "platform/widgets/SpinEdit.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>

using velmora::widgets::SpinEdit;

namespace {

void typeInto(SpinEdit& edit, const QString& keys)
{
    edit.lineEdit()->selectAll();
    QTest::keyClicks(&edit, keys);
}

// The chart window's value-axis edits: minimum (Tag 1) and maximum (Tag 2),
// one handler for both; the edit that was changed gives way, writing its own
// edit and so running the handler once more inside itself. The axis writes
// are logged with their nesting depth (">" per level).
struct ValueRange {
    SpinEdit minEdit{-10000, 10000, 1, 1};
    SpinEdit maxEdit{-10000, 10000, 1, 1};
    QStringList axis;
    int depth = 0;

    ValueRange()
    {
        minEdit.setTag(1);
        maxEdit.setTag(2);
        minEdit.setValue(-25);
        maxEdit.setValue(25);
        QObject::connect(&minEdit, &SpinEdit::changed, [this](SpinEdit* e) { onChange(e); });
        QObject::connect(&maxEdit, &SpinEdit::changed, [this](SpinEdit* e) { onChange(e); });
    }

    void onChange(SpinEdit* edit)
    {
        ++depth;
        double v = edit->value();
        if (edit->tag() == 1) {
            if (maxEdit.value() < v) {
                v = maxEdit.value();
                minEdit.setValue(v);
            }
            axis << QStringLiteral("%1min=%2").arg(QString(depth, QLatin1Char('>'))).arg(v);
        } else if (edit->tag() == 2) {
            if (minEdit.value() > v) {
                v = minEdit.value();
                maxEdit.setValue(v);
            }
            axis << QStringLiteral("%1max=%2").arg(QString(depth, QLatin1Char('>'))).arg(v);
        }
        --depth;
    }
};

} // namespace

TEST(SpinEdit, WrittenValuesAreLimitedThenRounded)
{
    struct Case {
        double min, max;
        int decimals;
        double written;
        const char* shown;
    } cases[] = {
        {-10000, 10000, 1, 12345.67, "10000.0"}, {-10000, 10000, 1, -24.96, "-25.0"},
        {-10000, 10000, 1, 0.15, "0.2"},         {-10000, 10000, 1, -0.04, "0.0"},
        {-10000, 10000, 1, -20000, "-10000.0"},  {0, 300000, 0, 62.7, "63"},
        {0, 300000, 0, 62.5, "63"},              {0, 300000, 0, 400000, "300000"},
        {0, 300000, 0, -5, "0"},                 {-99, 0, 1, -70.25, "-70.3"},
        {-100, -2, 1, std::numeric_limits<double>::quiet_NaN(), "-100.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        SpinEdit edit(c.min, c.max, c.decimals, 1);
        edit.setValue(c.written);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(edit.value(), QString::fromLatin1(c.shown).toDouble());
    }
}

TEST(SpinEdit, ReadingParsesTheShownText)
{
    SpinEdit edit(-10000, 10000, 1, 1);
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12.3", 12.3}, {"", -10000}, {"-", -10000}, {"abc", -10000}, {"20000", 20000}};
    for (const Case& c : cases) {
        edit.lineEdit()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(edit.value(), c.value) << c.text;
    }
    // A typed text is limited and shown with the decimals when typing ends;
    // an empty one becomes the lower limit.
    typeInto(edit, "20000");
    EXPECT_EQ(edit.value(), 20000);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.text(), "10000.0");
    edit.lineEdit()->clear();
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.text(), "-10000.0");
    // The user's decimal separator.
    edit.setLocale(QLocale(QLocale::German, QLocale::Germany));
    edit.setValue(2.5);
    EXPECT_EQ(edit.text(), "2,5");
    typeInto(edit, "3,75");
    EXPECT_EQ(edit.value(), 3.75);
}

TEST(SpinEdit, EveryChangeToANumberRunsTheHandlerAtOnce)
{
    SpinEdit edit(-10000, 10000, 1, 1);
    QStringList runs;
    QObject::connect(&edit, &SpinEdit::changed, [&](SpinEdit* e) { runs << e->text(); });
    edit.setValue(5);
    EXPECT_EQ(runs, QStringList({"5.0"}));  // before setValue returned
    edit.setValue(5.04);                    // shows "5.0" again: nothing
    edit.setValue(5);
    EXPECT_EQ(runs.size(), 1);
    typeInto(edit, "-7");  // every keystroke that leaves a number
    EXPECT_EQ(runs, QStringList({"5.0", "-7"}));
    QTest::keyClick(&edit, Qt::Key_Return);  // the end of typing writes "-7.0"
    EXPECT_EQ(runs.last(), "-7.0");
}

// What the handler sees while the user types: a text that is not yet a
// number runs nothing until typing ends (Return or the focus leaving), when
// it reads as the lower limit.
TEST(SpinEdit, TypingRunsTheHandlerOnlyForNumbers)
{
    struct Case {
        const char* keys;  // typed over the selected "25.0"; "\b" is Backspace
        QStringList runsWhileTyping;
        QStringList runsWhenTypingEnds;
    } cases[] = {
        {"-", {}, {"-10000.0"}},
        {"-5", {"-5"}, {"-5.0"}},
        {"\b", {}, {"-10000.0"}},
        {"-.5", {"-.5"}, {"-0.5"}},
        {".", {}, {"-10000.0"}},
        {"12a", {"1", "12"}, {"12.0"}},  // the letter is refused
        {"12\b\b", {"1", "12", "1"}, {"-10000.0"}},
        {"7.", {"7", "7."}, {"7.0"}},  // "7." reads as 7
    };
    for (const Case& c : cases) {
        for (const bool byFocus : {false, true}) {
            SCOPED_TRACE(std::string(c.keys) + (byFocus ? " then focus leaves" : " then Return"));
            QWidget form;
            auto* edit = new SpinEdit(-10000, 10000, 1, 1, &form);
            auto* other = new QLineEdit(&form);
            other->move(0, 40);
            edit->setValue(25);
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            edit->setFocus();
            QStringList runs;
            QObject::connect(edit, &SpinEdit::changed, [&](SpinEdit* e) { runs << e->text(); });
            edit->lineEdit()->selectAll();
            for (const QChar k : QString::fromLatin1(c.keys)) {
                if (k == QLatin1Char('\b'))
                    QTest::keyClick(edit, Qt::Key_Backspace);
                else
                    QTest::keyClicks(edit, QString(k));
            }
            EXPECT_EQ(runs, c.runsWhileTyping);
            runs.clear();
            if (byFocus)
                other->setFocus();
            else
                QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(runs, c.runsWhenTypingEnds);
        }
    }
}

TEST(SpinEdit, ChangedEditGivesWayInsideItsOwnHandler)
{
    ValueRange range;
    // Typing 30 into the minimum with 25 in the maximum: "3" applies, "30"
    // writes 25.0 into the minimum, whose nested run applies 25 before the
    // outer run goes on.
    typeInto(range.minEdit, "30");
    EXPECT_EQ(range.minEdit.text(), "25.0");
    EXPECT_EQ(range.axis, QStringList({">min=3", ">>min=25", ">min=25"}));

    // Typing into the maximum below the minimum turns it into the minimum's value.
    range.axis.clear();
    typeInto(range.maxEdit, "2");
    EXPECT_EQ(range.maxEdit.text(), "25.0");
    EXPECT_EQ(range.axis, QStringList({">>max=25", ">max=25"}));

    // Writing from code the text already shown runs nothing.
    range.axis.clear();
    range.minEdit.setValue(25.0);
    range.minEdit.setValue(25.04);
    EXPECT_TRUE(range.axis.isEmpty());
}

TEST(SpinEdit, StepsStayInRange)
{
    SpinEdit depth(-99, 0, 1, 0.5);
    depth.setPageStep(1.0);
    int runs = 0;
    QObject::connect(&depth, &SpinEdit::changed, [&] { ++runs; });
    depth.setValue(-0.3);
    depth.stepBy(1);
    EXPECT_EQ(depth.text(), "0.0");
    QTest::keyClick(&depth, Qt::Key_Up);  // at the top: nothing to change
    EXPECT_EQ(runs, 2);
    QTest::keyClick(&depth, Qt::Key_Down);
    EXPECT_EQ(depth.text(), "-0.5");
    QTest::keyClick(&depth, Qt::Key_PageDown);
    EXPECT_EQ(depth.text(), "-1.5");
}
