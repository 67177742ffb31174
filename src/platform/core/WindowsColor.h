#pragma once
// Colours as the settings and the sensor presets store them: a Windows colour
// value, a signed 32-bit integer laid out 0x00BBGGRR (red in the low byte).
// Two special forms exist besides plain colours:
// - 0xFF0000nn: the system colour number nn (window, caption, button face...),
//   given here as Windows shows it by default;
// - "none" (0x1FFFFFFF) and "default" (0x20000000): no colour of its own;
//   these read as an invalid QColor, and the caller uses its own default.
// Any other value takes its low three bytes as blue, green and red.

#include <QColor>

#include <cstdint>
#include <iterator>

namespace velmora {

inline constexpr std::int32_t windowsColorNone = 0x1FFFFFFF;
inline constexpr std::int32_t windowsColorDefault = 0x20000000;

inline QColor colorFromWindows(std::int32_t value)
{
    if (value == windowsColorNone || value == windowsColorDefault)
        return {};
    const auto bits = std::uint32_t(value);
    if ((bits & 0xFF000000u) == 0xFF000000u) {
        // The default Windows system colours, by number (COLOR_SCROLLBAR = 0 ...).
        static constexpr std::uint32_t system[] = {
            0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
            0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
            0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
            0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};
        const std::uint32_t index = bits & 0xFFu;
        const std::uint32_t bgr = index < std::size(system) ? system[index] : 0x000000u;
        return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    }
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

inline std::int32_t windowsFromColor(const QColor& color)
{
    if (!color.isValid())
        return windowsColorNone;
    return std::int32_t(std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) |
                        (std::uint32_t(color.blue()) << 16));
}

} // namespace velmora
