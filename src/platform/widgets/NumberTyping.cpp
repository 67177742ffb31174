/*
 * Decides, character by character, whether a partly typed text can still become a number in the
 * locale's notation, then lets the full parse tell a finished number from one still being typed.
 */
#include "platform/widgets/NumberTyping.h"

#include "platform/core/NumberText.h"

namespace velmora::widgets {

QValidator::State typedNumberState(const QString& input, const QLocale& locale, bool decimals)
{
    const QString point = locale.decimalPoint();
    bool seenPoint = false;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        // A sign counts only as the first character, so "1-" is invalid.
        const bool sign = (c == QLatin1Char('-') || c == QLatin1Char('+')) && i == 0;
        if (c.isDigit() || sign)
            continue;
        // The separator is compared as a substring because the locale gives it as a string; with
        // "," as separator, "1,5,2" fails at the second comma.
        if (!decimals || seenPoint || QStringView(input).mid(i, point.size()) != point)
            return QValidator::Invalid;
        seenPoint = true;
        i += point.size() - 1;
    }
    // Texts that pass the character check but do not parse stay Intermediate.
    return parseNumber(input, locale) ? QValidator::Acceptable : QValidator::Intermediate;
}

} // namespace velmora::widgets
