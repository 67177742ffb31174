/*
 * Converts between calendar dates, the shared text form and SQL Server's day-and-tick datetime.
 * daysFromCivil and civilFromDays are exact inverses counting from 0001-01-01, and the SQL
 * conversions offset them by kSqlEpoch. parseDateTime accepts looser input than formatDateTime
 * writes, so parsing and then formatting yields the stored form.
 */
#include "Value.h"

#include <cmath>
#include <cstdio>

namespace velmora::tds {

// Howard Hinnant's civil-date algorithms, shifted to count from 0001-01-01.
namespace {
constexpr std::int64_t kUnixToYearOne = 719162;  // days from 0001-01-01 to 1970-01-01
}

std::int64_t daysFromCivil(int year, int month, int day)
{
    // Years start in March here, so January and February count as months 11 and 12 of the previous
    // year and a leap day falls last, needing no correction in doy. For 2024-02-29: y=2023, mp=11,
    // doy=(1683+2)/5+28=365.
    const std::int64_t y = std::int64_t(year) - (month <= 2);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // era*146097+doe counts days from 0000-03-01, minus 719468 makes it days from 1970-01-01, plus
    // kUnixToYearOne days from 0001-01-01, so 0001-01-01 gives 0.
    return era * 146097 + doe - 719468 + kUnixToYearOne;
}

void civilFromDays(std::int64_t days, int& year, int& month, int& day)
{
    // Undoes the final shift of daysFromCivil so z again counts from 0000-03-01.
    const std::int64_t z = days - kUnixToYearOne + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Removes the era's leap days before dividing, keeping yoe in 0..399 even on the last day of a
    // 400-year era.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    // mp 10 and 11 are January and February, which belong to the next civil year, hence the +1 on
    // the following line.
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

std::string formatDateTime(const DateTime& dt)
{
    char buf[48];
    if (dt.millisecond)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", dt.year, dt.month, dt.day, dt.hour,
                      dt.minute, dt.second, dt.millisecond);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day, dt.hour,
                      dt.minute, dt.second);
    return buf;
}

namespace {

// Advances i past at most maxDigits digits. With at most 9 digits n stays below 10^9 and fits an
// int. It fails only when fewer than minDigits were read.
bool readNumber(std::string_view t, std::size_t& i, int minDigits, int maxDigits, int& out)
{
    int n = 0;
    int digits = 0;
    while (i < t.size() && digits < maxDigits && t[i] >= '0' && t[i] <= '9') {
        n = n * 10 + (t[i] - '0');
        ++i;
        ++digits;
    }
    out = n;
    return digits >= minDigits;
}

bool daysInMonthOk(int y, int m, int d)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

} // namespace

std::optional<DateTime> parseDateTime(std::string_view t)
{
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    DateTime dt;
    std::size_t i = 0;
    // Whichever of '-' or '/' follows the year must also separate month and day, so "2024/1-5" is
    // rejected.
    if (!readNumber(t, i, 4, 4, dt.year) || i >= t.size() || (t[i] != '-' && t[i] != '/'))
        return std::nullopt;
    const char sep = t[i++];
    if (!readNumber(t, i, 1, 2, dt.month) || i >= t.size() || t[i] != sep)
        return std::nullopt;
    ++i;
    // Year 0 is refused because daysFromCivil counts from year 1.
    if (!readNumber(t, i, 1, 2, dt.day) || dt.year < 1 || !daysInMonthOk(dt.year, dt.month, dt.day))
        return std::nullopt;
    if (i == t.size())
        return dt;
    if (t[i] != ' ' && t[i] != 'T')
        return std::nullopt;
    ++i;
    // A 12-hour time: "오전"/"오후" or "AM"/"PM" before the time (as Korean
    // Windows writes it) or "AM"/"PM" after it.
    int half = -1;  // 0 morning, 1 afternoon
    auto marker = [&](std::size_t at, std::size_t& length) {
        const std::string_view rest = t.substr(at);
        for (const auto& [text, value] : {std::pair<std::string_view, int>{"오전", 0}, {"오후", 1}, {"AM", 0},
                                          {"PM", 1}, {"am", 0}, {"pm", 1}}) {
            if (rest.substr(0, text.size()) == text) {
                length = text.size();
                return value;
            }
        }
        return -1;
    };
    std::size_t length = 0;
    if ((half = marker(i, length)) >= 0) {
        i += length;
        if (i < t.size() && t[i] == ' ')
            ++i;
    }
    if (!readNumber(t, i, 1, 2, dt.hour) || i >= t.size() || t[i] != ':')
        return std::nullopt;
    ++i;
    if (!readNumber(t, i, 2, 2, dt.minute))
        return std::nullopt;
    if (i < t.size() && t[i] == ':') {
        ++i;
        if (!readNumber(t, i, 2, 2, dt.second))
            return std::nullopt;
        if (i < t.size() && t[i] == '.') {
            ++i;
            int frac = 0;
            std::size_t start = i;
            if (!readNumber(t, i, 1, 9, frac))
                return std::nullopt;
            // Scales the fraction to milliseconds by truncating rather than rounding: ".5" gives
            // 500, ".9996" gives 999.
            int digits = int(i - start);
            while (digits > 3) {
                frac /= 10;
                --digits;
            }
            while (digits < 3) {
                frac *= 10;
                ++digits;
            }
            dt.millisecond = frac;
        }
    }
    // A trailing marker is looked for only when none came before the time, and it needs exactly
    // one space before it.
    if (half < 0 && i + 1 < t.size() && t[i] == ' ') {
        const std::size_t at = i + 1;
        if ((half = marker(at, length)) >= 0)
            i = at + length;
    }
    if (half >= 0) {
        if (dt.hour < 1 || dt.hour > 12)
            return std::nullopt;
        // 12 AM maps to 0, 12 PM to 12, and 1 PM to 13.
        dt.hour = dt.hour % 12 + (half == 1 ? 12 : 0);
    }
    // Any unread trailing text fails the whole parse.
    if (i != t.size() || dt.hour > 23 || dt.minute > 59 || dt.second > 59)
        return std::nullopt;
    return dt;
}

namespace {
// Set during static initialization: the days from 0001-01-01 to 1900-01-01.
const std::int64_t kSqlEpoch = daysFromCivil(1900, 1, 1);
}

void toSqlDateTime(const DateTime& dt, std::int32_t& days, std::uint32_t& ticks)
{
    days = std::int32_t(daysFromCivil(dt.year, dt.month, dt.day) - kSqlEpoch);
    const double ms = ((dt.hour * 60.0 + dt.minute) * 60.0 + dt.second) * 1000.0 + dt.millisecond;
    // Ticks are 1/300 s, so milliseconds times 0.3: 00:00:01.005 is 1005 ms, 301.5, rounded to
    // 302.
    ticks = std::uint32_t(std::llround(ms * 0.3));
    if (ticks >= 300u * 86400u) {  // 23:59:59.999 rounds up to the next day
        ticks = 0;
        ++days;
    }
}

DateTime fromSqlDateTime(std::int32_t days, std::uint32_t ticks)
{
    DateTime dt;
    civilFromDays(kSqlEpoch + days, dt.year, dt.month, dt.day);
    ticks %= 300u * 86400u;
    // For 302 ticks, (3020+1)/3 = 1007 ms; 1 tick gives 3 ms and 2 ticks give 7 ms.
    const std::uint64_t ms = (std::uint64_t(ticks) * 10 + 1) / 3;  // 1/300 s to ms, rounded as SQL Server shows them
    dt.hour = int(ms / 3600000);
    dt.minute = int(ms / 60000 % 60);
    dt.second = int(ms / 1000 % 60);
    dt.millisecond = int(ms % 1000);
    return dt;
}

} // namespace velmora::tds
