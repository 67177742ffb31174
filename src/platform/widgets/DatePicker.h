#pragma once
// The date picker of the windows' period fields: the long Korean date
// ("2026년 3월 10일 화요일") and a drop-down calendar in which today stands
// out (bold, underlined).

#include <QDateEdit>

namespace velmora::widgets {

class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);
};

} // namespace velmora::widgets
