/*
 * Checks SensorCode, which splits a code into an area letter, a two-digit type, a two-digit
 * position, a two-digit sensor number and a one-digit channel. decode reads each number through
 * readDecimal, which throws ConversionError with the offending text when a part is not a plain
 * decimal. encode pads the numbers back to at least two digits. looksLikeCode checks only the
 * code's shape, and portText labels a channel by sensor type.
 */
#include "common/SensorCode.h"

#include <gtest/gtest.h>

using velmora::ConversionError;
using velmora::SensorCode;

TEST(SensorCode, DecodesEveryPart)
{
    // "B2003142" splits as B, 20, 03, 14 and 2.
    const SensorCode c = SensorCode::decode(QStringLiteral("B2003142"));
    EXPECT_EQ(c.area, QStringLiteral("B"));
    EXPECT_EQ(c.type, 20);
    EXPECT_EQ(c.position, 3);
    EXPECT_EQ(c.sensor, 14);
    EXPECT_EQ(c.channel, 2);
}

TEST(SensorCode, UnreadablePartsAreConversionErrorsWithTheTextInTheMessage)
{
    struct Case {
        const char* code;
        const char* message;
    };
    // Each message quotes exactly the part that failed. That is "X1" for the type, " x" for the
    // position and "Z" for the channel. A seven-character code leaves the channel empty, so it
    // quotes ''.
    for (const Case& c : {Case{"AX101011", "'X1' is not a valid integer value"},
                          Case{"A05 x011", "' x' is not a valid integer value"},
                          Case{"A050101Z", "'Z' is not a valid integer value"},
                          Case{"A050101", "'' is not a valid integer value"}}) {
        try {
            SensorCode::decode(QString::fromUtf8(c.code));
            ADD_FAILURE() << c.code << " decoded";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.code;
        }
    }
    // The sensor number is not needed: an odd one does not stop the rest.
    EXPECT_EQ(SensorCode::decode(QStringLiteral("A0501ab1")).channel, 1);
}

TEST(SensorCode, ReadDecimalTakesSignsAndBlanksButNothingElse)
{
    EXPECT_EQ(velmora::readDecimal(QStringLiteral("07")), 7);
    EXPECT_EQ(velmora::readDecimal(QStringLiteral(" 12 ")), 12);
    EXPECT_EQ(velmora::readDecimal(QStringLiteral("-3")), -3);
    // A lone sign, fractions, hex forms with 0x or $, exponents and a non-ASCII digit are all
    // rejected, as is empty text.
    for (const char* bad : {"", "-", "1.5", "0x1", "$1A", "1e2", "٣"})
        EXPECT_THROW(velmora::readDecimal(QString::fromUtf8(bad)), ConversionError) << bad;
}

TEST(SensorCode, TypeOfACode)
{
    // The type is the two characters after the area letter, so "B0811010" gives 8.
    EXPECT_EQ(velmora::sensorTypeOf(QStringLiteral("B0811010")), 8);
    EXPECT_EQ(velmora::sensorTypeOf(QStringLiteral("A2011351")), 20);
    EXPECT_EQ(velmora::sensorTypeOf(QStringLiteral("B0711011")), 7);
    EXPECT_THROW(velmora::sensorTypeOf(QStringLiteral("AXY11011")), ConversionError);
    EXPECT_THROW(velmora::sensorTypeOf(QStringLiteral("A")), ConversionError);
}

TEST(SensorCode, EncodesTwoDigitsPerNumberAndOneForTheChannel)
{
    struct Case {
        const char* area;
        int type, position, sensor, channel;
        const char* code;
    };
    // Numbers are padded to two digits, and wider ones are written whole: type 123 and sensor 100
    // stay as they are, and channel 12 takes two characters. A negative type becomes "-05", so an
    // encoded code can be longer than eight characters.
    for (const Case& c : {Case{"A", 20, 11, 1, 1, "A2011011"}, Case{"B", 8, 11, 7, 0, "B0811070"},
                          Case{"?", 0, 0, 0, 1, "?0000001"}, Case{"C", 123, 5, 100, 12, "C1230510012"},
                          Case{"A", -5, 1, 2, 3, "A-0501023"}}) {
        const QString code = SensorCode::encode(QString::fromUtf8(c.area), c.type, c.position, c.sensor, c.channel);
        EXPECT_EQ(code, QString::fromUtf8(c.code));
    }
    // What decoding reads is what encoding wrote.
    const SensorCode decoded = SensorCode::decode(QStringLiteral("B0312051"));
    EXPECT_EQ(decoded.encode(), QStringLiteral("B0312051"));
}

TEST(SensorCode, LooksLikeCode)
{
    // Only the shape is checked: exactly eight characters, a letter of either case, then seven
    // digits.
    EXPECT_TRUE(SensorCode::looksLikeCode(QStringLiteral("A0101011")));
    EXPECT_TRUE(SensorCode::looksLikeCode(QStringLiteral("c2001012")));
    for (const char* no : {"A010101", "A01010111", "10101011", "A01010a1", "수위계 1"})
        EXPECT_FALSE(SensorCode::looksLikeCode(QString::fromUtf8(no))) << no;
}

TEST(SensorCode, PortText)
{
    struct Case {
        int channel, type;
        const char* text;
    };
    // Channel 0 always gives 통합. For the types 2, 9, 12, 20 and 28 shown, channel 1 gives X축 and
    // channels 2, 3 and 9 give Y축. For the types 1, 5 and 21 shown, the text is the channel number
    // followed by 포트.
    for (const Case& c : {Case{0, 2, "통합"}, Case{0, 5, "통합"}, Case{0, 20, "통합"},
                          Case{1, 9, "X축"}, Case{1, 2, "X축"}, Case{1, 12, "X축"}, Case{1, 20, "X축"},
                          Case{2, 20, "Y축"}, Case{3, 28, "Y축"}, Case{9, 2, "Y축"},
                          Case{1, 5, "1 포트"}, Case{3, 5, "3 포트"}, Case{9, 1, "9 포트"}, Case{2, 21, "2 포트"}})
        EXPECT_EQ(velmora::portText(c.channel, c.type), QString::fromUtf8(c.text)) << c.channel << "/" << c.type;
}
