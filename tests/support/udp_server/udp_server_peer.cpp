/*
 * Runs the server end of a session as a state machine driven only by its caller: datagrams enter
 * through Input, time through Update, and replies leave through Emit. A SYN and then a matching
 * ACK lead to Established, where the KCP engine is created; data, pings and Send have no effect
 * before that. Received messages are kept in order and, if the behaviour asks for it, answered
 * through the same engine. Close or the client's FIN_SYN ends the session, and a Closed peer
 * ignores its input.
 */
#include "tests/support/udp_server/udp_server_peer.h"

#include <algorithm>

namespace Orvane::Network::Testing {
namespace {

constexpr uint32_t FinSynInterval = 100;
// Largest message handed to KCP at once, as the client writes: KCP refuses
// a message of 128 fragments or more (about 150 KB at our MTU).
constexpr size_t StreamChunk = 65536;

void PutInt32(uint8_t* at, int32_t value)
{
    // Shifting the unsigned form keeps negative values well defined; 1000 (0x3E8) is written as E8
    // 03 00 00.
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

int32_t GetInt32(const uint8_t* at)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        bits |= static_cast<uint32_t>(at[i]) << (8 * i);
    }
    return static_cast<int32_t>(bits);
}

}  // namespace

bool UdpServerPeer::Parse(std::span<const uint8_t> bytes, ServerDatagram& datagram)
{
    // The command takes byte 0, the id bytes 1 to 4 and the secret bytes 5 to 8; exactly 9 bytes
    // are valid and give empty data.
    if (bytes.size() < HeaderSize) {
        return false;
    }
    datagram.cmd = bytes[0];
    datagram.sid = GetInt32(bytes.data() + 1);
    datagram.secret = GetInt32(bytes.data() + 5);
    datagram.data.assign(bytes.begin() + HeaderSize, bytes.end());
    return true;
}

std::vector<uint8_t> UdpServerPeer::Encode(uint8_t cmd, int32_t sid, int32_t secret, std::span<const uint8_t> data)
{
    std::vector<uint8_t> bytes(HeaderSize + data.size());
    bytes[0] = cmd;
    PutInt32(bytes.data() + 1, sid);
    PutInt32(bytes.data() + 5, secret);
    std::copy(data.begin(), data.end(), bytes.begin() + HeaderSize);
    return bytes;
}

UdpServerPeer::UdpServerPeer(int32_t newId, int32_t token, UdpServerBehaviour behaviour, Output output)
    : newId_(newId), token_(token), behaviour_(std::move(behaviour)), output_(std::move(output))
{
    synData_.resize(4);
    PutInt32(synData_.data(), newId_);
    if (behaviour_.frameReplyId) {
        frameEcho_.emplace(*behaviour_.frameReplyId);
    }
}

void UdpServerPeer::Input(std::span<const uint8_t> bytes, uint32_t nowMs)
{
    ServerDatagram datagram;
    if (!Parse(bytes, datagram) || !behaviour_.answerHandshake || state_ == State::Closed) {
        return;
    }
    switch (datagram.cmd) {
    case CmdSyn: OnSyn(datagram); break;
    case CmdAck: OnAck(datagram, nowMs); break;
    case CmdDat: OnDat(datagram); break;
    case CmdPing:
        if (state_ == State::Established && behaviour_.answerPings) {
            Emit(CmdPong, newId_, datagram.data);
        }
        break;
    case CmdFinSyn:
        // Answered with the id the client closed under, so it accepts the answer.
        if (datagram.sid == newId_ || datagram.sid == provisionalId_) {
            Emit(CmdFinAck, datagram.sid);
            state_ = State::Closed;
        }
        break;
    case CmdFinAck:
        if (state_ == State::CloseWait && datagram.sid == newId_) {
            state_ = State::Closed;
        }
        break;
    default: break;
    }
}

void UdpServerPeer::OnSyn(const ServerDatagram& datagram)
{
    // A resent SYN (our answer was lost) is answered again.
    if (state_ != State::AwaitSyn && state_ != State::AwaitAck) {
        return;
    }
    provisionalId_ = datagram.sid;
    std::vector<uint8_t> nonce = datagram.data;
    if (behaviour_.corruptAck && !nonce.empty()) {
        // Flipping all eight bits guarantees a different byte whatever the nonce holds.
        nonce[0] ^= 0xFF;
    }
    Emit(CmdAck, provisionalId_, nonce);
    Emit(CmdSyn, provisionalId_, synData_);
    state_ = State::AwaitAck;
}

void UdpServerPeer::OnAck(const ServerDatagram& datagram, uint32_t nowMs)
{
    // The state check also drops a repeated ACK once established; accepting it would replace the
    // KCP engine and lose its sequence state.
    if (state_ != State::AwaitAck || datagram.sid != newId_ || datagram.secret != token_ ||
        datagram.data != synData_) {
        return;
    }
    // The callback captures this, so the peer must stay at the same address while the engine
    // exists.
    kcp_ = std::make_unique<Engine::Kcp::Session>(static_cast<uint32_t>(newId_), [this](std::span<const uint8_t> packet) {
        Emit(CmdDat, newId_, packet);
    });
    kcp_->SetWindowSize(32, 128);
    kcp_->SetNoDelay(true, 10, 2, true);
    kcp_->SetMinRto(30);
    kcp_->SetMtu(1200);
    kcp_->Update(nowMs);
    state_ = State::Established;
}

void UdpServerPeer::OnDat(const ServerDatagram& datagram)
{
    if (state_ != State::Established || datagram.sid != newId_) {
        return;
    }
    if (kcp_->Input(datagram.data) != 0) {
        return;
    }
    bool echoed = false;
    // One datagram can fill a gap and complete several queued messages, so the queue is drained
    // until no positive size is left.
    for (int32_t size = kcp_->PeekSize(); size > 0; size = kcp_->PeekSize()) {
        receiveBuffer_.resize(static_cast<size_t>(size));
        kcp_->Recv(receiveBuffer_);
        messages_.push_back(receiveBuffer_);
        if (behaviour_.echoMessages) {
            Answer(receiveBuffer_);
            echoed = true;
        }
    }
    // Echoes leave at once; bare acknowledgements wait for the next Update.
    if (echoed) {
        kcp_->Flush();
    }
}

void UdpServerPeer::Answer(std::span<const uint8_t> message)
{
    if (!frameEcho_) {
        kcp_->Send(message);
        return;
    }
    // A frame may span messages; the echo keeps its first part until the rest.
    const std::vector<uint8_t> replies = frameEcho_->Feed(message);
    const std::span<const uint8_t> stream(replies);
    // A reply stream of 150000 bytes goes out as 65536, 65536 and 18928; an empty one, from a
    // frame still incomplete, sends nothing.
    for (size_t at = 0; at < stream.size(); at += StreamChunk) {
        kcp_->Send(stream.subspan(at, std::min(StreamChunk, stream.size() - at)));
    }
}

void UdpServerPeer::Update(uint32_t nowMs)
{
    // KCP keeps running in CloseWait so that data sent before the close can still be resent. These
    // are also the two states in which kcp_ is known to exist and gets used.
    if (state_ == State::Established || state_ == State::CloseWait) {
        kcp_->Update(nowMs);
    }
    // Unsigned subtraction survives a wrap of the clock: sent at 4294967290 and now 105 gives 111,
    // so the FIN_SYN is resent.
    if (state_ == State::CloseWait && nowMs - finSynSentAt_ > FinSynInterval) {
        Emit(CmdFinSyn, newId_);
        finSynSentAt_ = nowMs;
    }
}

void UdpServerPeer::Send(std::span<const uint8_t> message)
{
    if (state_ != State::Established) {
        return;
    }
    kcp_->Send(message);
    kcp_->Flush();
}

void UdpServerPeer::Close(uint32_t nowMs)
{
    if (state_ != State::Established) {
        return;
    }
    // Pending data is flushed first so that it is handed to the output ahead of the FIN_SYN.
    kcp_->Flush();
    state_ = State::CloseWait;
    Emit(CmdFinSyn, newId_);
    finSynSentAt_ = nowMs;
}

void UdpServerPeer::Emit(uint8_t cmd, int32_t sid, std::span<const uint8_t> data)
{
    // The bytes live only until this call returns, so the output must send or copy them before
    // returning.
    const std::vector<uint8_t> datagram = Encode(cmd, sid, token_, data);
    output_(datagram);
}

}  // namespace Orvane::Network::Testing
