/*
 * Reads a digit pattern into a NumberStyle and writes a value with a fixed number of decimals. The
 * rounding is done by hand on the value's 15 significant decimal digits, not on its binary value.
 */
#include "platform/core/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace velmora {

NumberStyle parseNumberFormat(const QString& format)
{
    NumberStyle style;
    const QString f = format.trimmed();
    if (f.isEmpty())
        return style;
    static const QString allowed = QStringLiteral("0#,.");
    for (const QChar c : f) {
        // Any other character, or a second point below, leaves the style general.
        if (!allowed.contains(c))
            return style;
    }
    const auto dot = f.indexOf(QLatin1Char('.'));
    if (f.count(QLatin1Char('.')) > 1)
        return style;
    style.general = false;
    // Only a comma before the point groups: "#,##0.0#" gives grouping, at least 1 decimal and at
    // most 2.
    style.grouping = f.left(dot < 0 ? f.size() : dot).contains(QLatin1Char(','));
    if (dot >= 0) {
        for (const QChar c : f.mid(dot + 1)) {
            if (c == QLatin1Char('0')) {
                ++style.minDecimals;
                ++style.maxDecimals;
            } else if (c == QLatin1Char('#')) {
                ++style.maxDecimals;
            }
        }
    }
    style.maxDecimals = std::min(style.maxDecimals, 15);
    style.minDecimals = std::min(style.minDecimals, style.maxDecimals);
    return style;
}

QString formatFloat(double value, int decimals, const QString& decimalPoint)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // The value's 15 significant digits: "d.dddddddddddddde±x".
    const QString sci = QString::number(std::fabs(value), 'e', 14);
    const int ePos = int(sci.indexOf(QLatin1Char('e')));
    const int exponent = sci.mid(ePos + 1).toInt();
    QString digits = sci.left(ePos);
    digits.remove(QLatin1Char('.'));  // 15 digits; the first stands at 10^exponent
    // Integer digits: exponent + 1; keep that many plus `decimals`.
    const int keep = exponent + 1 + decimals;
    QString kept;
    int intDigits = exponent + 1;
    if (keep >= 0) {
        kept = digits.left(std::min(keep, int(digits.size())));
        while (kept.size() < keep)
            kept += QLatin1Char('0');
        // Rounds half up on the first dropped digit. For 2.675 the digits are 267500…, keep 3
        // gives "267", and the dropped '5' carries it to "268", written as 2.68.
        if (keep < digits.size() && digits[keep] >= QLatin1Char('5')) {
            // Carry from the right.
            int i = int(kept.size()) - 1;
            for (; i >= 0; --i) {
                if (kept[i] == QLatin1Char('9')) {
                    kept[i] = QLatin1Char('0');
                } else {
                    kept[i] = QChar(kept[i].unicode() + 1);
                    break;
                }
            }
            // A carry through all nines adds a leading digit: 9.996 at 2 decimals becomes "1000"
            // with two whole digits, written as 10.
            if (i < 0) {
                kept.prepend(QLatin1Char('1'));
                ++intDigits;
            }
        }
    }
    // Place the digits around the separator.
    QString whole, fraction;
    if (intDigits > 0) {
        whole = kept.left(intDigits);
        fraction = kept.mid(intDigits);
    } else {
        // Below the first kept place, the fraction gets leading zeros and is cut to `decimals`.
        // For -0.006 at 2 decimals, the carry gives "1" at intDigits -1, then "01", written as
        // -0.01.
        fraction = QString(-intDigits, QLatin1Char('0')) + kept;
        fraction = fraction.left(decimals);
    }
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    QString out = whole;
    if (!fraction.isEmpty())
        out += decimalPoint + fraction;
    // A value that rounds to nothing, such as -0.004 at 2 decimals, gets no minus sign.
    const bool zero = whole == QLatin1String("0") && fraction.isEmpty();
    if (value < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace velmora
