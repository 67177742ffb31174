#pragma once
// TDS packet framing: an 8-byte header (type, status, big-endian length,
// spid, packet id, window) before each packet's payload; a message is the
// payloads of its packets up to the one whose status has the end-of-message
// bit.

#include "Bytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace velmora::tds {

enum PacketType : std::uint8_t {
    SqlBatch = 0x01,
    Rpc = 0x03,
    TabularResult = 0x04,
    Attention = 0x06,
    BulkLoad = 0x07,
    TransactionManager = 0x0E,
    Login7 = 0x10,
    PreLogin = 0x12,
};

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kMaxPacketSize = 32767;       // the protocol's largest packet
constexpr std::size_t kMaxMessageSize = 4u << 20;   // what one connection may send us at once
constexpr std::uint8_t kEndOfMessage = 0x01;

struct PacketHeader {
    std::uint8_t type = 0;
    std::uint8_t status = 0;
    std::uint16_t length = 0;  // header included
    std::uint16_t spid = 0;
    std::uint8_t packetId = 0;
};

// Reads and checks a header; throws ProtocolError on an impossible length.
PacketHeader parseHeader(const std::uint8_t* header);

// Collects the packets of one message, bounded by kMaxMessageSize.
class MessageAssembler {
public:
    // Adds a packet's payload; returns true when the message is complete.
    // Throws ProtocolError when a packet changes the message type midway or
    // the message grows beyond its bound.
    bool add(const PacketHeader& header, const std::uint8_t* payload, std::size_t size);
    std::uint8_t type() const { return type_; }
    const std::vector<std::uint8_t>& payload() const { return payload_; }
    void reset();

private:
    std::vector<std::uint8_t> payload_;
    std::uint8_t type_ = 0;
    bool started_ = false;
};

// Writes one response message as packets of at most `packetSize` bytes,
// handing each full packet to the sink as soon as it is complete, so a long
// result never sits in memory; it holds at most one packet, and writing n
// bytes costs time in proportion to n however they come.
class MessageWriter {
public:
    using Sink = std::function<void(const std::uint8_t*, std::size_t)>;
    MessageWriter(Sink sink, std::size_t packetSize);

    void setPacketSize(std::size_t packetSize);
    void u8(std::uint8_t v) { buffer_.push_back(v); maybeFlush(); }
    void u16(std::uint16_t v);
    void u16be(std::uint16_t v);
    void u32(std::uint32_t v);
    void u64(std::uint64_t v);
    void i32(std::int32_t v) { u32(std::uint32_t(v)); }
    void bytes(const void* data, std::size_t n);
    void bytes(const std::vector<std::uint8_t>& v) { bytes(v.data(), v.size()); }
    // Text with a one-byte (B_VARCHAR) or two-byte (US_VARCHAR) character
    // count before it; cut to what the count can hold.
    void bVarchar(std::string_view utf8);
    void usVarchar(std::string_view utf8);

    // Sends what is left as the message's last packet.
    void finish(std::uint8_t type = TabularResult);
    bool empty() const { return buffer_.size() == kHeaderSize && !sentAny_; }

private:
    void maybeFlush();
    void sendPacket(std::size_t payloadBytes, bool last);

    Sink sink_;
    std::size_t packetSize_;
    std::vector<std::uint8_t> buffer_;  // header placeholder + payload
    std::uint8_t packetId_ = 1;
    std::uint8_t type_ = TabularResult;
    bool sentAny_ = false;
};

} // namespace velmora::tds
