// libFuzzer entry for the protocol side of the sample server: packet framing,
// pre-login and login records, SQL batch text and the parameters of remote
// procedure calls, as one connection's session sees them.
//
// The first input byte picks what the rest is:
//   0: raw bytes from the network (packets, framed and handled in turn)
//   1: a login record
//   2: a SQL batch payload, after a good login
//   3: a remote procedure call payload, after a good login

#include "ClientMessages.h"
#include "Packet.h"
#include "Session.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

using namespace velmora::tds;

namespace {

const Catalog& catalog()
{
    // No databases: statements run on the in-memory "master".
    static const Catalog c(std::filesystem::temp_directory_path() / "velmora-fuzz-no-databases");
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const ServerConfig config{"User", "7391", 50};
    Session session(config, catalog(), [](const std::uint8_t*, std::size_t) {}, 51);
    const std::uint8_t mode = data[0] & 3;
    const std::vector<std::uint8_t> rest(data + 1, data + size);
    switch (mode) {
    case 0: {
        MessageAssembler message;
        std::size_t pos = 0;
        while (pos + kHeaderSize <= rest.size()) {
            PacketHeader h;
            try {
                h = parseHeader(rest.data() + pos);
            } catch (const ProtocolError&) {
                return 0;
            }
            const std::size_t payload = std::min<std::size_t>(h.length - kHeaderSize, rest.size() - pos - kHeaderSize);
            bool complete = false;
            try {
                complete = message.add(h, rest.data() + pos + kHeaderSize, payload);
            } catch (const ProtocolError&) {
                return 0;
            }
            pos += kHeaderSize + payload;
            if (!complete)
                continue;
            if (session.handle(message.type(), message.payload()) == Session::Outcome::Close)
                return 0;
            message.reset();
        }
        return 0;
    }
    case 1:
        session.handle(Login7, rest);
        return 0;
    default:
        if (session.handle(Login7, buildLogin7("User", "7391", "", kTds74)) != Session::Outcome::Continue)
            __builtin_trap();  // the canned login must work
        session.handle(mode == 2 ? SqlBatch : Rpc, rest);
        return 0;
    }
}
