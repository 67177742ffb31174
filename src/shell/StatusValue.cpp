/*
 * Keeps only the largest decimal count of each pattern, parsed once on the first call, and lets
 * velmora::formatTrimmed round and trim the value to it.
 */
#include "shell/StatusValue.h"

#include "platform/core/NumberText.h"

QString formatSensorValue(double value, int sensorType, const QString& decimalPoint)
{
    static const int twoDecimals = velmora::parseNumberFormat(QStringLiteral("#0.##")).maxDecimals;
    static const int threeDecimals = velmora::parseNumberFormat(QStringLiteral("#0.###")).maxDecimals;
    return velmora::formatTrimmed(value, sensorType == 7 ? twoDecimals : threeDecimals, decimalPoint);
}
