#pragma once
// The numeric edit of the limit and point-size fields, display format "0.##":
// a written value shows rounded to at most two decimals with trailing zeros
// dropped (3.456 shows "3.46", 2.0 shows "2"), and value() gives back what
// the text shows. Typing allows a sign, digits and one decimal separator;
// when typing ends (focus lost or Return) the text is shown in the display
// format again. An empty or unreadable text gives 0.
//
// The decimal separator is the widget's locale's (the user's, QLocale()).
// The edit has no change handler of its own in the windows; textChanged() is
// QLineEdit's.

#include <QLineEdit>

namespace velmora::widgets {

class NumericEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumericEdit(QWidget* parent = nullptr);

    void setValue(double value);
    double value() const;
    // The text a value is shown as.
    QString textFor(double value) const;

    static constexpr int maxDecimals = 2;
};

} // namespace velmora::widgets
