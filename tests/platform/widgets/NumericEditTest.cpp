/*
 * Checks how NumericEdit shows and reads numbers. A written value appears with at most two
 * decimals and no trailing zeros, and value() gives back the shown number, not the written one.
 * Typed text keeps its full precision until Return rewrites it in that form. An empty edit reads
 * 0, and the locale's decimal separator is used.
 */
#include "platform/widgets/NumericEdit.h"

#include <QTest>
#include <gtest/gtest.h>

using velmora::widgets::NumericEdit;

TEST(NumericEdit, ShowsAtMostTwoDecimalsAndGivesBackWhatItShows)
{
    struct Case {
        double written;
        const char* shown;
        double read;
    } cases[] = {
        {3.456, "3.46", 3.46}, {2, "2", 2},      {2.5, "2.5", 2.5},     {2.004, "2", 2},
        {-3.455, "-3.46", -3.46}, {0.005, "0.01", 0.01}, {1e-9, "0", 0}, {5, "5", 5},
    };
    NumericEdit edit;
    for (const Case& c : cases) {
        edit.setValue(c.written);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.written;
        EXPECT_EQ(edit.value(), c.read) << c.written;
    }
}

TEST(NumericEdit, TypingEndsInTheDisplayFormat)
{
    NumericEdit edit;
    edit.selectAll();
    QTest::keyClicks(&edit, "1.2345x-");  // the letter and the late sign are refused
    EXPECT_EQ(edit.text(), "1.2345");
    EXPECT_EQ(edit.value(), 1.2345);
    // Return ends typing, so "1.2345" becomes "1.23", and value() follows the new text.
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.text(), "1.23");
    EXPECT_EQ(edit.value(), 1.23);
    edit.clear();
    EXPECT_EQ(edit.value(), 0);

    edit.setLocale(QLocale(QLocale::German, QLocale::Germany));
    edit.setValue(3.456);
    EXPECT_EQ(edit.text(), "3,46");
    EXPECT_EQ(edit.value(), 3.46);
}
