/*
 * Turns client request payloads into structured values and builds the pre-login answer. Each
 * parser wraps its input in a ByteReader and reads the fields in wire order. The login parser
 * finds its text through a table of offsets and lengths. The RPC parser walks calls and their
 * parameters: readTypeInfo reads a parameter's type metadata, lengthKind picks how the value's
 * length is encoded, readValue gathers the bytes and decodeValue turns them into a Value. SQL
 * batches and RPC requests first skip the header block of TDS 7.2 and later, so both need the
 * version agreed at login.
 */
#include "Requests.h"

#include <iconv.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace velmora::tds {

// ---------------------------------------------------------------- pre-login

std::vector<std::uint8_t> preLoginResponse(const std::uint8_t* data, std::size_t size)
{
    ByteReader r(data, size);
    // Walk the option table to check that it is well formed.
    for (int n = 0;; ++n) {
        // At most 64 entries may come before the 0xFF terminator; a 65th entry makes the walk
        // throw.
        if (n > 64)
            throw ProtocolError("pre-login option table too long");
        const std::uint8_t token = r.u8();
        if (token == 0xFF)
            break;
        const std::uint16_t offset = r.u16be();
        const std::uint16_t length = r.u16be();
        r.slice(offset, length);
    }

    struct Option {
        std::uint8_t token;
        std::vector<std::uint8_t> data;
    };
    const std::vector<Option> options = {
        {0x00, {0x0F, 0x00, 0x07, 0xD0, 0x00, 0x00}},  // version 15.0.2000
        {0x01, {0x02}},                                // encryption: not supported
        {0x02, {0x00}},                                // instance: accepted
        {0x03, {}},                                    // thread id
        {0x04, {0x00}},                                // MARS off
    };
    std::vector<std::uint8_t> out;
    // The table is 5 entries of 5 bytes plus the terminator, so data starts at 26: version at 26
    // (6 bytes), encryption at 32, instance at 33, thread id at 34 with length 0, MARS also at 34,
    // for 35 bytes in all.
    std::size_t offset = options.size() * 5 + 1;
    for (const auto& o : options) {
        out.push_back(o.token);
        // Offsets and lengths are big-endian, as in the request's table.
        out.push_back(std::uint8_t(offset >> 8));
        out.push_back(std::uint8_t(offset));
        out.push_back(std::uint8_t(o.data.size() >> 8));
        out.push_back(std::uint8_t(o.data.size()));
        offset += o.data.size();
    }
    out.push_back(0xFF);
    for (const auto& o : options)
        out.insert(out.end(), o.data.begin(), o.data.end());
    return out;
}

// -------------------------------------------------------------------- login

namespace {

std::string loginText(const ByteReader& whole, std::uint16_t offset, std::uint16_t chars)
{
    // The count is in UTF-16 units, so 5 characters span 10 bytes from the offset.
    ByteReader r = whole.slice(offset, std::size_t(chars) * 2);
    return r.utf16(chars);
}

std::string decodePassword(const ByteReader& whole, std::uint16_t offset, std::uint16_t chars)
{
    ByteReader r = whole.slice(offset, std::size_t(chars) * 2);
    std::vector<std::uint8_t> plain(std::size_t(chars) * 2);
    for (auto& b : plain) {
        // Each byte is XORed with 0xA5 and then has its nibbles swapped; for example 0xB5 gives
        // 0x10 and then 0x01.
        std::uint8_t x = r.u8() ^ 0xA5;
        b = std::uint8_t((x << 4) | (x >> 4));
    }
    return utf16leToUtf8(plain.data(), plain.size());
}

} // namespace

LoginRequest parseLogin7(const std::uint8_t* data, std::size_t size)
{
    ByteReader r(data, size);
    const std::uint32_t length = r.u32();
    // The declared record length must reach 94 bytes and fit inside the message; `whole` spans
    // only that length, so field offsets count from the start of the record.
    if (length < 94 || length > size)
        throw ProtocolError("login record length does not match its message");
    const ByteReader whole(data, length);
    LoginRequest l;
    l.tdsVersion = r.u32();
    l.packetSize = r.u32();
    // After these skips the reader is at byte 36 (4+4+4+12+4+8), where the nine offset/length
    // pairs begin.
    r.skip(4 + 4 + 4);  // client program version, process id, connection id
    r.skip(4);          // option flags 1 and 2, type flags, option flags 3
    r.skip(4 + 4);      // time zone, LCID
    std::uint16_t off[9];
    std::uint16_t len[9];
    // Each pair is a little-endian offset followed by a length in characters.
    for (int i = 0; i < 9; ++i) {
        off[i] = r.u16();
        len[i] = r.u16();
    }
    l.hostName = loginText(whole, off[0], len[0]);
    l.userName = loginText(whole, off[1], len[1]);
    l.password = decodePassword(whole, off[2], len[2]);
    l.appName = loginText(whole, off[3], len[3]);
    l.serverName = loginText(whole, off[4], len[4]);
    // off[5]: the feature extension or an unused field
    l.language = loginText(whole, off[7], len[7]);
    l.database = loginText(whole, off[8], len[8]);
    return l;
}

// ------------------------------------------------------------ SQL and RPC

namespace {

void skipAllHeaders(ByteReader& r, std::uint32_t tdsVersion)
{
    // Before 7.2 the body starts at once.
    if (tdsVersion < kTds72)
        return;
    const std::uint32_t total = r.u32();
    // The total includes its own 4 bytes, so a total of 22 skips 18 more; ruling out total < 4
    // first keeps total - 4 from wrapping.
    if (total < 4 || total - 4 > r.remaining())
        throw ProtocolError("request headers longer than their message");
    r.skip(total - 4);
}

struct TypeInfo {
    std::uint8_t type = 0;
    std::uint32_t maxLength = 0;
    std::uint8_t precision = 0;
    std::uint8_t scale = 0;
    std::uint8_t collation[5] = {};
};

enum class LenKind { Fixed, Byte, UShort, Long, Plp };

// fixedSize is set only for Fixed kinds. The type with size 0 reads as null without consuming
// bytes. A declared maximum of 0xFFFF switches the two-byte-length types to chunked PLP values.
LenKind lengthKind(const TypeInfo& t, std::size_t& fixedSize)
{
    switch (t.type) {
    case 0x1F: fixedSize = 0; return LenKind::Fixed;   // null
    case 0x30: case 0x32: fixedSize = 1; return LenKind::Fixed;
    case 0x34: fixedSize = 2; return LenKind::Fixed;
    case 0x38: case 0x3A: case 0x3B: case 0x7A: fixedSize = 4; return LenKind::Fixed;
    case 0x3C: case 0x3D: case 0x3E: case 0x7F: fixedSize = 8; return LenKind::Fixed;
    case 0x24: case 0x26: case 0x68: case 0x6D: case 0x6E: case 0x6F:
    case 0x37: case 0x3F: case 0x6A: case 0x6C:
    case 0x28: case 0x29: case 0x2A: case 0x2B:
        return LenKind::Byte;
    case 0xA5: case 0xA7: case 0xAD: case 0xAF: case 0xE7: case 0xEF:
        return t.maxLength == 0xFFFF ? LenKind::Plp : LenKind::UShort;
    case 0x22: case 0x23: case 0x63:
        return LenKind::Long;
    default:
        throw ProtocolError("unsupported parameter type " + std::to_string(t.type));
    }
}

TypeInfo readTypeInfo(ByteReader& r)
{
    TypeInfo t;
    t.type = r.u8();
    std::size_t fixed = 0;
    // Reads the metadata that follows each type byte; types in the default branch carry none.
    switch (t.type) {
    case 0x24: case 0x26: case 0x68: case 0x6D: case 0x6E: case 0x6F:
        t.maxLength = r.u8();
        break;
    case 0x37: case 0x3F: case 0x6A: case 0x6C:
        t.maxLength = r.u8();
        t.precision = r.u8();
        t.scale = r.u8();
        break;
    case 0x29: case 0x2A: case 0x2B:
        t.scale = r.u8();
        if (t.scale > 7)
            throw ProtocolError("time scale above 7");
        break;
    case 0xA5: case 0xAD:
        t.maxLength = r.u16();
        break;
    case 0xA7: case 0xAF: case 0xE7: case 0xEF:
        t.maxLength = r.u16();
        std::memcpy(t.collation, r.bytes(5), 5);
        break;
    case 0x22:
        t.maxLength = r.u32();
        break;
    case 0x23: case 0x63:
        t.maxLength = r.u32();
        std::memcpy(t.collation, r.bytes(5), 5);
        break;
    default:
        break;
    }
    // The size is discarded; the call is here so an unknown type throws before any value is read.
    lengthKind(t, fixed);  // rejects unknown types
    return t;
}

// Narrow text in the code page of its collation.
std::string decodeNarrow(const std::uint8_t* p, std::size_t n, const std::uint8_t collation[5])
{
    // The first four collation bytes form a little-endian word: the low 20 bits are the locale id,
    // and bit 26 marks the text as UTF-8 already.
    const std::uint32_t info = std::uint32_t(collation[0] | (collation[1] << 8) | (collation[2] << 16)
                                             | (std::uint32_t(collation[3]) << 24));
    const std::uint32_t lcid = info & 0xFFFFF;
    const bool utf8 = (info >> 26) & 1;
    std::string in(reinterpret_cast<const char*>(p), n);
    bool ascii = true;
    for (unsigned char c : in)
        ascii = ascii && c < 0x80;
    // Pure ASCII text or text under a UTF-8 collation is returned byte for byte.
    if (ascii || utf8)
        return in;
    // Two locale ids select CP949 and CP932; every other id is read as CP1252.
    const char* codePage = lcid == 0x412 ? "CP949" : lcid == 0x411 ? "CP932" : "CP1252";
    iconv_t cd = iconv_open("UTF-8", codePage);
    // If the converter cannot be opened, the raw bytes are returned unconverted.
    if (cd == iconv_t(-1))
        return in;
    // Three output bytes per input byte cover both a converted character and a U+FFFD for each
    // skipped byte.
    std::string out(n * 3 + 4, '\0');
    char* src = in.data();
    std::size_t srcLeft = n;
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (srcLeft > 0) {
        // Any failure, including a multibyte sequence cut off at the end, replaces one input byte
        // and resumes after it.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != std::size_t(-1))
            break;
        // An invalid byte: put U+FFFD in its place and go on.
        if (dstLeft < 3)
            break;
        std::memcpy(dst, "\xEF\xBF\xBD", 3);
        dst += 3;
        dstLeft -= 3;
        ++src;
        --srcLeft;
    }
    iconv_close(cd);
    // Trims the output to the bytes actually written.
    out.resize(out.size() - dstLeft);
    return out;
}

std::int64_t readSigned(const std::uint8_t* p, std::size_t n)
{
    std::uint64_t v = 0;
    // Little-endian: for n = 2 and bytes 0xFE 0xFF, v is 0xFFFE; the top bit is set, so the upper
    // bits are filled and the result is -2.
    for (std::size_t i = n; i-- > 0;)
        v = (v << 8) | p[i];
    if (n < 8 && (p[n - 1] & 0x80))
        v |= ~std::uint64_t(0) << (8 * n);
    return std::int64_t(v);
}

std::uint64_t readUnsigned(const std::uint8_t* p, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = n; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

Value dateTimeText(const DateTime& dt)
{
    return Value::text(formatDateTime(dt));
}

// Time of day of the date/time types: units of 10^-scale seconds.
void timeOfDay(std::uint64_t units, int scale, DateTime& dt)
{
    std::uint64_t div = 1;
    for (int i = 0; i < scale; ++i)
        div *= 10;
    // At scale 7, 450000000000 units give div 10^7 and 45000 seconds, which is 12:30:00.000.
    const std::uint64_t secs = units / div;
    const std::uint64_t frac = units % div;
    dt.hour = int(secs / 3600 % 24);
    dt.minute = int(secs / 60 % 60);
    dt.second = int(secs % 60);
    dt.millisecond = int(frac * 1000 / div);
}

std::size_t timeBytes(int scale)
{
    // Scales 0 to 2 take 3 bytes, 3 to 4 take 4, and 5 to 7 take 5.
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

Value decodeValue(const TypeInfo& t, const std::uint8_t* p, std::size_t n)
{
    switch (t.type) {
    case 0x30:
        return Value::integer(p[0]);
    case 0x32: case 0x68:
        // Any nonzero byte counts as 1.
        return Value::integer(p[0] ? 1 : 0);
    case 0x34: case 0x38: case 0x7F:
        return Value::integer(readSigned(p, n));
    case 0x26:
        // The variable-length integer accepts lengths 1, 2, 4 or 8; only the one-byte form is read
        // unsigned.
        if (n == 1)
            return Value::integer(p[0]);  // tinyint is unsigned
        if (n != 2 && n != 4 && n != 8)
            throw ProtocolError("bad integer length");
        return Value::integer(readSigned(p, n));
    case 0x3B: case 0x3E: case 0x6D: {
        if (n == 4) {
            float f;
            // The raw bytes are copied into the float as they are, in host byte order.
            std::memcpy(&f, p, 4);
            return Value::real(f);
        }
        if (n != 8)
            throw ProtocolError("bad float length");
        double d;
        std::memcpy(&d, p, 8);
        return Value::real(d);
    }
    case 0x3C: case 0x7A: case 0x6E: {
        if (n == 4)
            return Value::real(double(readSigned(p, 4)) / 10000.0);
        if (n != 8)
            throw ProtocolError("bad money length");
        // The high 32 bits come first and the low 32 bits second; hi 0 and lo 15000 give 1.5.
        const std::int64_t hi = readSigned(p, 4);
        const std::uint64_t lo = readUnsigned(p + 4, 4);
        return Value::real(double(std::int64_t((std::uint64_t(hi) << 32) | lo)) / 10000.0);
    }
    case 0x3A: case 0x3D: case 0x6F: {
        if (n == 4)  // smalldatetime: days and minutes
            return dateTimeText(fromSqlDateTime(std::int32_t(readUnsigned(p, 2)), std::uint32_t(readUnsigned(p + 2, 2)) * 60 * 300));
        if (n != 8)
            throw ProtocolError("bad datetime length");
        return dateTimeText(fromSqlDateTime(std::int32_t(readSigned(p, 4)), std::uint32_t(readUnsigned(p + 4, 4))));
    }
    case 0x28: {
        if (n != 3)
            throw ProtocolError("bad date length");
        DateTime dt;
        civilFromDays(std::int64_t(readUnsigned(p, 3)), dt.year, dt.month, dt.day);
        // The 3-byte unsigned day count goes through civilFromDays, and only the first ten
        // characters of the formatted text are kept.
        return Value::text(formatDateTime(dt).substr(0, 10));
    }
    case 0x29: {
        if (n != timeBytes(t.scale))
            throw ProtocolError("bad time length");
        DateTime dt;
        timeOfDay(readUnsigned(p, n), t.scale, dt);
        return Value::text(formatDateTime(dt).substr(11));
    }
    case 0x2A: case 0x2B: {
        const std::size_t tb = timeBytes(t.scale);
        // Layout: the time units (tb bytes), then 3 day bytes, then, for 0x2B, a signed 2-byte
        // offset in minutes; at scale 7 that makes 5 + 3 + 2 = 10 bytes.
        if (n != tb + 3 + (t.type == 0x2B ? 2 : 0))
            throw ProtocolError("bad datetime2 length");
        DateTime dt;
        std::int64_t days = std::int64_t(readUnsigned(p + tb, 3));
        std::uint64_t units = readUnsigned(p, tb);
        if (t.type == 0x2B) {
            // Stored in UTC; show the local time of its own offset.
            std::uint64_t div = 1;
            for (int i = 0; i < t.scale; ++i)
                div *= 10;
            const std::int64_t offsetMinutes = readSigned(p + tb + 3, 2);
            // At scale 0, 600 seconds with an offset of -60 minutes gives -3000; the loop adds
            // 86400 to reach 83400 and steps one day back. A positive sum of 89600 instead moves
            // forward one day and leaves 3200.
            std::int64_t total = std::int64_t(units) + offsetMinutes * 60 * std::int64_t(div);
            const std::int64_t perDay = 86400 * std::int64_t(div);
            while (total < 0) {
                total += perDay;
                --days;
            }
            days += total / perDay;
            units = std::uint64_t(total % perDay);
        }
        civilFromDays(days, dt.year, dt.month, dt.day);
        timeOfDay(units, t.scale, dt);
        return dateTimeText(dt);
    }
    case 0x37: case 0x3F: case 0x6A: case 0x6C: {
        if (n < 2 || n > 17)
            throw ProtocolError("bad decimal length");
        // A sign byte of 1 means positive; any other value is taken as negative.
        const bool positive = p[0] == 1;
        double mag = 0;
        // The magnitude is little-endian, so the loop starts at the last byte; bytes 0x39 0x30 0 0
        // at scale 2 give 12345 / 100 = 123.45.
        for (std::size_t i = n - 1; i >= 1; --i)
            mag = mag * 256.0 + p[i];
        double v = mag / std::pow(10.0, t.scale);
        if (!positive)
            v = -v;
        // 9.0e15 is below 2^53, so a whole value under it converts to an integer exactly.
        if (t.scale == 0 && std::fabs(v) < 9.0e15)
            return Value::integer(std::int64_t(v));
        return Value::real(v);
    }
    case 0x24: {
        if (n != 16)
            throw ProtocolError("bad uniqueidentifier length");
        char buf[40];
        // The first three groups are byte-reversed (4, 2 and 2 bytes) and the last eight bytes are
        // printed in order.
        std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", p[3],
                      p[2], p[1], p[0], p[5], p[4], p[7], p[6], p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
        return Value::text(buf);
    }
    case 0xE7: case 0xEF: case 0x63:
        // UTF-16 text must have an even byte count.
        if (n % 2)
            throw ProtocolError("odd length of a Unicode text");
        return Value::text(utf16leToUtf8(p, n));
    case 0xA7: case 0xAF: case 0x23:
        return Value::text(decodeNarrow(p, n, t.collation));
    case 0xA5: case 0xAD: case 0x22:
        return Value::binary(std::string(reinterpret_cast<const char*>(p), n));
    default:
        throw ProtocolError("unsupported parameter type");
    }
}

Value readValue(ByteReader& r, const TypeInfo& t)
{
    std::size_t fixed = 0;
    // The kind decides the width of the length prefix and its null marker: a length of 0 for
    // one-byte lengths, 0xFFFF for two-byte, 0xFFFFFFFF for four-byte and an all-ones total for
    // PLP.
    switch (lengthKind(t, fixed)) {
    case LenKind::Fixed:
        if (fixed == 0)
            return Value::null();
        return decodeValue(t, r.bytes(fixed), fixed);
    case LenKind::Byte: {
        const std::uint8_t n = r.u8();
        if (n == 0)
            return Value::null();
        return decodeValue(t, r.bytes(n), n);
    }
    case LenKind::UShort: {
        const std::uint16_t n = r.u16();
        if (n == 0xFFFF)
            return Value::null();
        return decodeValue(t, r.bytes(n), n);
    }
    case LenKind::Long: {
        const std::uint32_t n = r.u32();
        if (n == 0xFFFFFFFF)
            return Value::null();
        return decodeValue(t, r.bytes(n), n);
    }
    case LenKind::Plp: {
        // The announced total is used only to detect null; the value is built from the chunks up
        // to a zero-length chunk.
        const std::uint64_t total = r.u64();
        if (total == ~std::uint64_t(0))
            return Value::null();
        std::vector<std::uint8_t> all;
        for (;;) {
            const std::uint32_t chunk = r.u32();
            if (chunk == 0)
                break;
            const std::uint8_t* p = r.bytes(chunk);  // bounded by the message
            all.insert(all.end(), p, p + chunk);
        }
        return decodeValue(t, all.data(), all.size());
    }
    }
    return Value::null();
}

} // namespace

std::string parseSqlBatch(const std::uint8_t* data, std::size_t size, std::uint32_t tdsVersion)
{
    ByteReader r(data, size);
    skipAllHeaders(r, tdsVersion);
    // The text after the headers is UTF-16LE, so its byte count must be even.
    if (r.remaining() % 2)
        throw ProtocolError("odd length of a SQL text");
    return r.utf16(r.remaining() / 2);
}

std::vector<RpcCall> parseRpc(const std::uint8_t* data, std::size_t size, std::uint32_t tdsVersion)
{
    ByteReader r(data, size);
    skipAllHeaders(r, tdsVersion);
    std::vector<RpcCall> calls;
    while (!r.atEnd()) {
        if (calls.size() >= 64)
            throw ProtocolError("too many calls in one request");
        RpcCall call;
        const std::uint16_t nameLength = r.u16();
        // 0xFFFF means a 2-byte procedure number follows instead of a name; a name must be 1 to
        // 1024 UTF-16 units long.
        if (nameLength == 0xFFFF)
            call.procId = r.u16();
        else if (nameLength == 0 || nameLength > 1024)
            throw ProtocolError("bad procedure name length");
        else
            call.procName = r.utf16(nameLength);
        call.options = r.u16();
        while (!r.atEnd()) {
            const std::uint8_t next = r.peek();
            // One of these bytes separates calls; it is consumed and the outer loop reads the next
            // call, and a separator at the very end leaves nothing more to read.
            if (next == 0x80 || next == 0xFF || next == 0xFE) {  // the next call follows
                r.skip(1);
                break;
            }
            // Together with the limit of 64 calls, this bounds the work one message can request.
            if (call.params.size() >= 2100)
                throw ProtocolError("too many parameters");
            RpcParam p;
            // Each parameter is a B_VARCHAR name, a status byte, the type metadata and then the
            // value, in that order.
            p.name = r.bVarchar();
            p.status = r.u8();
            const TypeInfo t = readTypeInfo(r);
            p.type = t.type;
            p.value = readValue(r, t);
            call.params.push_back(std::move(p));
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

} // namespace velmora::tds
