#include "shell/Status.h"

TFStatus::TFStatus(QObject*) : ChildForm(QStringLiteral("FStatus"))
{
}
