#pragma once
// Parsing of the client's request messages: pre-login, login, SQL batch and
// remote procedure call. Every parser takes the whole message payload and
// throws ProtocolError on anything malformed.

#include "Bytes.h"
#include "Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::tds {

// TDS versions as the login carries them (little-endian read).
constexpr std::uint32_t kTds71 = 0x71000001;
constexpr std::uint32_t kTds72 = 0x72090002;
constexpr std::uint32_t kTds73A = 0x730A0003;
constexpr std::uint32_t kTds73B = 0x730B0003;
constexpr std::uint32_t kTds74 = 0x74000004;

// Checks a pre-login request and builds our answer: our version, no
// encryption offered, no instance check, no MARS.
std::vector<std::uint8_t> preLoginResponse(const std::uint8_t* data, std::size_t size);

struct LoginRequest {
    std::uint32_t tdsVersion = 0;
    std::uint32_t packetSize = 0;
    std::string hostName, userName, password, appName, serverName, language, database;
};

LoginRequest parseLogin7(const std::uint8_t* data, std::size_t size);

// The text of a SQL batch (after the headers that TDS 7.2 and later put
// before it).
std::string parseSqlBatch(const std::uint8_t* data, std::size_t size, std::uint32_t tdsVersion);

struct RpcParam {
    std::string name;         // with its "@", or empty
    std::uint8_t status = 0;  // 0x01: output parameter
    std::uint8_t type = 0;    // the wire type it came in
    Value value;
};

struct RpcCall {
    std::string procName;      // empty when called by number
    std::uint16_t procId = 0;  // the well-known procedure number, or 0
    std::uint16_t options = 0;
    std::vector<RpcParam> params;
};

// One request message may hold several calls.
std::vector<RpcCall> parseRpc(const std::uint8_t* data, std::size_t size, std::uint32_t tdsVersion);

// Well-known procedure numbers.
enum ProcId : std::uint16_t {
    ProcExecuteSql = 10,
    ProcPrepare = 11,
    ProcExecute = 12,
    ProcPrepExec = 13,
    ProcUnprepare = 15,
};

} // namespace velmora::tds
