#pragma once
// How the status board writes a reading: "#0.##" for sensor type 7 and
// "#0.###" for every other type, with the user's decimal separator (rounded
// as velmora::formatTrimmed rounds).

#include <QString>

// Characters 2-3 of a sensor code read as its type number; a DbError-like
// failure (velmora::Error) when they are no number.
int sensorTypeOfCode(const QString& code);

// The text of a reading of the given sensor type.
QString formatSensorValue(double value, int sensorType, const QString& decimalPoint);
