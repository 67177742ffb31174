#pragma once
// The sensor chart window: sensor channels of a fixed sensor tree drawn as
// time series. For now the frame alone; its set-up comes with the chart layer.

#include "platform/widgets/ChildForm.h"

namespace velmora {
class Site;
}

class TFChartView : public ChildForm {
    Q_OBJECT
public:
    TFChartView(velmora::Site& site, QMdiArea* area);

private:
    velmora::Site& site;
};
