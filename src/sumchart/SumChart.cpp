#include "sumchart/SumChart.h"

TFSumChartView::TFSumChartView(velmora::Site& site, QMdiArea* area) : ChildForm(area, QStringLiteral("FSumChartView")), site(site)
{
    setWindowTitle(QString::fromUtf8("지중경사계 변위 챠트"));
    resize(1000, 800);
}
