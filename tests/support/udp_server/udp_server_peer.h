#pragma once
// UdpServerPeer: the server side of one UDP session conversation, the peer
// our client's UdpSession talks to. A protocol without I/O: datagrams come
// in through Input, every datagram to send leaves through the output, and
// the caller passes its millisecond clock. UdpTestServer runs one per client
// endpoint over a real socket; tests and benchmarks also wire it to a
// UdpSession directly or through Engine::Kcp::SimulatedNetwork.
//
// Server side of the handshake (docs/udp.md):
//   client SYN (provisional id, -1, nonce) -> ACK (provisional id, token,
//   nonce echoed), then SYN (provisional id, token, new id as 4 LE bytes);
//   client ACK (new id, token, that data echoed) ->
//   established: KCP with conversation = new id. From then on every datagram
//   carries the new id and the token. PING -> PONG with the data echoed,
//   FIN_SYN -> FIN_ACK, and Close starts the server's own FIN handshake.
//
// Answers (UdpServerBehaviour): each message received goes back whole, or,
// with frameReplyId, the messages are read as the byte stream of a message
// session and each of its frames is answered with an incoming frame
// (FrameEcho); a reply longer than one write chunk is split as the client
// splits its writes.
//
// The header is written and read here independently of the client's codec,
// so a fault on one side is not mirrored on the other.
//
// Threading: not thread-safe; one thread drives a peer. The output runs
// inside Input, Update, Send and Close.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/kcp/session.h"
#include "tests/support/frame_echo/frame_echo.h"

namespace Orvane::Network::Testing {

// Deliberate behaviours of the server, for tests of the client.
struct UdpServerBehaviour {
    bool answerHandshake = true;  // false: receive everything and never answer
    bool corruptAck = false;      // the ACK echoes the nonce with its first byte changed
    bool answerPings = true;
    bool echoMessages = true;  // every message received goes back to its client
    // With an id: answer frame by frame instead of echoing messages whole;
    // each frame comes back as one record of this id with the same fields.
    std::optional<int16_t> frameReplyId = std::nullopt;
};

// One datagram as the peer read it.
struct ServerDatagram {
    uint8_t cmd = 0;
    int32_t sid = 0;
    int32_t secret = 0;
    std::vector<uint8_t> data;
};

class UdpServerPeer {
public:
    enum class State { AwaitSyn, AwaitAck, Established, CloseWait, Closed };
    using Output = std::function<void(std::span<const uint8_t> datagram)>;

    static constexpr uint8_t CmdSyn = 1;
    static constexpr uint8_t CmdAck = 2;
    static constexpr uint8_t CmdFinSyn = 3;
    static constexpr uint8_t CmdFinAck = 4;
    static constexpr uint8_t CmdDat = 5;
    static constexpr uint8_t CmdPing = 6;
    static constexpr uint8_t CmdPong = 7;
    static constexpr size_t HeaderSize = 9;

    // The header of a datagram, or nothing for fewer than 9 bytes.
    static bool Parse(std::span<const uint8_t> bytes, ServerDatagram& datagram);
    static std::vector<uint8_t> Encode(uint8_t cmd, int32_t sid, int32_t secret, std::span<const uint8_t> data = {});

    UdpServerPeer(int32_t newId, int32_t token, UdpServerBehaviour behaviour, Output output);

    // One datagram from this peer's client.
    void Input(std::span<const uint8_t> bytes, uint32_t nowMs);
    // KCP clock and FIN_SYN resends; call every few milliseconds.
    void Update(uint32_t nowMs);
    // One message to the client (established only), sent at once.
    void Send(std::span<const uint8_t> message);
    // Starts the server's close: FIN_SYN, resent every 100 ms until FIN_ACK.
    void Close(uint32_t nowMs);

    State state() const noexcept { return state_; }
    int32_t NewId() const noexcept { return newId_; }
    int32_t Token() const noexcept { return token_; }
    int32_t ProvisionalId() const noexcept { return provisionalId_; }
    // Whole messages received from the client, in order.
    const std::vector<std::vector<uint8_t>>& Messages() const noexcept { return messages_; }

private:
    void OnSyn(const ServerDatagram& datagram);
    void OnAck(const ServerDatagram& datagram, uint32_t nowMs);
    void OnDat(const ServerDatagram& datagram);
    // Queues the answer to one received message in KCP (the caller flushes).
    void Answer(std::span<const uint8_t> message);
    void Emit(uint8_t cmd, int32_t sid, std::span<const uint8_t> data = {});

    const int32_t newId_;
    const int32_t token_;
    const UdpServerBehaviour behaviour_;
    Output output_;

    State state_ = State::AwaitSyn;
    int32_t provisionalId_ = 0;
    std::vector<uint8_t> synData_;  // the new id, as sent in the SYN
    std::unique_ptr<Engine::Kcp::Session> kcp_;
    std::vector<uint8_t> receiveBuffer_;
    std::vector<std::vector<uint8_t>> messages_;
    std::optional<FrameEcho> frameEcho_;  // with frameReplyId only
    uint32_t finSynSentAt_ = 0;
};

}  // namespace Orvane::Network::Testing
