/*
 * Pins down formatSensorValue, which turns a reading, its sensor type and a decimal separator into
 * the board's text.
 */
#include "shell/StatusLogic.h"
#include "support/NumberTextCases.h"

#include <gtest/gtest.h>

#include <limits>

TEST(StatusLogic, FormatsByType)
{
    // Type 7 keeps two decimals and type 3 keeps three, both dropping trailing zeros: 12.34567
    // gives "12.35" and "12.346", and -0.0004 rounds to "0" with no minus sign.
    struct Case {
        double value;
        int type;
        const char* text;
    } cases[] = {
        {12.34567, 7, "12.35"},   {12.34567, 3, "12.346"}, {0, 3, "0"},          {1234.5, 3, "1234.5"},
        {2.5, 3, "2.5"},          {2.5, 7, "2.5"},         {-1.0005, 3, "-1.001"}, {-0.0004, 3, "0"},
        {0.0996, 7, "0.1"},       {0.9996, 3, "1"},        {0.0006, 3, "0.001"}, {2.675, 7, "2.68"},
        {99.995, 7, "100"},       {1e15, 3, "1000000000000000"}, {123456789.0, 20, "123456789"},
        {0.00005, 3, "0"},        {-7.25, 7, "-7.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " type " << c.type);
        EXPECT_EQ(formatSensorValue(c.value, c.type, "."), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(formatSensorValue(12.34567, 3, ","), "12,346");
    // NaN comes out as "NAN" rather than as digits.
    EXPECT_EQ(formatSensorValue(std::numeric_limits<double>::quiet_NaN(), 3, "."), "NAN");
}

// The board's "#0.###" writes the same digits as every other place showing a
// reading in "0.###".
TEST(StatusLogic, WritesTheSameDigitsAsEveryOtherPlace)
{
    // Only the shared cases written in format "0.###" apply here; the rest are skipped.
    for (const auto& c : velmora::test::numberTextCases) {
        if (QString::fromLatin1(c.format) == QStringLiteral("0.###")) {
            EXPECT_EQ(formatSensorValue(c.value, 3, "."), QString::fromLatin1(c.text)) << c.value;
        }
    }
}
