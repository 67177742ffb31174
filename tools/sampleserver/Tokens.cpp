/*
 * Encodes server response tokens for the TDS protocol: login acknowledgement, environment changes,
 * info and error messages, DONE, return status and values, column metadata and rows. Each method
 * appends its fields through out_ in wire order, with lengths computed from UTF-16 byte or unit
 * counts. version_ chooses field widths, such as line numbers, DONE row counts and user types, and
 * decides whether (max) columns are sent. row() converts each value to its column's type and
 * throws ConversionError before anything is written. Long (max) values are streamed in chunks,
 * calling `between` after each chunk.
 */
#include "Tokens.h"

#include "Requests.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>

namespace velmora::tds {

// The same five bytes go into NVarChar column metadata and into the collation environment change,
// so both tell the client one collation.
const std::uint8_t kCollation[5] = {0x12, 0x04, 0xD0, 0x00, 0x00};

std::string serverName()
{
    return "VELMORA";
}

void TokenWriter::loginAck(const std::string& programName)
{
    // The length field counts everything after itself: one interface byte, four version bytes, one
    // unit-count byte, the name's UTF-16 bytes and four program-version bytes. The name is capped
    // at 255 units so its count fits the one-byte field.
    std::vector<std::uint8_t> name;
    const std::size_t units = appendUtf16le(name, utf16Prefix(programName, 255));
    out_.u8(0xAD);
    out_.u16(std::uint16_t(1 + 4 + 1 + name.size() + 4));
    out_.u8(1);  // T-SQL
    // The version goes out most significant byte first.
    out_.u8(std::uint8_t(version_ >> 24));
    out_.u8(std::uint8_t(version_ >> 16));
    out_.u8(std::uint8_t(version_ >> 8));
    out_.u8(std::uint8_t(version_));
    out_.u8(std::uint8_t(units));
    out_.bytes(name);
    const std::uint8_t progVersion[4] = {15, 0, 0x07, 0xD0};
    out_.bytes(progVersion, 4);
}

void TokenWriter::envChange(std::uint8_t type, const std::string& newValue, const std::string& oldValue)
{
    // After the length come a type byte, then each value as a one-byte unit count followed by its
    // UTF-16 bytes, new value before old.
    std::vector<std::uint8_t> n;
    std::vector<std::uint8_t> o;
    const std::size_t nu = appendUtf16le(n, utf16Prefix(newValue, 255));
    const std::size_t ou = appendUtf16le(o, utf16Prefix(oldValue, 255));
    out_.u8(0xE3);
    out_.u16(std::uint16_t(1 + 1 + n.size() + 1 + o.size()));
    out_.u8(type);
    out_.u8(std::uint8_t(nu));
    out_.bytes(n);
    out_.u8(std::uint8_t(ou));
    out_.bytes(o);
}

void TokenWriter::envChangeCollation()
{
    out_.u8(0xE3);
    // Type byte, length 5, the five collation bytes, then a zero-length old value: 1+1+5+1 = 8
    // bytes.
    out_.u16(1 + 1 + 5 + 1);
    out_.u8(7);
    out_.u8(5);
    out_.bytes(kCollation, 5);
    out_.u8(0);
}

void TokenWriter::message(std::uint8_t token, std::int32_t number, std::uint8_t state, std::uint8_t severity,
                          const std::string& text, const std::string& procName)
{
    // Shared by info and error, which differ only in the leading token byte. The text is capped at
    // 4000 units with a two-byte count; the server and procedure names take one-byte counts.
    std::vector<std::uint8_t> t, s, p;
    const std::size_t tu = appendUtf16le(t, utf16Prefix(text, 4000));
    const std::size_t su = appendUtf16le(s, serverName());
    const std::size_t pu = appendUtf16le(p, utf16Prefix(procName, 255));
    const std::size_t lineBytes = version_ >= kTds72 ? 4 : 2;
    out_.u8(token);
    // For example, at TDS 7.2 the text "hi" with no procedure name gives 4+1+1+2+4+1+14+1+0+4 =
    // 32.
    out_.u16(std::uint16_t(4 + 1 + 1 + 2 + t.size() + 1 + s.size() + 1 + p.size() + lineBytes));
    out_.i32(number);
    out_.u8(state);
    out_.u8(severity);
    out_.u16(std::uint16_t(tu));
    out_.bytes(t);
    out_.u8(std::uint8_t(su));
    out_.bytes(s);
    out_.u8(std::uint8_t(pu));
    out_.bytes(p);
    // The line number is always 1, four bytes wide from TDS 7.2 and two bytes before it.
    if (lineBytes == 4)
        out_.u32(1);
    else
        out_.u16(1);
}

void TokenWriter::info(std::int32_t number, std::uint8_t state, std::uint8_t severity, const std::string& text,
                       const std::string& procName)
{
    message(0xAB, number, state, severity, text, procName);
}

void TokenWriter::error(std::int32_t number, std::uint8_t state, std::uint8_t severity, const std::string& text,
                        const std::string& procName)
{
    message(0xAA, number, state, severity, text, procName);
}

void TokenWriter::done(DoneToken token, std::uint16_t status, std::uint16_t command, std::uint64_t rows)
{
    out_.u8(token);
    out_.u16(status);
    out_.u16(command);
    // From TDS 7.2 the row count takes 8 bytes. Older versions get 4 bytes, saturated at
    // 0xFFFFFFFF instead of wrapping.
    if (version_ >= kTds72)
        out_.u64(rows);
    else
        out_.u32(std::uint32_t(std::min<std::uint64_t>(rows, 0xFFFFFFFF)));
}

void TokenWriter::returnStatus(std::int32_t value)
{
    out_.u8(0x79);
    out_.i32(value);
}

void TokenWriter::returnValueInt(std::uint16_t ordinal, const std::string& name, std::int32_t value)
{
    // Writes an int output parameter: ordinal, name, status byte, user type (4 or 2 bytes by
    // version) and flags. Then comes the type byte typeInfo uses for Int columns, declared length
    // 4, value length 4 and the value.
    out_.u8(0xAC);
    out_.u16(ordinal);
    out_.bVarchar(name);
    out_.u8(0x01);  // output parameter
    if (version_ >= kTds72)
        out_.u32(0);
    else
        out_.u16(0);
    out_.u16(0x0001);  // nullable
    out_.u8(0x26);
    out_.u8(4);
    out_.u8(4);
    out_.i32(value);
}

void TokenWriter::typeInfo(const Column& column)
{
    // Int and BigInt share one type byte and differ only in the length byte. NVarChar declares its
    // length in bytes, two per unit, so nvarchar(50) declares 100, followed by the collation.
    // VarBinary declares bytes. 0xFFFF marks (max).
    switch (column.type) {
    case ColumnType::Int:
        out_.u8(0x26);
        out_.u8(4);
        break;
    case ColumnType::BigInt:
        out_.u8(0x26);
        out_.u8(8);
        break;
    case ColumnType::Float:
        out_.u8(0x6D);
        out_.u8(8);
        break;
    case ColumnType::DateTime:
        out_.u8(0x6F);
        out_.u8(8);
        break;
    case ColumnType::NVarChar:
        out_.u8(0xE7);
        out_.u16(isMax(column) ? 0xFFFF : std::uint16_t(limit(column) * 2));
        out_.bytes(kCollation, 5);
        break;
    case ColumnType::VarBinary:
        out_.u8(0xA5);
        out_.u16(isMax(column) ? 0xFFFF : std::uint16_t(limit(column)));
        break;
    }
}

bool TokenWriter::isMax(const Column& column) const
{
    // A kLengthMax column goes out as (max) only from TDS 7.2. For older clients it falls back to
    // the fixed length from limit().
    return column.length == kLengthMax && version_ >= kTds72;
}

std::size_t TokenWriter::limit(const Column& column) const
{
    const std::size_t most = column.type == ColumnType::VarBinary ? kMaxVarBinaryBytes : kMaxNVarCharUnits;
    // kLengthMax maps to the type's largest length. Any other length is clamped into 1 to that
    // largest, so a length of 0 becomes 1.
    return column.length == kLengthMax ? most : std::clamp<std::size_t>(column.length, 1, most);
}

void TokenWriter::columnMetadata(const std::vector<Column>& columns)
{
    out_.u8(0x81);
    // The column count is a u16. Each column gets a user type (4 bytes from 7.2, else 2), flags,
    // type info, and its name capped at 128 units.
    out_.u16(std::uint16_t(columns.size()));
    for (const auto& c : columns) {
        if (version_ >= kTds72)
            out_.u32(0);
        else
            out_.u16(0);
        out_.u16(0x0001 | 0x0008);  // nullable, updatability unknown
        typeInfo(c);
        out_.bVarchar(utf16Prefix(c.name, 128));
    }
}

namespace {

void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    // Appends least significant byte first into the row buffer.
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

void put64(std::vector<std::uint8_t>& b, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

// A (max) value: its whole length, then the bytes as one chunk and the
// empty chunk that ends it. The bytes are written straight after
// beginPartiallyLengthPrefixed(), which returns where the lengths go, and
// endPartiallyLengthPrefixed() writes them (an empty value is its two zero
// lengths already).
std::size_t beginPartiallyLengthPrefixed(std::vector<std::uint8_t>& b)
{
    const std::size_t at = b.size();
    b.resize(at + 8 + 4, 0);
    return at;
}

void endPartiallyLengthPrefixed(std::vector<std::uint8_t>& b, std::size_t at)
{
    // n is the value's byte count. For example, "ab" in an nvarchar(max) column is 4 bytes: total
    // length 4, chunk length 4, the bytes, then a zero terminator, 20 bytes in all. For an empty
    // value the early return leaves both zero lengths as they are.
    const std::size_t n = b.size() - at - 8 - 4;
    if (n == 0)
        return;
    for (int i = 0; i < 8; ++i)
        b[at + std::size_t(i)] = std::uint8_t(std::uint64_t(n) >> (8 * i));
    for (int i = 0; i < 4; ++i)
        b[at + 8 + std::size_t(i)] = std::uint8_t(std::uint32_t(n) >> (8 * i));
    put32(b, 0);
}

// Written in place of the 8-byte total length for a NULL (max) value.
constexpr std::uint64_t kNullPartiallyLengthPrefixed = ~std::uint64_t(0);
// A (max) value sent in chunks as it is converted: its whole length is not
// told first.
constexpr std::uint64_t kUnknownPartiallyLengthPrefixed = ~std::uint64_t(0) - 1;
// Values longer than this go out in chunks of about this size.
constexpr std::size_t kStreamedValueBytes = 64 * 1024;
// A text chunk is limited to half this many UTF-16 units, so every chunk, text or binary, stays
// within this many bytes.
constexpr std::size_t kStreamedChunkBytes = 64 * 1024;

ConversionError tooLong(const Column& column, std::size_t length, std::size_t limit, const char* unit)
{
    // Error 8152, naming the column, its limit and the value's length in the given unit.
    return ConversionError(8152, "String or binary data would be truncated: column '" + column.name + "' holds at most "
                                     + std::to_string(limit) + " " + unit + ", the value has " + std::to_string(length)
                                     + ".");
}

bool toInteger(const Value& v, std::int64_t& out)
{
    // Floats are truncated toward zero; they are refused when not finite or when their magnitude
    // reaches 9.2e18. Text must be a whole base-10 number with nothing after it and no range
    // error: "12" passes, "12a" fails. Any other kind fails.
    switch (v.kind) {
    case Value::Kind::Int:
        out = v.i;
        return true;
    case Value::Kind::Float:
        if (!std::isfinite(v.f) || std::fabs(v.f) >= 9.2e18)
            return false;
        out = std::int64_t(v.f);
        return true;
    case Value::Kind::Text: {
        char* end = nullptr;
        errno = 0;
        const long long n = std::strtoll(v.s.c_str(), &end, 10);
        if (v.s.empty() || *end || errno)
            return false;
        out = n;
        return true;
    }
    default:
        return false;
    }
}

// The text a value goes out as in a text or binary column: a text or binary
// value as it is, a number written into `scratch`.
std::string_view textOf(const Value& v, std::string& scratch)
{
    // Floats print with 15 significant digits. The returned view points into scratch when the
    // value is a number, so it holds only until scratch is written again.
    switch (v.kind) {
    case Value::Kind::Int:
        scratch = std::to_string(v.i);
        return scratch;
    case Value::Kind::Float: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", v.f);
        scratch = buf;
        return scratch;
    }
    default:
        return v.s;
    }
}

} // namespace

// Builds the row in row_: a leading byte, then each column in order. Every conversion error is
// thrown inside the loop before out_ is touched, so a failed row sends nothing.
void TokenWriter::row(const std::vector<Column>& columns, const std::vector<Value>& values,
                      const std::function<void()>& between)
{
    // The row is built in a buffer kept from row to row, then sent; a long
    // (max) value is left out of it and streamed in its place.
    std::vector<std::uint8_t>& b = row_;
    b.clear();
    b.push_back(0xD1);
    std::string scratch;
    struct Streamed {
        std::size_t at;  // where in the row it goes
        std::string_view data;
        bool text;
    };
    std::vector<Streamed> streamed;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Both sides lvalues: the value itself, never a copy of it.
        static const Value missing;
        const Value& v = i < values.size() ? values[i] : missing;
        const bool isNull = v.kind == Value::Kind::Null;
        switch (columns[i].type) {
        case ColumnType::Int:
        case ColumnType::BigInt: {
            // A NULL in a fixed-size type is a single zero length byte.
            if (isNull) {
                b.push_back(0);
                break;
            }
            std::int64_t n = 0;
            if (!toInteger(v, n))
                throw ConversionError(245, "Conversion failed when converting the value '"
                                               + std::string(textOf(v, scratch)) + "' to data type int.");
            if (columns[i].type == ColumnType::Int) {
                // Int must fit 32 bits; BigInt takes any int64.
                if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
                    throw ConversionError(8115, "Arithmetic overflow error converting expression to data type int.");
                b.push_back(4);
                put32(b, std::uint32_t(std::int32_t(n)));
            } else {
                b.push_back(8);
                put64(b, std::uint64_t(n));
            }
            break;
        }
        case ColumnType::Float: {
            if (isNull) {
                b.push_back(0);
                break;
            }
            double d = 0;
            if (v.kind == Value::Kind::Float) {
                d = v.f;
            } else if (v.kind == Value::Kind::Int) {
                d = double(v.i);
            } else {
                char* end = nullptr;
                // Text must parse completely with strtod. A value that is not finite, even one
                // parsed from text, is refused with 8115.
                d = std::strtod(v.s.c_str(), &end);
                if (v.s.empty() || *end)
                    throw ConversionError(8114, "Error converting data type nvarchar to float.");
            }
            if (!std::isfinite(d))
                throw ConversionError(8115, "Arithmetic overflow error converting expression to data type float.");
            std::uint64_t bits;
            // The double's bits are copied whole and sent as 8 raw bytes.
            std::memcpy(&bits, &d, 8);
            b.push_back(8);
            put64(b, bits);
            break;
        }
        case ColumnType::DateTime: {
            if (isNull) {
                b.push_back(0);
                break;
            }
            // Only Text values are parsed as dates. An Int or Float fails with 241, as does a year
            // outside 1753 to 9999.
            const auto dt = v.kind == Value::Kind::Text ? parseDateTime(v.s) : std::nullopt;
            if (!dt || dt->year < 1753 || dt->year > 9999)
                throw ConversionError(241, "Conversion failed when converting date and/or time from character string.");
            std::int32_t days = 0;
            std::uint32_t ticks = 0;
            toSqlDateTime(*dt, days, ticks);
            b.push_back(8);
            put32(b, std::uint32_t(days));
            put32(b, ticks);
            break;
        }
        case ColumnType::NVarChar: {
            const bool max = isMax(columns[i]);
            if (isNull) {
                // NULL takes the 8-byte marker in a (max) column and a two-byte 0xFFFF length
                // otherwise.
                if (max)
                    put64(b, kNullPartiallyLengthPrefixed);
                else
                    b.insert(b.end(), {0xFF, 0xFF});
                break;
            }
            const std::string_view text = textOf(v, scratch);
            if (max && text.size() > kStreamedValueBytes) {
                // Only the offset is recorded; nothing goes into b. Later columns follow directly,
                // and the value is spliced in at that offset when the row is sent.
                streamed.push_back({b.size(), text, true});
                break;
            }
            if (max) {
                const std::size_t at = beginPartiallyLengthPrefixed(b);
                appendUtf16le(b, text);
                endPartiallyLengthPrefixed(b, at);
                break;
            }
            // The two-byte length is reserved, the text is written, then the unit count is checked
            // and the length patched in bytes, low byte first: 3 units give 06 00.
            const std::size_t at = b.size();
            b.push_back(0);
            b.push_back(0);
            const std::size_t units = appendUtf16le(b, text);
            if (units > limit(columns[i]))
                throw tooLong(columns[i], units, limit(columns[i]), "characters");
            b[at] = std::uint8_t((units * 2) & 0xFF);
            b[at + 1] = std::uint8_t((units * 2) >> 8);
            break;
        }
        case ColumnType::VarBinary: {
            const bool max = isMax(columns[i]);
            if (isNull) {
                if (max)
                    put64(b, kNullPartiallyLengthPrefixed);
                else
                    b.insert(b.end(), {0xFF, 0xFF});
                break;
            }
            // The bytes are whatever textOf returns, so a number in a binary column goes out as
            // its decimal digits.
            const std::string_view bytes = textOf(v, scratch);
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
            if (max && bytes.size() > kStreamedValueBytes) {
                streamed.push_back({b.size(), bytes, false});
                break;
            }
            if (max) {
                const std::size_t at = beginPartiallyLengthPrefixed(b);
                b.insert(b.end(), data, data + bytes.size());
                endPartiallyLengthPrefixed(b, at);
                break;
            }
            // The limit is counted in bytes; the two-byte length goes low byte first.
            if (bytes.size() > limit(columns[i]))
                throw tooLong(columns[i], bytes.size(), limit(columns[i]), "bytes");
            b.push_back(std::uint8_t(bytes.size() & 0xFF));
            b.push_back(std::uint8_t(bytes.size() >> 8));
            b.insert(b.end(), data, data + bytes.size());
            break;
        }
        }
    }
    // With no long value, the whole row goes out in one write.
    if (streamed.empty()) {
        out_.bytes(b);
        return;
    }
    // Every value converted: the row goes out, each long value in chunks of
    // unknown total length, ended by an empty chunk.
    std::exception_ptr stopped;
    std::size_t sent = 0;
    for (const Streamed& value : streamed) {
        // Sends the row bytes up to where this value belongs. `sent` tracks how far b has gone
        // out, and the offsets rise because they were recorded in column order.
        out_.bytes(b.data() + sent, value.at - sent);
        sent = value.at;
        out_.u64(kUnknownPartiallyLengthPrefixed);
        std::string_view rest = stopped ? std::string_view() : value.data;
        while (!rest.empty()) {
            chunk_.clear();
            std::size_t taken = 0;
            if (value.text) {
                // `taken` counts source bytes, not UTF-16 output bytes, so `rest` advances through
                // the source text.
                const std::string_view piece = utf16Prefix(rest, kStreamedChunkBytes / 2);
                appendUtf16le(chunk_, piece);
                taken = piece.size();
            } else {
                taken = std::min(rest.size(), kStreamedChunkBytes);
                chunk_.assign(rest.data(), rest.data() + taken);
            }
            rest.remove_prefix(taken);
            out_.u32(std::uint32_t(chunk_.size()));
            out_.bytes(chunk_);
            // Runs after each chunk has been written.
            if (between) {
                try {
                    between();
                } catch (...) {
                    stopped = std::current_exception();
                    break;
                }
            }
        }
        out_.u32(0);
    }
    out_.bytes(b.data() + sent, b.size() - sent);
    // Once chunk_ has grown past four chunks' worth its memory is released; otherwise it is kept
    // for the next row.
    if (chunk_.capacity() > 4 * kStreamedChunkBytes)
        std::vector<std::uint8_t>().swap(chunk_);
    if (stopped)
        std::rethrow_exception(stopped);
}

} // namespace velmora::tds
