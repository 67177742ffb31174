#pragma once

#include "shell/ChildForm.h"

class TFStatus : public ChildForm {
    Q_OBJECT
public:
    explicit TFStatus(QObject* owner = nullptr);
};
