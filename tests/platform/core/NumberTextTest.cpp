/*
 * Checks how numbers become text and how text becomes numbers. It covers fixed and trimmed
 * decimals, display formats parsed from format strings, the general form, locale parsing, the
 * fields of a parsed format, and the ASCII writer. The table in support/NumberTextCases.h drives
 * two of the tests. The ASCII test holds formatNumberAscii to exactly formatNumber's text for
 * every row of that table.
 */
#include "platform/core/NumberText.h"
#include "support/NumberTextCases.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velmora;

TEST(NumberText, FixedAndTrimmedRoundHalfAwayOnTheDigitsShown)
{
    struct Case {
        double value;
        int decimals;
        const char* fixed;
        const char* trimmed;
    } cases[] = {
        {24, 1, "24.0", "24"},           {-24.96, 1, "-25.0", "-25"},   {0.15, 1, "0.2", "0.2"},
        {2.675, 2, "2.68", "2.68"},      {-3.455, 2, "-3.46", "-3.46"}, {3.456, 2, "3.46", "3.46"},
        {2.004, 2, "2.00", "2"},         {2.5, 2, "2.50", "2.5"},       {-0.04, 1, "0.0", "0"},
        {62.5, 0, "63", "63"},           {62.7, 0, "63", "63"},         {0.0996, 1, "0.1", "0.1"},
        {99.995, 2, "100.00", "100"},    {0.006, 1, "0.0", "0"},        {1e15, 0, "1000000000000000", "1000000000000000"},
        {-10000, 1, "-10000.0", "-10000"},
    };
    for (const Case& c : cases) {
        // Tags every failure inside the loop with the value and decimals of its row.
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.decimals);
        EXPECT_EQ(formatFixed(c.value, c.decimals, "."), QString::fromLatin1(c.fixed));
        EXPECT_EQ(formatTrimmed(c.value, c.decimals, "."), QString::fromLatin1(c.trimmed));
    }
    // The third argument is the decimal separator, so a comma replaces the point.
    EXPECT_EQ(formatFixed(-2.5, 1, ","), "-2,5");
    // NaN and infinities give fixed words whatever the decimals are, with the sign kept for
    // negative infinity.
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::quiet_NaN(), 1, "."), "NAN");
    EXPECT_EQ(formatTrimmed(-std::numeric_limits<double>::infinity(), 2, "."), "-INF");
}

// The one text of a number in its format, as the board, the grid and the
// workbook's files write it (their own tests hold them to the same table).
TEST(NumberText, FormatsWriteTheDigitsShown)
{
    // Each row of the shared table gives a value, a format string and the expected text, and the
    // format is parsed anew for each row.
    for (const auto& c : velmora::test::numberTextCases)
        EXPECT_EQ(formatNumber(c.value, parseNumberFormat(QString::fromLatin1(c.format)), "."), QString::fromLatin1(c.text))
            << c.value << " at " << c.format;
    // "0.0##" keeps at least one decimal and at most three, so 3.1004 rounds to 3.100 and trims to
    // "3.1", while 2.0 keeps "2.0". An empty format is the general form, so 1e20 gives "1E20".
    struct Case {
        double value;
        const char* format;
        const char* text;
    } cases[] = {
        {1234567.891, "#,##0.00", "1,234,567.89"}, {-1234.5, "#,##0.00", "-1,234.50"}, {999.995, "#,##0.00", "1,000.00"},
        {-123.4, "#,##0.##", "-123.4"},            {2.5, "0", "3"},                    {3.1004, "0.0##", "3.1"},
        {2.0, "0.0##", "2.0"},                     {1e20, "", "1E20"},                 {0.1, "", "0.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value, parseNumberFormat(QString::fromLatin1(c.format)), "."), QString::fromLatin1(c.text))
            << c.value << " at " << c.format;
    // The fourth argument is the grouping separator, so a comma decimal with point grouping gives
    // "1.234,50".
    EXPECT_EQ(formatNumber(1234.5, parseNumberFormat("#,##0.00"), ",", "."), "1.234,50");
}

// The general form uses plain digits up to 123456789012345 but switches to an exponent at 1e15.
// Small numbers stay plain at 0.00001 but not at 1.5e-6. The value 0.1 + 0.2, which is not exactly
// 0.3 as a double, still prints "0.3", and -0.0 prints "0".
TEST(NumberText, GeneralIsTheShortestForm)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {24.0, "24"},       {-24.0, "-24"},   {2.5, "2.5"},      {0.1 + 0.2, "0.3"}, {0, "0"},
        {-0.0, "0"},        {1e20, "1E20"},   {1.5e-6, "1.5E-6"}, {0.00001, "0.00001"}, {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},     {-7.25e-7, "-7.25E-7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatGeneral(c.value, "."), QString::fromLatin1(c.text)) << c.value;
    EXPECT_EQ(formatGeneral(-2.5, ","), "-2,5");
}

// parseNumber gives an empty optional for anything it refuses. It accepts surrounding spaces, a
// leading plus and an exponent. It refuses group separators, trailing letters, inf, nan, blanks,
// and the other locale's decimal point.
TEST(NumberText, ParsesTheLocalesNotationOnly)
{
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* text;
        // A reference to the local locales c and german, which outlive the array.
        const QLocale& locale;
        std::optional<double> value;
    } cases[] = {
        {"24", c, 24.0},        {" -2.5 ", c, -2.5}, {"+3", c, 3.0},        {"1E20", c, 1e20},
        {"2,5", german, 2.5},   {"2.5", german, {}}, {"1,000", c, {}},      {"", c, {}},
        {"  ", c, {}},          {"abc", c, {}},      {"12abc", c, {}},      {"inf", c, {}},
        {"nan", c, {}},         {"1.2.3", c, {}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(parseNumber(QString::fromLatin1(k.text), k.locale), k.value) << k.text;
}

// The minimum decimals count the 0 places after the point, and the maximum counts 0 and #
// together. A comma before the point turns grouping on, and surrounding spaces are allowed. A
// percent sign or a second point makes the format general, and twenty # places are capped at 15.
TEST(NumberText, DecimalsAndGroupingOfAFormat)
{
    struct Case {
        const char* format;
        bool general;
        int minDecimals, maxDecimals;
        bool grouping;
    };
    const Case cases[] = {
        {"0.000", false, 3, 3, false}, {"#0.##", false, 0, 2, false}, {"0.0#", false, 1, 2, false},
        {"#,##0.00", false, 2, 2, true}, {"0", false, 0, 0, false},   {" 0.### ", false, 0, 3, false},
        {"", true, 0, 0, false},       {"0.00%", true, 0, 0, false},  {"0.0.0", true, 0, 0, false},
        {"0.####################", false, 0, 15, false},
    };
    for (const Case& c : cases) {
        const NumberStyle s = parseNumberFormat(QString::fromLatin1(c.format));
        EXPECT_EQ(s.general, c.general) << c.format;
        // Decimals and grouping are only compared for non-general formats, because the cases do
        // not pin them for general ones.
        if (!c.general) {
            EXPECT_EQ(s.minDecimals, c.minDecimals) << c.format;
            EXPECT_EQ(s.maxDecimals, c.maxDecimals) << c.format;
            EXPECT_EQ(s.grouping, c.grouping) << c.format;
        }
    }
}

// The grid's search walks numbers as ASCII: the same digits, any separator,
// nothing for what has no plain text.
TEST(NumberText, AsciiTextsAreTheSameDigits)
{
    // Room for the longest text checked below: 309 integer digits of the largest double, plus a
    // point and three decimals, gives 313 characters.
    char out[400];
    for (const auto& c : velmora::test::numberTextCases) {
        const NumberStyle style = parseNumberFormat(QString::fromLatin1(c.format));
        // Returns the number of characters written; the buffer is not terminated, so the length
        // bounds the QString.
        const int n = formatNumberAscii(c.value, style, ',', out);
        EXPECT_EQ(QString::fromLatin1(out, n), formatNumber(c.value, style, ",")) << c.value << " at " << c.format;
    }
    const NumberStyle three = parseNumberFormat("0.000");
    const double largest = std::numeric_limits<double>::max();
    const int n = formatNumberAscii(largest, three, '.', out);
    // The largest double has 309 integer digits, and "0.000" adds four characters, giving 313.
    ASSERT_EQ(n, 309 + 4);
    EXPECT_EQ(std::string(out, 4), "1797");
    EXPECT_EQ(std::string(out + 309, 4), ".000");
    // -1 means no text was written: NaN, infinity, the general form and grouped formats all give
    // it.
    EXPECT_EQ(formatNumberAscii(std::numeric_limits<double>::quiet_NaN(), three, '.', out), -1);
    EXPECT_EQ(formatNumberAscii(-std::numeric_limits<double>::infinity(), three, '.', out), -1);
    EXPECT_EQ(formatNumberAscii(1.5, parseNumberFormat(""), '.', out), -1);
    EXPECT_EQ(formatNumberAscii(1234.5, parseNumberFormat("#,##0.00"), '.', out), -1);
}
