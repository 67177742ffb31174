#pragma once
// What the numeric edits accept while the user types: an optional sign,
// digits and (where decimals are allowed) one decimal separator of the
// locale. A text that is not yet a number ("", "-", "1,") is intermediate.

#include <QLocale>
#include <QString>
#include <QValidator>
#include <QWidget>

namespace velmora::widgets {

QValidator::State typedNumberState(const QString& input, const QLocale& locale, bool decimals);

// The validator of a line edit that takes such numbers in its own locale.
class TypedNumberValidator : public QValidator {
public:
    TypedNumberValidator(bool decimals, QWidget* edit) : QValidator(edit), edit(edit), allowDecimals(decimals) {}
    State validate(QString& input, int&) const override
    {
        return typedNumberState(input, edit->locale(), allowDecimals);
    }

private:
    QWidget* edit;
    bool allowDecimals;
};

} // namespace velmora::widgets
