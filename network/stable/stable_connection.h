#pragma once
// The state of a resumable, encrypted byte stream over a TCP or WebSocket
// transport: the connect handshake (64-bit Diffie-Hellman, RC4 key from the
// secret), RC4 in both directions, the resend buffer and stream counters,
// and the reconnect handshake (keyed MAC, each side's received count).
// The game creates one and sets it on the socket before Connect; the
// transport drives it and owns the reconnect timing.
//
// Handshake messages: a big-endian uint16 byte count, then that many ASCII
// bytes; lines separated by "\n". See docs/stable-connection.md.
//
// This is obfuscation, not security (64-bit group, RC4 with one key in both
// directions, unauthenticated replies); run it over TLS where secrecy
// matters. Nothing here logs keys, secrets, MACs or handshake texts.
//
// Thread safety: none of its own. It belongs to one socket at a time, and
// every field is read and written under that socket's connection lock.
// onReconnected and onTryReconnect are invoked by the transport on the main
// thread, never under the lock.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "network/bytes/byte_buffer.h"
#include "network/transport/i_stable_connection_socket.h"
#include "network/transport/network_exception.h"
#include "network/stable/dh64.h"
#include "network/stable/loop_buffer.h"
#include "network/stable/rc4.h"

class StableConnection {
public:
    enum class ReconnectStatus : int32_t {
        OK = 200,
        MalformedRequest = 400,
        Unauthorized = 401,
        IndexExpired = 403,
        UserNotFound = 404,
        NotAcceptable = 406,
        NetworkError = 501,
    };

    class ReconnectResponse {
    public:
        // Client bytes the server did not receive: sentLength minus the
        // server's count, modulo 2^32.
        uint32_t serverUnreceived = 0;
        // Any value the server sent; only OK is success.
        ReconnectStatus status = ReconnectStatus::OK;
    };

    // Which request was written last, so the transport reads the matching
    // reply.
    enum class HandshakeRequest { None, Connect, Reconnect };

    // Throws ArgumentOutOfRangeException for a negative resend capacity.
    StableConnection(std::string targetServerName, int32_t flag, int32_t reuseBufferLength);

    // Third and fourth line of the connect request; their meaning belongs to
    // the server.
    std::string targetServerName;
    int32_t flag = 0;
    // Reconnect requests written (spelled as the protocol names it).
    int32_t reconnnectIndex = 0;
    // Stream counters; 32-bit, wrapping, differences modulo 2^32.
    uint32_t sentLength = 0;      // bytes encrypted for sending, written or not
    uint32_t receivedLength = 0;  // bytes received and decrypted
    uint32_t droppedLength = 0;   // bytes encrypted while the transport was down
    // The first cause of the current outage; cleared when a handshake completes.
    Orvane::Network::NetworkExceptionPtr disconnectException;
    // Main thread, after a successful reconnect.
    std::function<void(Orvane::Network::IStableConnectionSocket&)> onReconnected;
    // Main thread, when an outage begins and after each failed attempt, only
    // once a connect handshake has completed.
    std::function<void(Orvane::Network::IStableConnectionSocket&, const Orvane::Network::NetworkExceptionPtr&)>
        onTryReconnect;
    float reconnectWaitSec = 0.0f;
    float reconnectIntervalSec = 2.0f;
    int32_t reconnectTotalTimes = 0;
    // The outage ends when the attempt count reaches this (so at most
    // reconnectMaxTimes - 1 attempts).
    int32_t reconnectMaxTimes = 10;

    // 0 until the first connect handshake completes.
    int32_t id() const noexcept { return id_; }
    void id(int32_t value) noexcept { id_ = value; }
    // The shared secret as 8 little-endian bytes (empty before the handshake).
    Orvane::ByteToolkit::ByteBuffer& secretBuffer() noexcept { return secretBuffer_; }
    void secretBuffer(Orvane::ByteToolkit::ByteBuffer value) { secretBuffer_ = std::move(value); }
    // Client-to-server and server-to-client cipher states; none before the
    // first connect reply.
    RC4* rc4C2S() noexcept { return rc4C2S_ ? &*rc4C2S_ : nullptr; }
    void rc4C2S(std::optional<RC4> value) { rc4C2S_ = std::move(value); }
    RC4* rc4S2C() noexcept { return rc4S2C_ ? &*rc4S2C_ : nullptr; }
    void rc4S2C(std::optional<RC4> value) { rc4S2C_ = std::move(value); }
    // The newest bytes sent, as encrypted.
    LoopBuffer& reuseBuffer() noexcept { return reuseBuffer_; }
    HandshakeRequest lastRequest() const noexcept { return lastRequest_; }

    // The source of the Diffie-Hellman private key (default: the secure
    // random source); tests inject a fixed one.
    void SetRandomSource(DH64::RandomSource source) { randomSource_ = std::move(source); }

    // Appends the connect request (a new private key each time) and returns
    // the bytes written.
    int32_t WriteConnectHandshakeData(Orvane::ByteToolkit::ByteBuffer& buffer);
    // Consumes the connect reply: sets the id, computes the secret and keys
    // both cipher states, clears disconnectException and reconnectTotalTimes.
    // A reply that does not parse, or whose public key lies outside
    // [2, p - 2], throws std::runtime_error and changes nothing.
    void ReadConnectHandshakeData(Orvane::ByteToolkit::ByteBuffer& buffer);
    // Raises reconnnectIndex, appends the reconnect request and returns the
    // bytes written.
    int32_t WriteReconnectHandshakeData(Orvane::ByteToolkit::ByteBuffer& buffer);
    // Consumes the reconnect reply; throws std::runtime_error when it does
    // not parse.
    ReconnectResponse ReadReconnectHandshakeData(Orvane::ByteToolkit::ByteBuffer& buffer);
    // True while the resend buffer can hold every byte dropped in this outage.
    bool IsReconnectable() const noexcept;

    // Transport steps, each under the socket's connection lock.
    // Encrypts outgoing bytes in place, keeps them in the resend buffer and
    // counts them (in droppedLength too when the transport is down). Throws
    // InvalidOperationException before the first connect reply.
    void EncryptOutgoing(std::span<uint8_t> bytes, bool transportConnected);
    // Counts and decrypts received stream bytes in place. Throws
    // InvalidOperationException before the first connect reply.
    void DecryptIncoming(std::span<uint8_t> bytes);
    // After a reply with status OK and the resend of the missed tail:
    // disconnectException cleared, reconnectTotalTimes and droppedLength 0.
    void MarkReconnected() noexcept;

    // Protocol pieces shared with peers that speak the server side.
    // The message framing; WriteString throws ArgumentOutOfRangeException for
    // a text above 65535 bytes, ReadString std::runtime_error for a count of
    // 0 ("Handshake data length is 0") or a message shorter than its count.
    static int32_t WriteString(Orvane::ByteToolkit::ByteBuffer& buffer, std::string_view text);
    static std::string ReadString(Orvane::ByteToolkit::ByteBuffer& buffer);
    // The 32-byte RC4 key derived from the secret.
    static std::array<uint8_t, 32> GenerateRC4Key(uint64_t secret);
    // DJB2 then JS hash of the bytes, appended as two little-endian uint32;
    // returns 8.
    static int32_t Hash(std::span<const uint8_t> source, int32_t sourceIndex, int32_t length,
                        Orvane::ByteToolkit::ByteBuffer& destination);
    // The reconnect MAC: HMAC64 keyed with Hash(lines) over the secret's bytes.
    static uint64_t ReconnectMac(std::string_view lines, uint64_t secret);

private:
    // The first 8 bytes of secretBuffer as little-endian, 0 when fewer.
    uint64_t Secret() const;
    void InitRC4();

    uint64_t privateKey = 0;
    int32_t id_ = 0;
    Orvane::ByteToolkit::ByteBuffer secretBuffer_;
    std::optional<RC4> rc4C2S_;
    std::optional<RC4> rc4S2C_;
    LoopBuffer reuseBuffer_;
    HandshakeRequest lastRequest_ = HandshakeRequest::None;
    DH64::RandomSource randomSource_;
};
