#pragma once
// UdpSession: the client end of the UDP session protocol. It turns a
// connected datagram path into a reliable, ordered message channel: a
// three-way connection handshake with the server, then application messages
// carried by KCP inside CMD_DAT datagrams, pings that measure the round
// trip, a close on silence and a close handshake. Datagram layout, commands,
// states and timers: docs/udp.md.
//
// A protocol that does no I/O: received datagrams come in through OnPacket,
// every datagram to send leaves through outputHandler, and time is read from
// the injected stopwatch (int32 milliseconds) and wall clock. The UDP socket
// (udp_socket.h) owns one, feeds it, sends what it produces and calls Update
// once per frame; tests drive it with a virtual clock.
//
// Threading: not thread-safe. The owner serialises every entry (Connect,
// OnPacket, Update, Write, WriteAndFlush, Flush, Close) with one recursive
// lock held for the whole call, callbacks included: a callback may re-enter
// Close on the same thread. lastTouchTime() and pingDelay() may be read
// without the lock.
// Callbacks run on the thread of the entry that raised them. outputHandler
// runs inside KCP's flush for CMD_DAT datagrams and must not call back into
// the session (KCP refuses re-entry with std::logic_error).
// Lifetime: the owner keeps the session alive across every call into it
// (the closed callback may drop the owner's own reference).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "network/transport/udp_packet.h"
#include "platform/core/enum_name.h"
#include "platform/kcp/session.h"

namespace Orvane::Network {

class UdpSession {
public:
    static constexpr uint8_t CMD_SYN = 1;
    static constexpr uint8_t CMD_ACK = 2;
    static constexpr uint8_t CMD_FIN_SYN = 3;
    static constexpr uint8_t CMD_FIN_ACK = 4;
    static constexpr uint8_t CMD_DAT = 5;
    static constexpr uint8_t CMD_PING = 6;
    static constexpr uint8_t CMD_PONG = 7;

    // Length of the client's SYN data (the wall-clock nonce).
    static constexpr int32_t SYN_SIZE = 4;
    // Write hands KCP at most this many bytes per message.
    static constexpr int32_t WriteChunkSize = 65536;

    enum class STATE : int32_t {
        NONE = 0,
        CLIENT_SYN = 1,
        SERVER_ACK = 2,
        SERVER_SYN = 3,
        CLIENT_ACK = 4,
        ESTABLISHED = 5,
        CLOSE_WAIT = 6,
        CLOSED = 7,
    };

    // The local wall-clock fields the SYN nonce is made of.
    struct WallClockTime {
        int32_t millisecond = 0;  // 0..999
        int32_t second = 0;
        int32_t minute = 0;
        int32_t hour = 0;
    };
    // Milliseconds of a monotonic clock; may wrap (differences are taken
    // modulo 2^32).
    using Stopwatch = std::function<int32_t()>;
    using WallClock = std::function<WallClockTime()>;

    using OnEstablishedCallback = std::function<void()>;
    using OnConnectTimeoutCallback = std::function<void()>;
    // One whole message; the bytes are valid only during the call.
    using OnReadableCallback = std::function<void(std::span<const uint8_t> message)>;
    // One encoded datagram to send; valid only during the call.
    using OutputHandler = std::function<void(std::span<const uint8_t> datagram)>;
    // active: this side started the close.
    using OnClosedCallback = std::function<void(bool active)>;

    // Real clocks: a stopwatch started now and the local time of day.
    UdpSession();
    // Injected clocks (an empty function picks the real one).
    UdpSession(Stopwatch stopwatch, WallClock wallClock);
    UdpSession(const UdpSession&) = delete;
    UdpSession& operator=(const UdpSession&) = delete;

    // Starts the handshake: sends the SYN. Only from NONE; otherwise logs
    // the warning "invalid in connect. except:NONE, got:{state}".
    void Connect();
    // One received datagram. Throws MalformedDatagramException when a
    // server SYN or PONG carries fewer than 4 data bytes (nothing changes).
    void OnPacket(const UdpPacket& packet);
    // Once per frame: handshake resends and time-out, KCP clock, pings,
    // silence time-out, FIN_SYN resends.
    void Update();
    // Application bytes into KCP, in chunks of at most WriteChunkSize;
    // nothing outside ESTABLISHED. WriteAndFlush also sends what is due.
    void Write(std::span<const uint8_t> bytes);
    void WriteAndFlush(std::span<const uint8_t> bytes);
    void Flush();
    // Active: FIN_SYN handshake (CLOSE_WAIT); passive: CLOSED at once. The
    // closed callback runs once, at the first close.
    void Close(bool active);

    int32_t sid() const noexcept { return sid_; }
    void sid(int32_t value) noexcept { sid_ = value; }
    STATE state() const noexcept { return state_; }
    void state(STATE value) noexcept { state_ = value; }
    // The KCP state, from establishment on; null before.
    Engine::Kcp::Session* kcp() const noexcept { return kcp_.get(); }
    // Last measured round trip in milliseconds; 0 until the first pong.
    int32_t pingDelay() const noexcept { return _pingDelay.load(); }
    // When the last datagram carrying the session's id arrived.
    int32_t lastTouchTime() const noexcept { return lastTouchTime_.load(); }
    // The session clock.
    int32_t CurrentTimeMillis() const;

    // The owner's callbacks; set them before Connect.
    OnEstablishedCallback establishedCallback;
    OnConnectTimeoutCallback connectTimeoutCallback;
    OnReadableCallback readableCallback;
    OnClosedCallback closedCallback;
    OutputHandler outputHandler;

    // When set, datagrams that arrive after establishment with a token other
    // than the one of the server's SYN are ignored like a foreign id. Off by
    // default: the standard server does not promise the token in every
    // datagram, and the socket is connected, so the OS already filters by
    // peer.
    bool verifySecret = false;

private:
    void InputAck(const UdpPacket& packet);
    void InputSyn(const UdpPacket& packet, int32_t now);
    void InputFinSyn();
    void InputFinAck();
    void InputDat(const UdpPacket& packet);
    void InputPing();
    void InputPong(const UdpPacket& packet, int32_t now);

    void Establish(int32_t newSid, uint32_t kcpConv, int32_t newSecret, int32_t now);
    void CheckRecv();

    void SendSyn(int32_t now);
    void SendFinSyn(int32_t now);
    void ResponseAck(const UdpPacket& serverSyn);
    void Send(uint8_t cmd, int32_t sid, int32_t secret, std::span<const uint8_t> data = {});
    void KcpOutput(std::span<const uint8_t> packet);

    // The "UDP invalid state" warning for a command that needs `expected`.
    bool RequireState(STATE expected, bool withSid);

    Stopwatch stopwatch_;
    WallClock wallClock_;

    int32_t sid_ = 0;
    int32_t secret_ = 0;
    std::vector<uint8_t> synBuf_;
    UdpPacket serverSynPacket_;
    STATE state_ = STATE::NONE;
    std::unique_ptr<Engine::Kcp::Session> kcp_;

    int32_t connectTime_ = 0;
    int32_t requestSynTime_ = 0;
    int32_t requestFinSynTime_ = 0;
    const int32_t connectTimeout_ = 5000;
    const int32_t finSynInterval_ = 100;
    const int32_t pingInterval_ = 2000;
    const int32_t pingTimeout_ = 10000;
    // A SYN without an answer goes out again after more than this.
    static constexpr int32_t SynResendInterval = 200;
    int32_t lastPingTime_ = 0;
    int32_t lastPongTime_ = 0;
    std::atomic<int32_t> lastTouchTime_{0};
    std::atomic<int32_t> _pingDelay{0};

    std::vector<uint8_t> rcvBuf_;
};

}  // namespace Orvane::Network

ENGINE_ENUM_NAMES(Orvane::Network::UdpSession::STATE,
                  {Orvane::Network::UdpSession::STATE::NONE, "NONE"},
                  {Orvane::Network::UdpSession::STATE::CLIENT_SYN, "CLIENT_SYN"},
                  {Orvane::Network::UdpSession::STATE::SERVER_ACK, "SERVER_ACK"},
                  {Orvane::Network::UdpSession::STATE::SERVER_SYN, "SERVER_SYN"},
                  {Orvane::Network::UdpSession::STATE::CLIENT_ACK, "CLIENT_ACK"},
                  {Orvane::Network::UdpSession::STATE::ESTABLISHED, "ESTABLISHED"},
                  {Orvane::Network::UdpSession::STATE::CLOSE_WAIT, "CLOSE_WAIT"},
                  {Orvane::Network::UdpSession::STATE::CLOSED, "CLOSED"})
