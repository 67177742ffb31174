/*
 * Picks the number style for a reading: "#0.##" for sensor type 7 and "#0.###" for any other type,
 * each pattern parsed only once, on the first call.
 */
#include "shell/StatusLogic.h"

#include "platform/core/NumberText.h"

QString formatSensorValue(double value, int sensorType, const QString& decimalPoint)
{
    static const velmora::NumberStyle twoDecimals = velmora::parseNumberFormat(QStringLiteral("#0.##"));
    static const velmora::NumberStyle threeDecimals = velmora::parseNumberFormat(QStringLiteral("#0.###"));
    return velmora::formatNumber(value, sensorType == 7 ? twoDecimals : threeDecimals, decimalPoint);
}
