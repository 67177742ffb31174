#pragma once
// Numbers as people read and type them in the program: the status board's
// readings, the spin and numeric edits, the grid's cells, the workbook's HTML
// and RTF cells, the floating-point values of the settings ini file. Every
// number the program shows as text is written here, so a reading shows the
// same digits wherever it appears.
//
// Writing rounds half away from zero on the value's 15 significant digits (so
// 2.675 gives 2.68 and 0.15 gives 0.2, as the digits a user sees suggest),
// puts at least one digit before the separator, no thousands separator, and a
// minus sign only before a result that is not zero. NaN and the infinities are
// written "NAN", "INF" and "-INF".

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

// What a number format such as "0.000", "#0.##" or "#,##0.00" says; only
// plain digit patterns are understood: [#,]0[.0#]. Each "0" after the point
// is a decimal always written, each "#" one written when not zero; a comma
// before the point groups thousands. Empty or any other pattern: general (the
// format says nothing about decimals). The grid, the workbook writer and the
// status board take their decimals from here.
struct NumberStyle {
    bool general = true;
    int minDecimals = 0;
    int maxDecimals = 0;  // at most 15
    bool grouping = false;
};
NumberStyle parseNumberFormat(const QString& format);

// A number in its format's style: general as formatGeneral; otherwise at
// least minDecimals and at most maxDecimals places (the optional trailing
// zeros dropped, the separator too when no decimal is left), rounded as
// formatFixed rounds, the digits before the separator in groups of three
// joined by `groupSeparator` when the style groups. 2.675 at "0.00" gives
// "2.68", -0.0005 at "0.00" "0.00", 1234.5 at "#,##0.00" "1,234.50".
QString formatNumber(double value, const NumberStyle& style, const QString& decimalPoint,
                     const QString& groupSeparator = QStringLiteral(","));

// The text formatNumber gives for a style that is neither general nor
// grouping, written as ASCII into `out` (400 bytes at least) with `point` as
// the separator, without making a QString (for walking many cells): its
// length; -1 for a general or grouping style or a value not finite.
int formatNumberAscii(double value, const NumberStyle& style, char point, char* out);

// Exactly `decimals` places ("0.0" for one): 24 gives "24.0", -0.04 "0.0".
QString formatFixed(double value, int decimals, const QString& decimalPoint);

// At most `decimals` places, trailing zeros dropped with the separator
// ("0.##" for two): 3.456 gives "3.46", 2.5 "2.5", 2.004 "2".
QString formatTrimmed(double value, int decimals, const QString& decimalPoint);

// The shortest general form: the 15 significant digits without trailing
// zeros, in plain notation unless the first digit stands below 10^-5 or at
// 10^15 or above, then as mantissa, "E" and exponent: 24.0 gives "24", -2.5
// "-2.5", 1e20 "1E20", 0.0000015 "1.5E-6".
QString formatGeneral(double value, const QString& decimalPoint);

// A number typed or stored as text in the locale's notation (its decimal
// separator, an optional sign and exponent, blanks around it ignored, no
// group separators); no value when the text is empty, not a number or not
// finite.
std::optional<double> parseNumber(QStringView text, const QLocale& locale);

} // namespace velmora
