#pragma once

#include "shell/ChildForm.h"

class TFSumChartView : public ChildForm {
    Q_OBJECT
public:
    explicit TFSumChartView(QObject* owner = nullptr);
};
