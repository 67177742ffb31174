/*
 * Maps Windows colour values to opaque QColors and back: system-colour values go through a fixed
 * table of default looks, all others are read from their low three bytes.
 */
#include "platform/core/WinColor.h"

#include <array>

namespace velmora {

namespace {

// Windows' default look of the system colours 0 to 30 (0xRRGGBB).
constexpr std::array<QRgb, 31> systemColors = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

} // namespace

QColor toQColor(WinColor value)
{
    const auto bits = std::uint32_t(value);
    if ((bits >> 24) == 0xFF) {
        const std::uint32_t index = bits & 0xFF;
        // An index past the table's 31 entries, such as 0xFF0000FF, gives black.
        return index < systemColors.size() ? QColor(systemColors[index]) : QColor(Qt::black);
    }
    // Red is the low byte: 0x0000FF gives pure red.
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

WinColor toWinColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return winRgb(rgb.red(), rgb.green(), rgb.blue());
}

} // namespace velmora
