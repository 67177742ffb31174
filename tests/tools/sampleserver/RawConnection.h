#pragma once
// A bare TCP connection to the sample server that speaks TDS byte by byte:
// for what no well-behaved client does (malformed packets, logging in and
// then never reading, cancelling at a chosen moment, vanishing mid-statement).

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

using Bytes = std::vector<std::uint8_t>;

class RawConnection {
public:
    RawConnection(const QString& address, int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0 && connected_; }
    // Connected and not closed by the server since (looked at now, without
    // waiting or reading).
    bool stillOpen() const;

    // Sends everything (or what the server takes before it hangs up).
    void send(const Bytes& b);
    void endWriting();
    void close();

    // Everything the server sends until it closes; false when it is still
    // open after the time-out.
    bool readUntilClosed(Bytes& got, int timeoutMs = 5000);
    // One response message (up to its end-of-message packet); empty when
    // none came within the time-out.
    Bytes readMessage(int timeoutMs = 5000);
    // The same for a long message, keeping only its last `keep` bytes;
    // `total` counts them all.
    Bytes readMessageTail(std::size_t keep, std::size_t& total, int timeoutMs = 5000);

    // Pre-login skipped: a TDS 7.4 login as User / 7391; true when accepted.
    bool logIn(const std::string& database = {});
    void sendBatch(const std::string& sql);
    void sendAttention();

private:
    bool readExactly(std::uint8_t* p, std::size_t n, int timeoutMs);

    int fd_ = -1;
    bool connected_ = false;
};

// Whether the bytes hold this text in UTF-16LE, as the server's messages do.
bool containsText(const Bytes& b, const std::string& utf8);
// Whether a response holds a DONE token whose status has the attention bit
// (the acknowledgement of a cancel).
bool acknowledgesAttention(const Bytes& message);

Bytes packetHeader(std::uint8_t type, std::uint8_t status, std::size_t length);
Bytes cat(Bytes a, const Bytes& b);

} // namespace velmora::test
