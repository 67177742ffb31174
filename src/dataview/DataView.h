#pragma once

#include "shell/ChildForm.h"

class TFDataView : public ChildForm {
    Q_OBJECT
public:
    explicit TFDataView(QObject* owner = nullptr);
};
