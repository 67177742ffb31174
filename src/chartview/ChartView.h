#pragma once

#include "shell/ChildForm.h"

class TFChartView : public ChildForm {
    Q_OBJECT
public:
    explicit TFChartView(QObject* owner = nullptr);
};
