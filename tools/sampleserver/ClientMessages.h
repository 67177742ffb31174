#pragma once
// The client's side of a few messages, for the tests and the fuzz target:
// a login record, a SQL batch and the packets that carry them.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::tds {

std::vector<std::uint8_t> buildLogin7(const std::string& user, const std::string& password,
                                      const std::string& database, std::uint32_t tdsVersion);
// A SQL batch payload with the request headers of TDS 7.2 and later.
std::vector<std::uint8_t> buildSqlBatch(const std::string& sql);
// One message as packets of at most `packetSize` bytes.
std::vector<std::uint8_t> buildPackets(std::uint8_t type, const std::vector<std::uint8_t>& payload,
                                       std::size_t packetSize = 4096);

} // namespace velmora::tds
