#include "sumchart/SumChart.h"

TFSumChartView::TFSumChartView(QObject*) : ChildForm(QStringLiteral("FSumChartView"))
{
    setWindowTitle(QString::fromUtf8("지중경사계 변위 챠트"));
    resize(1000, 800);
}
