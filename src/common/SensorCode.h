#pragma once
// A sensor code is the 8-character name of one sensor channel and of its
// column in the area tables: character 1 the area letter, 2-3 the sensor type
// number, 4-5 the position (for an inclinometer the hole), 6-7 the sensor
// number (in a hole the depth order), 8 the channel digit.

#include "platform/core/Error.h"

#include <QString>

namespace velmora {

// A piece of text that was to be read as a whole number and is none; the
// message is the one the user sees ("'x1' is not a valid integer value").
class ConversionError : public Error {
public:
    using Error::Error;
};

// Reads text as a decimal whole number (an optional sign, then digits; blanks
// around it allowed). Anything else, the empty text included, is a
// ConversionError.
int readDecimal(const QString& text);

// Characters [first, first + count) of a code, 1-based; shorter when the
// code ends before, and empty when it starts beyond the end.
QString codePart(const QString& code, int first, int count);

struct SensorCode {
    QString area;      // character 1
    int type = 0;      // characters 2-3
    int position = 0;  // characters 4-5
    int sensor = 0;    // characters 6-7; -1 when unreadable
    int channel = 0;   // character 8

    // Decodes the code; an area, type, position or channel part that is no
    // decimal number is a ConversionError.
    static SensorCode decode(const QString& code);
    // Composes a code: the area, then type, position and sensor in two digits
    // each and the channel in one ("at least": a number of 100 or more keeps
    // all its digits, and the code grows beyond 8 characters).
    static QString encode(const QString& area, int type, int position, int sensor, int channel);
    QString encode() const { return encode(area, type, position, sensor, channel); }
    // True when the text has the form of a code: 8 characters, a letter, then
    // seven digits.
    static bool looksLikeCode(const QString& text);
};

// Characters 2-3, read as a decimal number: the sensor type; a
// ConversionError when they are none.
int sensorTypeOf(const QString& code);
// Character 8, read as a decimal number: the channel.
int channelOf(const QString& code);

// The port or axis text of a channel: channel 0 is "통합" for every type; for
// the two-axis types (2, 9, 12, 20, 28) channel 1 is "X축" and 2 to 9 "Y축";
// any other type shows the channel number followed by " 포트".
QString portText(int channel, int type);

} // namespace velmora
