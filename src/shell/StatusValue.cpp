#include "shell/StatusValue.h"

#include "platform/core/Error.h"
#include "platform/core/NumberText.h"

int sensorTypeOfCode(const QString& code)
{
    const QString part = code.mid(1, 2);
    bool ok = false;
    const int type = part.trimmed().toInt(&ok);
    if (!ok)
        throw velmora::Error(QStringLiteral("'%1' is not a valid integer value").arg(part));
    return type;
}

QString formatSensorValue(double value, int sensorType, const QString& decimalPoint)
{
    return velmora::formatTrimmed(value, sensorType == 7 ? 2 : 3, decimalPoint);
}
