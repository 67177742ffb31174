#pragma once
// Bounds-checked reading and writing of the little-endian byte layouts of the
// TDS protocol, and UTF-16LE <-> UTF-8 conversion. Every read checks its
// length first and throws ProtocolError, so a malformed message can only end
// its connection.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::tds {

struct ProtocolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t size() const { return size_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ == size_; }

    std::uint8_t u8();
    std::uint8_t peek() const { need(1); return data_[pos_]; }
    std::uint16_t u16();    // little-endian
    std::uint16_t u16be();
    std::uint32_t u32();
    std::uint64_t u64();
    const std::uint8_t* bytes(std::size_t n);  // pointer to n bytes, advances
    void skip(std::size_t n) { bytes(n); }
    // `chars` UTF-16 code units as UTF-8.
    std::string utf16(std::size_t chars);
    // A string with a one-byte length in characters (B_VARCHAR).
    std::string bVarchar() { return utf16(u8()); }
    // A string with a two-byte length in characters (US_VARCHAR).
    std::string usVarchar() { return utf16(u16()); }

    // A reader over [offset, offset + length) of the whole buffer.
    ByteReader slice(std::size_t offset, std::size_t length) const;

private:
    void need(std::size_t n) const;

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// UTF-16LE bytes to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16leToUtf8(const std::uint8_t* data, std::size_t bytes);
// UTF-8 to UTF-16LE appended to `out`; invalid bytes become U+FFFD. Returns
// the number of UTF-16 code units appended.
std::size_t appendUtf16le(std::vector<std::uint8_t>& out, std::string_view utf8);
// Number of UTF-16 code units of a UTF-8 text.
std::size_t utf16Length(std::string_view utf8);
// The longest prefix of `utf8` that takes at most `units` UTF-16 code units.
std::string_view utf16Prefix(std::string_view utf8, std::size_t units);

} // namespace velmora::tds
