/*
 * Implements a bounds-checked cursor over a borrowed buffer and conversions between UTF-16LE and
 * UTF-8. Each read calls need before touching data_ and then advances pos_. The text helpers
 * decode one code point at a time and replace malformed input with U+FFFD.
 */
#include "Bytes.h"

namespace velmora::tds {

void ByteReader::need(std::size_t n) const
{
    // Compares n with size_ − pos_ rather than pos_ + n with size_, so a huge n cannot wrap
    // around.
    if (n > size_ - pos_)
        throw ProtocolError("message shorter than its contents claim");
}

std::uint8_t ByteReader::u8()
{
    need(1);
    return data_[pos_++];
}

std::uint16_t ByteReader::u16()
{
    need(2);
    // Low byte first: bytes 34 12 give 0x1234.
    const std::uint16_t v = std::uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

std::uint16_t ByteReader::u16be()
{
    need(2);
    const std::uint16_t v = std::uint16_t((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return v;
}

std::uint32_t ByteReader::u32()
{
    need(4);
    std::uint32_t v = 0;
    // Assembles from the last byte down, so data_[pos_] ends up in the lowest bits.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | data_[pos_ + std::size_t(i)];
    pos_ += 4;
    return v;
}

std::uint64_t ByteReader::u64()
{
    // Low word first, each read bounds-checked by u32.
    const std::uint64_t lo = u32();
    const std::uint64_t hi = u32();
    return lo | (hi << 32);
}

const std::uint8_t* ByteReader::bytes(std::size_t n)
{
    need(n);
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
}

std::string ByteReader::utf16(std::size_t chars)
{
    // Checked before multiplying, so chars * 2 cannot overflow.
    if (chars > (size_ - pos_) / 2)
        throw ProtocolError("text longer than its message");
    return utf16leToUtf8(bytes(chars * 2), chars * 2);
}

ByteReader ByteReader::slice(std::size_t offset, std::size_t length) const
{
    // Offsets count from the start of the whole buffer, not the read position, and the new reader
    // starts at position 0.
    if (offset > size_ || length > size_ - offset)
        throw ProtocolError("offset or length outside the message");
    return ByteReader(data_ + offset, length);
}

namespace {

void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at `i`, advancing it; invalid input gives U+FFFD.
std::uint32_t nextCodePoint(std::string_view s, std::size_t& i)
{
    const auto b0 = std::uint8_t(s[i++]);
    if (b0 < 0x80)
        return b0;
    int extra = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this many bytes; anything below it is an
        // overlong form.
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        // A bad continuation byte is not consumed, so it is decoded again as the next lead byte.
        if (i >= s.size() || (std::uint8_t(s[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (std::uint8_t(s[i++]) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    return cp;
}

} // namespace

std::string utf16leToUtf8(const std::uint8_t* data, std::size_t bytes)
{
    std::string out;
    out.reserve(bytes);
    // An odd trailing byte is ignored.
    const std::size_t n = bytes / 2;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t u = std::uint32_t(data[2 * i] | (data[2 * i + 1] << 8));
        // A high surrogate pairs only with a low surrogate right after it; a lone low surrogate,
        // or a high one at the end, becomes U+FFFD.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const std::uint32_t lo = std::uint32_t(data[2 * i + 2] | (data[2 * i + 3] << 8));
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            } else {
                u = 0xFFFD;
            }
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        appendUtf8(out, u);
    }
    return out;
}

std::size_t appendUtf16le(std::vector<std::uint8_t>& out, std::string_view utf8)
{
    std::size_t units = 0;
    auto put = [&](std::uint32_t u) {
        out.push_back(std::uint8_t(u & 0xFF));
        out.push_back(std::uint8_t(u >> 8));
        ++units;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const std::uint32_t cp = nextCodePoint(utf8, i);
        if (cp >= 0x10000) {
            // Example: U+1F600 becomes 0xF600 after the subtraction, giving D83D then DE00.
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return units;
}

std::size_t utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();)
        units += nextCodePoint(utf8, i) >= 0x10000 ? 2 : 1;
    return units;
}

std::string_view utf16Prefix(std::string_view utf8, std::size_t units)
{
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t next = i;
        // Stops before a code point that would not fit, so a pair is never split: "a😀b" with units
        // 2 gives "a".
        const std::size_t w = nextCodePoint(utf8, next) >= 0x10000 ? 2 : 1;
        if (used + w > units)
            break;
        used += w;
        i = next;
    }
    return utf8.substr(0, i);
}

} // namespace velmora::tds
