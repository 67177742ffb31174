#pragma once
// The displacement window of the inclinometer hole: simple or cumulative
// displacement profiles over depth. For now the frame alone.

#include "platform/widgets/ChildForm.h"

namespace velmora {
class Site;
}

class TFSumChartView : public ChildForm {
    Q_OBJECT
public:
    TFSumChartView(velmora::Site& site, QMdiArea* area);

private:
    velmora::Site& site;
};
