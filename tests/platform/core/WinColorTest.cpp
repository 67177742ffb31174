#include "platform/core/WinColor.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(WinColor, RedIsTheLowByte)
{
    struct Case {
        WinColor value;
        QColor color;
    } cases[] = {
        {0x000000FF, QColor(255, 0, 0)},   {0x0000FF00, QColor(0, 255, 0)}, {0x00FF0000, QColor(0, 0, 255)},
        {0x00FE9B82, QColor(130, 155, 254)}, {0, QColor(0, 0, 0)},           {0x00FFFFFF, QColor(255, 255, 255)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toQColor(c.value), c.color) << std::hex << c.value;
        EXPECT_EQ(toWinColor(c.color), c.value) << std::hex << c.value;
    }
    EXPECT_EQ(winRgb(8, 55, 114), 7485192);  // the limit label's colour, as the layout stores it
    EXPECT_EQ(toWinColor(QColor(1, 2, 3, 10)), winRgb(1, 2, 3));  // alpha dropped
}

TEST(WinColor, SystemColoursShowWindowsDefaults)
{
    EXPECT_EQ(winInactiveCaption, -16777213);
    EXPECT_EQ(toQColor(winInactiveCaption), QColor(0xBF, 0xCD, 0xDB));
    EXPECT_EQ(toQColor(WinColor(0xFF000012u)), QColor(0, 0, 0));  // button text
    // Any other high byte is not part of the colour.
    EXPECT_EQ(toQColor(WinColor(0x020000FFu)), QColor(255, 0, 0));
}
