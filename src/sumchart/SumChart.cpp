#include "sumchart/SumChart.h"

TFSumChartView::TFSumChartView(QObject*) : ChildForm(QStringLiteral("FSumChartView"))
{
}
