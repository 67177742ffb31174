#pragma once
// How the status board writes a reading: "#0.##" for sensor type 7 and
// "#0.###" for every other type, with the user's decimal separator.

#include <QString>

// A value rounded half away from zero at `decimals` places (on its 15
// significant digits, so 2.675 gives 2.68), trailing zeros after the
// separator dropped (and the separator with them), at least one digit before
// it, no thousands separator, a minus sign for a negative result.
QString formatFloatTrimmed(double value, int decimals, const QString& decimalPoint);

// Characters 2-3 of a sensor code read as its type number; a DbError-like
// failure (velmora::Error) when they are no number.
int sensorTypeOfCode(const QString& code);

// The text of a reading of the given sensor type.
QString formatSensorValue(double value, int sensorType, const QString& decimalPoint);
