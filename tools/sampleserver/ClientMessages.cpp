/*
 * Builds client-side protocol messages: a login record, an SQL batch payload and the packet
 * framing around any payload. The builders return plain byte vectors, and buildPackets splits such
 * a payload into numbered packets of a given size.
 */
#include "ClientMessages.h"

#include "Bytes.h"

namespace velmora::tds {

namespace {

void put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + std::size_t(i)] = std::uint8_t(x >> (8 * i));
}

void put16(std::vector<std::uint8_t>& v, std::size_t at, std::size_t x)
{
    v[at] = std::uint8_t(x);
    v[at + 1] = std::uint8_t(x >> 8);
}

} // namespace

std::vector<std::uint8_t> buildLogin7(const std::string& user, const std::string& password,
                                      const std::string& database, std::uint32_t tdsVersion)
{
    // Nine texts in a fixed order; empty entries still get an offset and a zero length.
    const std::string texts[9] = {"test-host", user, password, "velmora-test", "server", "", "velmora", "", database};
    std::vector<std::uint8_t> rec(94, 0);
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 9; ++i) {
        std::vector<std::uint8_t> f;
        appendUtf16le(f, texts[i]);
        // Swaps each byte's nibbles and xors it with 0xA5.
        if (i == 2)  // the password's own scrambling
            for (auto& b : f)
                b = std::uint8_t(((b << 4) | (b >> 4)) ^ 0xA5);
        // Each text gets an offset from the start of the record (past the 94-byte fixed part) and
        // a length in characters; for example, the user after "test-host" starts at 112.
        put16(rec, 36 + std::size_t(i) * 4, 94 + data.size());
        put16(rec, 38 + std::size_t(i) * 4, f.size() / 2);
        data.insert(data.end(), f.begin(), f.end());
    }
    rec.insert(rec.end(), data.begin(), data.end());
    // The total length is written only after the variable part is appended.
    put32(rec, 0, std::uint32_t(rec.size()));
    put32(rec, 4, tdsVersion);
    put32(rec, 8, 4096);
    return rec;
}

std::vector<std::uint8_t> buildSqlBatch(const std::string& sql)
{
    // ALL_HEADERS with one transaction descriptor header.
    std::vector<std::uint8_t> v = {22, 0, 0, 0, 18, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    // The query text follows the fixed header bytes as UTF-16LE.
    appendUtf16le(v, sql);
    return v;
}

std::vector<std::uint8_t> buildPackets(std::uint8_t type, const std::vector<std::uint8_t>& payload,
                                       std::size_t packetSize)
{
    std::vector<std::uint8_t> out;
    // Each packet carries at most packetSize − 8 payload bytes after its 8-byte header; for
    // example, packetSize 4096 and 5000 bytes give packets of 4096 and 920 bytes.
    const std::size_t chunk = packetSize - 8;
    std::size_t pos = 0;
    std::uint8_t id = 1;
    // do-while, so an empty payload still yields one 8-byte packet marked last.
    do {
        const std::size_t n = std::min(chunk, payload.size() - pos);
        const bool last = pos + n == payload.size();
        const std::size_t len = n + 8;
        // Status 1 marks the last packet, the big-endian length counts the header too, and the id
        // counts from 1 and wraps after 255.
        const std::uint8_t header[8] = {type, std::uint8_t(last ? 1 : 0), std::uint8_t(len >> 8), std::uint8_t(len),
                                        0, 0, id++, 0};
        out.insert(out.end(), header, header + 8);
        out.insert(out.end(), payload.begin() + std::ptrdiff_t(pos), payload.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    } while (pos < payload.size());
    return out;
}

} // namespace velmora::tds
