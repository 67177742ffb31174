#pragma once
// Number formats as the program writes them ("0.000", "#0.##", "#,##0.00"):
// what a format says about decimals and grouping, and the text of a value
// rounded the way the format's decimals ask. The grid, the workbook writer,
// the status board and the numeric edits all take their decimals from here.

#include <QString>

namespace velmora {

// Only plain digit patterns are understood: [#,]0[.0#]. Each "0" after the
// point is a decimal always written, each "#" one written when not zero; a
// comma before the point groups thousands. Empty or any other pattern:
// general (the format says nothing about decimals).
struct NumberStyle {
    bool general = true;
    int minDecimals = 0;
    int maxDecimals = 0;  // at most 15
    bool grouping = false;
};
NumberStyle parseNumberFormat(const QString& format);

// The value rounded half away from zero to `decimals` places (on its 15
// significant digits, so 2.675 gives 2.68), trailing zeros after the
// separator dropped (and the separator with them), at least one digit before
// it, no thousands separator, a minus sign only for a result that is not
// zero: the text of "#0.##"-style formats ("#0.###" is three decimals).
// NaN and infinities give "NAN", "INF" and "-INF".
QString formatFloat(double value, int decimals, const QString& decimalPoint);

} // namespace velmora
