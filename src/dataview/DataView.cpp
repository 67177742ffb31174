#include "dataview/DataView.h"

TFDataView::TFDataView(QObject*) : ChildForm(QStringLiteral("FDataView"))
{
    setWindowTitle(QString::fromUtf8("데이터 보기"));
    resize(980, 650);
}
