/*
 * Frames TDS traffic in both directions. parseHeader decodes and range-checks one 8-byte header.
 * MessageAssembler appends the payloads of successive packets, takes the message type from the
 * first one and reports completion when a status carries the end-of-message bit; the caller then
 * reads type() and payload() and calls reset() before the next message. MessageWriter fills its
 * payload behind a header placeholder, hands each full packet to the sink and sends the remainder
 * in finish().
 */
#include "Packet.h"

#include <algorithm>

namespace velmora::tds {

PacketHeader parseHeader(const std::uint8_t* header)
{
    PacketHeader h;
    h.type = header[0];
    h.status = header[1];
    // Length and spid are big-endian, so bytes 0x01 0x00 give a length of 256; byte 7 is not read.
    h.length = std::uint16_t((header[2] << 8) | header[3]);
    h.spid = std::uint16_t((header[4] << 8) | header[5]);
    h.packetId = header[6];
    // The length counts the header, so 8 means an empty payload and anything smaller cannot frame
    // a packet.
    if (h.length < kHeaderSize || h.length > kMaxPacketSize)
        throw ProtocolError("impossible packet length " + std::to_string(h.length));
    return h;
}

bool MessageAssembler::add(const PacketHeader& header, const std::uint8_t* payload, std::size_t size)
{
    if (!started_) {
        type_ = header.type;
        started_ = true;
    } else if (header.type != type_) {
        throw ProtocolError("packet type changed inside a message");
    }
    // Subtracting from the bound rather than adding to the size cannot overflow, and payload_
    // never grows past kMaxMessageSize.
    if (size > kMaxMessageSize - payload_.size())
        throw ProtocolError("message too long");
    payload_.insert(payload_.end(), payload, payload + size);
    return (header.status & kEndOfMessage) != 0;
}

void MessageAssembler::reset()
{
    payload_.clear();
    // Gives the capacity back, so one message near the 4 MiB bound does not keep that memory for
    // the rest of the connection.
    payload_.shrink_to_fit();
    started_ = false;
    type_ = 0;
}

MessageWriter::MessageWriter(Sink sink, std::size_t packetSize)
    : sink_(std::move(sink)), packetSize_(std::clamp<std::size_t>(packetSize, 512, kMaxPacketSize))
{
    buffer_.resize(kHeaderSize);
}

void MessageWriter::setPacketSize(std::size_t packetSize)
{
    packetSize_ = std::clamp<std::size_t>(packetSize, 512, kMaxPacketSize);
}

void MessageWriter::u16(std::uint16_t v)
{
    const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    bytes(b, 2);
}

void MessageWriter::u16be(std::uint16_t v)
{
    const std::uint8_t b[2] = {std::uint8_t(v >> 8), std::uint8_t(v)};
    bytes(b, 2);
}

void MessageWriter::u32(std::uint32_t v)
{
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    bytes(b, 4);
}

void MessageWriter::u64(std::uint64_t v)
{
    u32(std::uint32_t(v));
    u32(std::uint32_t(v >> 32));
}

void MessageWriter::bytes(const void* data, std::size_t n)
{
    // A packet's worth at a time: the buffer never holds more than one
    // packet and a byte, and each packet sent moves only that byte down, so a
    // long value costs time in proportion to its length.
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        // With 512-byte packets and only the 8 header bytes buffered, up to 505 bytes go in;
        // maybeFlush then sends 504 of them as a 512-byte packet, and one byte stays behind the
        // next header.
        const std::size_t take = std::min(n, packetSize_ + 1 - std::min(buffer_.size(), packetSize_));
        buffer_.insert(buffer_.end(), p, p + take);
        p += take;
        n -= take;
        maybeFlush();
    }
}

void MessageWriter::bVarchar(std::string_view utf8)
{
    const std::string_view cut = utf16Prefix(utf8, 255);
    std::vector<std::uint8_t> tmp;
    const std::size_t units = appendUtf16le(tmp, cut);
    u8(std::uint8_t(units));
    bytes(tmp);
}

void MessageWriter::usVarchar(std::string_view utf8)
{
    const std::string_view cut = utf16Prefix(utf8, 65535);
    std::vector<std::uint8_t> tmp;
    const std::size_t units = appendUtf16le(tmp, cut);
    u16(std::uint16_t(units));
    bytes(tmp);
}

void MessageWriter::maybeFlush()
{
    // Keep one byte in hand, so the last packet of a message is never empty.
    while (buffer_.size() > packetSize_)
        sendPacket(packetSize_ - kHeaderSize, false);
}

void MessageWriter::sendPacket(std::size_t payloadBytes, bool last)
{
    const std::size_t length = payloadBytes + kHeaderSize;
    buffer_[0] = type_;
    buffer_[1] = last ? kEndOfMessage : 0;
    buffer_[2] = std::uint8_t(length >> 8);
    buffer_[3] = std::uint8_t(length);
    buffer_[4] = 0;
    buffer_[5] = 0;
    // packetId_ is a uint8_t, so on a long message it wraps from 255 to 0.
    buffer_[6] = packetId_++;
    buffer_[7] = 0;
    sink_(buffer_.data(), length);
    sentAny_ = true;
    // Move the rest down behind a fresh header.
    buffer_.erase(buffer_.begin() + std::ptrdiff_t(kHeaderSize), buffer_.begin() + std::ptrdiff_t(length));
}

void MessageWriter::finish(std::uint8_t type)
{
    type_ = type;
    // If nothing was written, this sends a packet that is only a header.
    sendPacket(buffer_.size() - kHeaderSize, true);
    packetId_ = 1;
    sentAny_ = false;
    buffer_.resize(kHeaderSize);
}

} // namespace velmora::tds
