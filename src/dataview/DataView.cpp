#include "dataview/DataView.h"

TFDataView::TFDataView(QObject*) : ChildForm(QStringLiteral("FDataView"))
{
}
