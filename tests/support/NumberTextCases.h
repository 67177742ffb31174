#pragma once
// The readings whose digits once differed between the status board, the grid
// and the workbook's files, with the one text each shows in a format. Every
// place that writes numbers is checked against this same table.

namespace velmora::test {

struct NumberTextCase {
    double value;
    const char* format;
    const char* text;
};

// Decimal rounding of the value as shown on 15 digits, half away from zero;
// a result of zero carries no minus sign.
inline constexpr NumberTextCase numberTextCases[] = {
    {2.675, "0.00", "2.68"},    {2.675, "0.###", "2.675"},  {-2.675, "0.00", "-2.68"},
    {0.125, "0.00", "0.13"},    {0.125, "0.###", "0.125"},  {1e-7, "0.00", "0.00"},
    {1e-7, "0.###", "0"},       {-0.0005, "0.00", "0.00"},  {-0.0005, "0.###", "-0.001"},
    {9.995, "0.00", "10.00"},   {9.995, "0.###", "9.995"},  {1.0005, "0.###", "1.001"},
    {-0.00049, "0.000", "0.000"}, {1234.5, "0.00", "1234.50"},
};

} // namespace velmora::test
