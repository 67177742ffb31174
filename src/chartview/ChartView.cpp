#include "chartview/ChartView.h"

TFChartView::TFChartView(QObject*) : ChildForm(QStringLiteral("FChartView"))
{
}
