#include "platform/core/NumberText.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// The 15 significant digits of a magnitude; the first stands at 10^exponent.
struct Significant {
    QString digits;
    int exponent = 0;
};

Significant significant(double magnitude)
{
    const QString sci = QString::number(magnitude, 'e', 14);  // "d.dddddddddddddde±x"
    const qsizetype ePos = sci.indexOf(QLatin1Char('e'));
    Significant s;
    s.exponent = sci.mid(ePos + 1).toInt();
    s.digits = sci.left(ePos);
    s.digits.remove(QLatin1Char('.'));
    return s;
}

// A value rounded half away from zero at `decimals` places: the digits before
// the separator (at least "0") and exactly `decimals` digits after it.
struct Rounded {
    QString whole;
    QString fraction;
    bool isZero() const
    {
        return whole == QLatin1String("0") && fraction.count(QLatin1Char('0')) == fraction.size();
    }
};

Rounded rounded(double value, int decimals)
{
    const Significant s = significant(std::fabs(value));
    int intDigits = s.exponent + 1;
    const int keep = intDigits + decimals;  // digits kept from the first one
    QString kept;
    if (keep >= 0) {
        kept = s.digits.left(keep);
        while (kept.size() < keep)
            kept += QLatin1Char('0');
        if (keep < s.digits.size() && s.digits[keep] >= QLatin1Char('5')) {
            qsizetype i = kept.size() - 1;
            for (; i >= 0; --i) {
                if (kept[i] != QLatin1Char('9')) {
                    kept[i] = QChar(kept[i].unicode() + 1);
                    break;
                }
                kept[i] = QLatin1Char('0');
            }
            if (i < 0) {
                kept.prepend(QLatin1Char('1'));
                ++intDigits;
            }
        }
    }
    Rounded r;
    if (intDigits > 0) {
        r.whole = kept.left(intDigits);
        r.fraction = kept.mid(intDigits);
    } else {
        r.fraction = (QString(-intDigits, QLatin1Char('0')) + kept).left(decimals);
    }
    while (r.whole.size() > 1 && r.whole.front() == QLatin1Char('0'))
        r.whole.remove(0, 1);
    if (r.whole.isEmpty())
        r.whole = QStringLiteral("0");
    while (r.fraction.size() < decimals)
        r.fraction += QLatin1Char('0');
    return r;
}

std::optional<QString> notFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return std::nullopt;
}

QString joined(double value, const Rounded& r, const QString& decimalPoint)
{
    QString out = r.whole;
    if (!r.fraction.isEmpty())
        out += decimalPoint + r.fraction;
    if (value < 0 && !r.isZero())
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace

QString formatNumber(double value, const NumberStyle& style, const QString& decimalPoint,
                     const QString& groupSeparator)
{
    if (style.general)
        return formatGeneral(value, decimalPoint);
    if (auto special = notFinite(value))
        return *special;
    const int most = std::max(style.maxDecimals, 0);
    Rounded r = rounded(value, most);
    const qsizetype least = std::clamp(style.minDecimals, 0, most);
    while (r.fraction.size() > least && r.fraction.back() == QLatin1Char('0'))
        r.fraction.chop(1);
    QString out = joined(value, r, decimalPoint);
    if (style.grouping) {
        const qsizetype begin = out.startsWith(QLatin1Char('-')) ? 1 : 0;
        for (qsizetype at = begin + r.whole.size() - 3; at > begin; at -= 3)
            out.insert(at, groupSeparator);
    }
    return out;
}

QString formatFixed(double value, int decimals, const QString& decimalPoint)
{
    NumberStyle style;
    style.general = false;
    style.minDecimals = style.maxDecimals = decimals;
    return formatNumber(value, style, decimalPoint);
}

QString formatTrimmed(double value, int decimals, const QString& decimalPoint)
{
    NumberStyle style;
    style.general = false;
    style.maxDecimals = decimals;
    return formatNumber(value, style, decimalPoint);
}

QString formatGeneral(double value, const QString& decimalPoint)
{
    if (auto special = notFinite(value))
        return *special;
    Significant s = significant(std::fabs(value));
    while (!s.digits.isEmpty() && s.digits.back() == QLatin1Char('0'))
        s.digits.chop(1);
    if (s.digits.isEmpty())
        return QStringLiteral("0");
    QString out;
    if (s.exponent < -5 || s.exponent >= 15) {
        out = s.digits.left(1);
        if (s.digits.size() > 1)
            out += decimalPoint + s.digits.mid(1);
        out += QLatin1Char('E') + QString::number(s.exponent);
    } else if (s.exponent >= 0) {
        QString whole = s.digits.left(s.exponent + 1);
        while (whole.size() < s.exponent + 1)
            whole += QLatin1Char('0');
        out = whole;
        if (s.digits.size() > s.exponent + 1)
            out += decimalPoint + s.digits.mid(s.exponent + 1);
    } else {
        out = QLatin1Char('0') + decimalPoint + QString(-s.exponent - 1, QLatin1Char('0')) + s.digits;
    }
    if (value < 0)
        out.prepend(QLatin1Char('-'));
    return out;
}

std::optional<double> parseNumber(QStringView text, const QLocale& locale)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QLocale strict(locale);
    strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

NumberStyle parseNumberFormat(const QString& format)
{
    NumberStyle style;
    const QString f = format.trimmed();
    if (f.isEmpty())
        return style;
    static const QString allowed = QStringLiteral("0#,.");
    for (const QChar c : f) {
        if (!allowed.contains(c))
            return style;
    }
    const auto dot = f.indexOf(QLatin1Char('.'));
    if (f.count(QLatin1Char('.')) > 1)
        return style;
    style.general = false;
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

} // namespace velmora
