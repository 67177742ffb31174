/*
 * Writes doubles as text with a style's decimals, with fixed or trimmed decimals, or in a general
 * form of up to 15 significant digits. It also parses locale text and digit patterns. Fixed
 * decimals go through formatNumberAscii, which tries scaled-integer rounding first and falls back
 * to round() on the 15 digits when near a tie, so both paths give the same digits.
 */
#include "platform/core/NumberText.h"

#include <algorithm>
#include <charconv>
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

// A finite value rounded half away from zero at `decimals` places (at most
// 15) on its 15 significant digits, as ASCII: the digits before the point (at
// least one) and exactly `decimals` after it.
struct Rounded {
    char whole[328];  // up to 309 digits
    int wholeLength = 0;
    char fraction[16];
    int fractionLength = 0;
    // Decides whether a negative value keeps its minus sign: only a result other than 0 with
    // all-zero decimals does.
    bool isZero() const
    {
        if (wholeLength != 1 || whole[0] != '0')
            return false;
        return std::all_of(fraction, fraction + fractionLength, [](char c) { return c == '0'; });
    }
};

void round(double value, int decimals, Rounded& r)
{
    // "d.dddddddddddddde±x": the 15 significant digits, the first at 10^exponent.
    char sci[32];
    // to_chars with precision 14 writes a digit, a point, 14 digits, 'e' and a signed exponent, so
    // the digits sit at fixed offsets and the sign is at index 17. from_chars takes no plus sign,
    // so a '+' is skipped.
    const auto written = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 14);
    char digits[15];
    digits[0] = sci[0];
    std::copy(sci + 2, sci + 16, digits + 1);
    int exponent = 0;
    const char* e = sci + 17;
    std::from_chars(e + (*e == '+' ? 1 : 0), written.ptr, exponent);

    int intDigits = exponent + 1;
    const int keep = intDigits + decimals;  // digits kept from the first one
    char kept[340];
    int keptLength = 0;
    // kept[0] is left free for a carry out of the first digit; digits past the 15th are zeros.
    if (keep >= 0) {
        for (; keptLength < keep; ++keptLength)
            kept[keptLength + 1] = keptLength < 15 ? digits[keptLength] : '0';
        // At keep 15 or more every significant digit is kept and nothing rounds; otherwise the
        // first dropped digit decides, on the magnitude, so halves round away from zero.
        if (keep < 15 && digits[keep] >= '5') {
            int i = keptLength;
            for (; i >= 1; --i) {
                if (kept[i] != '9') {
                    ++kept[i];
                    break;
                }
                kept[i] = '0';
            }
            // Every kept digit was a nine, or none was kept. For 0.996 at 2 decimals, "99" carries
            // to "100" with kept[0] = '1', and the whole part gains a digit.
            if (i < 1) {
                kept[0] = '1';  // one more digit in front
                ++intDigits;
                ++keptLength;
            }
        }
    }
    // kept[1..] holds the digits, or kept[0..] when a carry added one.
    const char* k = kept + (keptLength > keep ? 0 : 1);
    r.wholeLength = 0;
    r.fractionLength = 0;
    if (intDigits > 0) {
        int i = 0;
        // Leading zeros of the whole part are skipped, but its last digit stays, so the whole part
        // is never empty.
        while (i < intDigits - 1 && k[i] == '0')
            ++i;
        for (; i < intDigits; ++i)
            r.whole[r.wholeLength++] = k[i];
        for (int j = intDigits; j < keptLength; ++j)
            r.fraction[r.fractionLength++] = k[j];
    } else {
        // Below 1, the fraction starts with -intDigits zeros before the kept digits, cut at
        // `decimals`. When keep is below 0, nothing is kept and the fraction stays all zeros.
        r.whole[r.wholeLength++] = '0';
        for (int j = 0; j < -intDigits && r.fractionLength < decimals; ++j)
            r.fraction[r.fractionLength++] = '0';
        for (int j = 0; j < keptLength && r.fractionLength < decimals; ++j)
            r.fraction[r.fractionLength++] = k[j];
    }
    while (r.fractionLength < decimals)
        r.fraction[r.fractionLength++] = '0';
}

// The same rounding without writing the 15 digits, for the many values far
// enough from a rounding tie: |value| x 10^decimals is off the exact product
// by less than 4e-16 of itself, and the 15 digits are off the value by half a
// unit in their last place, at most 5e-15 of the scaled value. Whatever is
// nearer one half than both together is left to round(); so are values too
// large for a whole number of 15 digits. Returns whether it rounded.
bool roundQuickly(double value, int decimals, Rounded& r)
{
    static constexpr double scale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double scaled = std::fabs(value) * scale[decimals];
    if (!(scaled < 1e15))
        return false;
    auto n = static_cast<unsigned long long>(scaled);
    const double fraction = scaled - double(n);
    // Near-ties are left to round(). For example, 2.675 at 2 decimals scales to about 267.5,
    // within 267.5 × 6e-15 of the tie, so the digits 267500… decide and give 2.68.
    if (std::fabs(fraction - 0.5) <= scaled * 6e-15 + 1e-300)
        return false;
    // Away from a tie, the fraction alone decides: 1.2345 at 2 decimals scales to 123.45, and n
    // stays 123.
    n += fraction > 0.5 ? 1 : 0;
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n);
    // digits holds n least significant first, padded so one whole digit precedes the decimals: n =
    // 5 with 2 decimals gives "0" and "05".
    while (count < decimals + 1)
        digits[count++] = '0';
    r.wholeLength = 0;
    for (int i = count - 1; i >= decimals; --i)
        r.whole[r.wholeLength++] = digits[i];
    r.fractionLength = 0;
    for (int i = decimals - 1; i >= 0; --i)
        r.fraction[r.fractionLength++] = digits[i];
    return true;
}

std::optional<QString> notFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return std::nullopt;
}

} // namespace

int formatNumberAscii(double value, const NumberStyle& style, char point, char* out)
{
    // Returns -1 for general styles, grouping and non-finite values. Otherwise it returns the
    // count of characters written to out, with no terminator, and out must hold the sign, whole
    // digits, point and decimals.
    if (style.general || style.grouping || !std::isfinite(value))
        return -1;
    const int most = std::clamp(style.maxDecimals, 0, 15);
    Rounded r;
    if (!roundQuickly(value, most, r))
        round(value, most, r);
    const int least = std::clamp(style.minDecimals, 0, most);
    // Trailing zeros are dropped down to minDecimals: with "0.0#", 2.5 gives "2.5" and 2 gives
    // "2.0".
    while (r.fractionLength > least && r.fraction[r.fractionLength - 1] == '0')
        --r.fractionLength;
    int n = 0;
    // The sign follows the rounded text, so -0.001 with "0.##" writes "0".
    if (value < 0 && !r.isZero())
        out[n++] = '-';
    n = int(std::copy(r.whole, r.whole + r.wholeLength, out + n) - out);
    if (r.fractionLength > 0) {
        out[n++] = point;
        n = int(std::copy(r.fraction, r.fraction + r.fractionLength, out + n) - out);
    }
    return n;
}

QString formatNumber(double value, const NumberStyle& style, const QString& decimalPoint,
                     const QString& groupSeparator)
{
    if (style.general)
        return formatGeneral(value, decimalPoint);
    if (auto special = notFinite(value))
        return *special;
    // Grouping is applied to the finished text, so the ASCII writer gets the style without it.
    NumberStyle plain = style;
    plain.grouping = false;
    char ascii[400];
    const int n = formatNumberAscii(value, plain, '.', ascii);
    QString out = QString::fromLatin1(ascii, n);
    if (decimalPoint != QLatin1String("."))
        out.replace(QLatin1Char('.'), decimalPoint);
    if (style.grouping) {
        const qsizetype begin = out.startsWith(QLatin1Char('-')) ? 1 : 0;
        qsizetype point = out.indexOf(decimalPoint, begin);
        if (point < 0)
            point = out.size();
        // Separators go in from the right, so earlier positions do not shift: "-1234567.5" takes
        // one at 5, then one at 2, giving "-1,234,567.5".
        for (qsizetype at = point - 3; at > begin; at -= 3)
            out.insert(at, groupSeparator);
    }
    return out;
}

QString formatFixed(double value, int decimals, const QString& decimalPoint)
{
    NumberStyle style;
    style.general = false;
    // Equal minimum and maximum keep every zero: 1.5 at 3 decimals gives "1.500".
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
    // Exponents below -5, or of 15 and above, use the E form: 1.5e-7 gives "1.5E-7", while 0.00012
    // and 1234.5 are written out.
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
    // Group separators are refused, so "1,234" fails in a comma-grouping locale instead of reading
    // as 1234. A non-finite result is refused too.
    strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "0.000" gives three fixed decimals, "#0.##" up to two, and "#,##0" grouping with none; any other
// pattern stays general.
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
