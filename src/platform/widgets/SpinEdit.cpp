/*
 * Spin box whose value exists only as the line edit's text: setValue clamps and formats into that
 * text, and value() parses it back. The buttons, wheel, arrow keys, page keys and the end of
 * typing all write through setValue. The textChanged connection turns every text that parses,
 * typed or written, into a changed() signal. Range, decimals and steps are plain fields read by
 * textFor, stepBy, stepEnabled and validate; changing the range leaves the shown text alone, while
 * changing the decimals rewrites it.
 */
#include "platform/widgets/SpinEdit.h"

#include "platform/core/NumberText.h"
#include "platform/widgets/NumberTyping.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <cmath>

namespace velmora::widgets {

SpinEdit::SpinEdit(QWidget* parent) : SpinEdit(0, 100, 0, 1, parent) {}

SpinEdit::SpinEdit(double minimum, double maximum, int decimals, double step, QWidget* parent)
    : QAbstractSpinBox(parent), min(minimum), max(maximum), places(std::max(decimals, 0)), single(step),
      page(step * 10)
{
    // The value is the text; QAbstractSpinBox keeps no value of its own here.
    setKeyboardTracking(false);
    // Set before the textChanged connection below, so construction emits no changed(). textFor
    // also clamps, so a range starting at 5 shows 5 here.
    lineEdit()->setText(textFor(0));
    // A text on its way to a number ("", "-", ".") is no value yet: the
    // handler waits for a number, or for the end of typing, which writes one.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (parseNumber(text, locale()))
            emit changed(this);
    });
    // Writing the parsed value back clamps it and applies the decimals; for example, with range 0
    // to 10 and no decimals, a typed "12" becomes "10".
    connect(this, &QAbstractSpinBox::editingFinished, this, &SpinEdit::commitTyped);
}

void SpinEdit::setRange(double minimum, double maximum)
{
    min = minimum;
    // The maximum is never below the minimum, so the clamp in textFor always gets a valid range;
    // the shown text is not rewritten.
    max = std::max(minimum, maximum);
}

void SpinEdit::setDecimals(int decimals)
{
    places = std::max(decimals, 0);
    // Rewrites the current value so the text shows the new number of places.
    setValue(value());
}

QString SpinEdit::textFor(double value) const
{
    // NaN has no place in the range, so it shows as the minimum.
    const double limited = std::isnan(value) ? min : std::clamp(value, min, max);
    return formatFixed(limited, places, locale().decimalPoint());
}

void SpinEdit::setValue(double value)
{
    const QString text = textFor(value);
    // Comparing the texts keeps a write of the value already shown from emitting changed().
    if (text != lineEdit()->text())
        lineEdit()->setText(text);  // emits changed() before returning
}

double SpinEdit::value() const
{
    return parseNumber(lineEdit()->text(), locale()).value_or(min);
}

void SpinEdit::commitTyped()
{
    setValue(value());
}

void SpinEdit::stepBy(int steps)
{
    // For example, value 3 with step 0.5 and steps -2 writes 2; textFor then clamps the result to
    // the range.
    setValue(value() + steps * single);
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    const double v = value();
    StepEnabled enabled = StepNone;
    // Compared against the parsed text, so a typed value outside the range disables that direction
    // until it is written.
    if (v < max)
        enabled |= StepUpEnabled;
    if (v > min)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State SpinEdit::validate(QString& input, int&) const
{
    // Only an edit with decimal places lets a decimal separator be typed.
    return typedNumberState(input, locale(), places > 0);
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        if (!isReadOnly())
            setValue(value() + (event->key() == Qt::Key_PageUp ? page : -page));
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

QSize SpinEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font());
    // Sized for the wider of the two limit texts plus 8 pixels; for example, range 0 to 100 with
    // no decimals measures "100".
    const int textWidth = std::max(fm.horizontalAdvance(textFor(min)), fm.horizontalAdvance(textFor(max))) + 8;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option,
                                     QSize(textWidth, lineEdit()->sizeHint().height()), this);
}

QSize SpinEdit::minimumSizeHint() const
{
    // Same as sizeHint, so layouts never shrink the edit below the width its limits need.
    return sizeHint();
}

} // namespace velmora::widgets
