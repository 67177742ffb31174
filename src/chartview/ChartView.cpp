#include "chartview/ChartView.h"

TFChartView::TFChartView(velmora::Site& site, QMdiArea* area) : ChildForm(area, QStringLiteral("FChartView")), site(site)
{
    setWindowTitle(QString::fromUtf8("챠트 보기"));
    resize(960, 650);
}
