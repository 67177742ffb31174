#pragma once
// A value as it travels between the protocol and SQLite, and the date-time
// form both sides share.
//
// Date-times are kept as text "YYYY-MM-DD HH:MM:SS", with ".fff" only when
// the milliseconds are not zero. The sample databases store reading times in
// this form and parameters are bound in it, so SQLite's text comparison of a
// column against a parameter orders exactly as SQL Server compares two
// date-times.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::tds {

struct Value {
    enum class Kind { Null, Int, Float, Text, Binary } kind = Kind::Null;
    std::int64_t i = 0;
    double f = 0;
    std::string s;  // Text: UTF-8; Binary: the bytes

    static Value null() { return {}; }
    static Value integer(std::int64_t v) { Value x; x.kind = Kind::Int; x.i = v; return x; }
    static Value real(double v) { Value x; x.kind = Kind::Float; x.f = v; return x; }
    static Value text(std::string v) { Value x; x.kind = Kind::Text; x.s = std::move(v); return x; }
    static Value binary(std::string v) { Value x; x.kind = Kind::Binary; x.s = std::move(v); return x; }
};

struct DateTime {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Days since 0001-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(std::int64_t days, int& year, int& month, int& day);

// The shared text form.
std::string formatDateTime(const DateTime& dt);
// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.f...]]" (also with "T" or "/"
// separators and one-digit month, day or hour). Nothing else.
std::optional<DateTime> parseDateTime(std::string_view text);

// SQL Server's datetime: days since 1900-01-01 and 1/300 seconds since
// midnight.
void toSqlDateTime(const DateTime& dt, std::int32_t& days, std::uint32_t& ticks);
DateTime fromSqlDateTime(std::int32_t days, std::uint32_t ticks);

} // namespace velmora::tds
