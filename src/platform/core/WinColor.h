#pragma once
// Colours as the windows keep them: Windows colour values, signed 32-bit,
// 0x00BBGGRR (red in the low byte, blue in the third), the form the settings
// ini file stores and the chart and the colour selector take. This is the one
// conversion between such a value and a QColor.
//
// A value whose high byte is 0xFF names a system colour by its index in the
// low byte (clInactiveCaption is 0xFF000003); it shows as Windows' default
// look of that colour. Any other high byte is ignored.

#include <QColor>

#include <cstdint>

namespace velmora {

using WinColor = std::int32_t;

// The value of a plain colour from its red, green and blue (0 to 255 each).
constexpr WinColor winRgb(int red, int green, int blue)
{
    return WinColor((red & 0xff) | (green & 0xff) << 8 | (blue & 0xff) << 16);
}

inline constexpr WinColor winBlack = 0;
inline constexpr WinColor winWhite = winRgb(255, 255, 255);
// The system colour of an inactive window's caption.
inline constexpr WinColor winInactiveCaption = WinColor(0xFF000003u);

// The colour a value stands for (opaque).
QColor toQColor(WinColor value);
// The value of a colour's red, green and blue; its alpha is dropped.
WinColor toWinColor(const QColor& color);

} // namespace velmora
