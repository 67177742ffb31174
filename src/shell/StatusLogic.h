#pragma once
// The status board's rule without widgets: how it writes a reading, "#0.##"
// for sensor type 7 and "#0.###" for every other type, with the user's
// decimal separator, as velmora::formatNumber writes every number (2.5 shows
// as 2.5, 12.34567 as 12.35 for type 7 and 12.346 otherwise).

#include <QString>

QString formatSensorValue(double value, int sensorType, const QString& decimalPoint);
