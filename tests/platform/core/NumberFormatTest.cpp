// What a number format says about decimals, and "#0.##"-style texts.

#include "platform/core/NumberFormat.h"

#include <gtest/gtest.h>

using velmora::formatFloat;
using velmora::parseNumberFormat;

TEST(NumberFormat, DecimalsAndGroupingOfAFormat)
{
    struct Case {
        const char* format;
        bool general;
        int minDecimals, maxDecimals;
        bool grouping;
    };
    // Spaces around " 0.### " are ignored. The empty, percent and two-point formats come back as
    // general, and for those decimals and grouping go unchecked. Twenty optional places are capped
    // at 15.
    const Case cases[] = {
        {"0.000", false, 3, 3, false}, {"#0.##", false, 0, 2, false}, {"0.0#", false, 1, 2, false},
        {"#,##0.00", false, 2, 2, true}, {"0", false, 0, 0, false},   {" 0.### ", false, 0, 3, false},
        {"", true, 0, 0, false},       {"0.00%", true, 0, 0, false},  {"0.0.0", true, 0, 0, false},
        {"0.####################", false, 0, 15, false},
    };
    for (const Case& c : cases) {
        const velmora::NumberStyle s = parseNumberFormat(QString::fromLatin1(c.format));
        EXPECT_EQ(s.general, c.general) << c.format;
        if (!c.general) {
            EXPECT_EQ(s.minDecimals, c.minDecimals) << c.format;
            EXPECT_EQ(s.maxDecimals, c.maxDecimals) << c.format;
            EXPECT_EQ(s.grouping, c.grouping) << c.format;
        }
    }
}

TEST(NumberFormat, FormatFloatRoundsOnFifteenDigitsAndDropsTrailingZeros)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // 2.675 and 1.005 are stored a hair below their written value, yet still round up because
    // rounding works on 15 significant digits. Halves round away from zero, -0.004 gives "0"
    // rather than "-0", and 9.999 becomes "10.00" and then "10" once trailing zeros are dropped.
    const Case cases[] = {
        {2.675, 2, "2.68"}, {1.005, 2, "1.01"}, {0.5, 0, "1"},   {-0.5, 0, "-1"}, {-0.004, 2, "0"},
        {1.10, 2, "1.1"},   {100, 2, "100"},    {9.999, 2, "10"}, {0.01, 1, "0"}, {123.456, 0, "123"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFloat(c.value, c.decimals, QStringLiteral(".")), QString::fromLatin1(c.text))
            << c.value << " / " << c.decimals;
    // The separator argument replaces the decimal point.
    EXPECT_EQ(formatFloat(-1.25, 2, QStringLiteral(",")), QStringLiteral("-1,25"));
    // Infinity gives the text "-INF", not a number.
    EXPECT_EQ(formatFloat(-std::numeric_limits<double>::infinity(), 2, QStringLiteral(".")), QStringLiteral("-INF"));
}
