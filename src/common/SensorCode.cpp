/*
 * Reads and writes the fixed-position sensor codes. codePart cuts a 1-based slice, and readDecimal
 * turns each slice into an int or throws ConversionError. decode and encode map between the code
 * text and the SensorCode fields. sensorTypeOf and channelOf read the same slices decode does, and
 * portText turns a channel and type into the label shown for that channel.
 */
#include "common/SensorCode.h"

#include <cstdlib>

namespace velmora {

int readDecimal(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    // One leading sign is skipped so the digit check starts after it; a lone "+" leaves no digits,
    // and readDecimal throws.
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    bool digits = i < t.size();
    for (int k = i; k < t.size(); ++k) {
        if (t[k] < QLatin1Char('0') || t[k] > QLatin1Char('9')) {
            digits = false;
            break;
        }
    }
    bool ok = false;
    // toInt runs only when every character after the sign is an ASCII digit, so "1 2" or "0x1"
    // never reaches it; a digit run too large for int also leaves ok false, and the throw follows.
    const int value = digits ? t.toInt(&ok, 10) : 0;
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString codePart(const QString& code, int first, int count)
{
    // mid takes a 0-based start, hence first - 1: codePart("A0102031", 2, 2) gives "01".
    return code.mid(first - 1, count);
}

SensorCode SensorCode::decode(const QString& code)
{
    SensorCode c;
    c.area = codePart(code, 1, 1);
    c.type = readDecimal(codePart(code, 2, 2));
    c.position = readDecimal(codePart(code, 4, 2));
    // The sensor number names nothing the windows show; an unreadable one
    // is no reason to refuse the rest.
    bool ok = false;
    c.sensor = codePart(code, 6, 2).toInt(&ok, 10);
    if (!ok)
        c.sensor = -1;
    c.channel = readDecimal(codePart(code, 8, 1));
    return c;
}

namespace {
// A number with at least `digits` digits, zeros in front.
QString padded(int value, int digits)
{
    const QString number = QString::number(std::abs(value)).rightJustified(digits, QLatin1Char('0'));
    // The sign goes before the zeros: padded(-3, 2) gives "-03", not "0-3".
    return value < 0 ? QLatin1Char('-') + number : number;
}
} // namespace

QString SensorCode::encode(const QString& area, int type, int position, int sensor, int channel)
{
    return area + padded(type, 2) + padded(position, 2) + padded(sensor, 2) + padded(channel, 1);
}

bool SensorCode::looksLikeCode(const QString& text)
{
    if (text.size() != 8 || !text[0].isLetter())
        return false;
    // The QChar range check keeps positions 2-8 to ASCII 0-9, while isLetter at position 1 accepts
    // any letter.
    for (int i = 1; i < 8; ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    return true;
}

int sensorTypeOf(const QString& code)
{
    return readDecimal(codePart(code, 2, 2));
}

int channelOf(const QString& code)
{
    return readDecimal(codePart(code, 8, 1));
}

QString portText(int channel, int type)
{
    if (channel == 0)
        return QStringLiteral("통합");
    const bool twoAxes = type == 2 || type == 9 || type == 12 || type == 20 || type == 28;
    if (!twoAxes)
        return QString::number(channel) + QStringLiteral(" 포트");
    return channel == 1 ? QStringLiteral("X축") : QStringLiteral("Y축");
}

} // namespace velmora
