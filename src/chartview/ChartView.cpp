#include "chartview/ChartView.h"

TFChartView::TFChartView(QObject*) : ChildForm(QStringLiteral("FChartView"))
{
    setWindowTitle(QString::fromUtf8("챠트 보기"));
    resize(960, 650);
}
