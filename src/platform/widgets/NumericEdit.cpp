/*
 * Line edit that holds a decimal number as its text. The validator limits what can be typed. When
 * editing finishes, a non-empty text is parsed and written back through textFor, so it reappears
 * rounded and trimmed to maxDecimals.
 */
#include "platform/widgets/NumericEdit.h"

#include "platform/core/NumberText.h"
#include "platform/widgets/NumberTyping.h"

namespace velmora::widgets {

NumericEdit::NumericEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new TypedNumberValidator(true, this));
    setText(textFor(0));
    // The end of typing shows the typed value in the display format.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // An empty text is left empty rather than rewritten as "0"; value() still reads it as 0.
        if (!text().isEmpty())
            setValue(value());
    });
}

QString NumericEdit::textFor(double value) const
{
    return formatTrimmed(value, maxDecimals, locale().decimalPoint());
}

void NumericEdit::setValue(double value)
{
    setText(textFor(value));
}

double NumericEdit::value() const
{
    // Any text that does not parse, an empty one included, reads as 0.
    return parseNumber(text(), locale()).value_or(0.0);
}

} // namespace velmora::widgets
