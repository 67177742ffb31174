#pragma once
// The spin edit of the chart windows (whole numbers, or one decimal with a
// step of 1 or 0.5): an edit whose value is the text it shows.
//
// - Writing a value (setValue from code, the spin buttons, the arrow and page
//   keys, the wheel, or the end of typing when the edit loses the focus or
//   Return is pressed) limits it to the range and then shows it with the
//   edit's decimals, rounded half away from zero (velmora::formatFixed).
// - value() parses the shown text in the user's notation; an empty or
//   unreadable text reads as the lower limit. A typed text is not limited
//   until it is written.
// - Every change of the shown text to a number, typed or written, emits
//   changed() at once, before the writing code goes on; a handler that
//   writes its own edit runs once more inside itself. Writing the text
//   already shown emits nothing.
// - A typed text that is not yet a number ("", "-", ".", "-.") emits
//   nothing: the handler runs once the text reads as a number, or when
//   typing ends and the text is written (an empty one as the lower limit).
//
// The decimal separator is the widget's locale's (the user's, QLocale()).

#include <QAbstractSpinBox>

namespace velmora::widgets {

class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(int tag READ tag WRITE setTag)
public:
    // A whole-number edit from 0 to 100, step 1, showing 0.
    explicit SpinEdit(QWidget* parent = nullptr);
    SpinEdit(double minimum, double maximum, int decimals, double step, QWidget* parent = nullptr);

    void setRange(double minimum, double maximum);
    double minimum() const { return min; }
    double maximum() const { return max; }
    void setDecimals(int decimals);  // 0 or more
    int decimals() const { return places; }
    void setSingleStep(double step) { single = step; }
    double singleStep() const { return single; }
    // What Page Up and Page Down add (ten steps unless set).
    void setPageStep(double step) { page = step; }
    double pageStep() const { return page; }

    void setValue(double value);
    double value() const;
    // The text a value is shown as once written.
    QString textFor(double value) const;

    int tag() const { return tagValue; }
    void setTag(int value) { tagValue = value; }

    // The edit that holds the text.
    using QAbstractSpinBox::lineEdit;

    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void changed(velmora::widgets::SpinEdit* edit);

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void commitTyped();
    double min = 0;
    double max = 100;
    int places = 0;
    double single = 1;
    double page = 10;
    int tagValue = 0;
};

} // namespace velmora::widgets
