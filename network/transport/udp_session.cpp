/*
 * Runs the client side of a UDP session: a handshake, reliable data through KCP, pings, and a
 * closing exchange. Connect starts it, OnPacket checks and routes each incoming packet, and Update
 * must be called regularly because resends, timeouts, pings and KCP's timers depend on it.
 * Outgoing data passes from Write through KCP and KcpOutput to Send, which gives finished
 * datagrams to outputHandler; incoming data passes from InputDat through KCP to readableCallback.
 * state_ decides what each call may do, and kcp_ is used only while it is ESTABLISHED. Nothing
 * here takes a lock, so calls must not overlap.
 */
#include "network/transport/udp_session.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>

#include "network/bytes/byte_primitives.h"
#include "platform/core/delegate.h"
#include "platform/core/log.h"
#include "platform/core/stack_trace.h"

namespace Orvane::Network {
namespace {

using Orvane::ByteToolkit::BytePrimitives;
using Orvane::ByteToolkit::Endianness;
using STATE = UdpSession::STATE;

// KCP settings of the session: windows in segments, interval and minimum
// RTO in milliseconds, resend after two skipping acknowledgements.
constexpr uint32_t KcpSendWindow = 32;
constexpr uint32_t KcpReceiveWindow = 128;
constexpr uint32_t KcpInterval = 10;
constexpr uint32_t KcpFastResend = 2;
constexpr uint32_t KcpMinRto = 30;
// Send adds the 9-byte packet header, so a full data datagram has 1209 bytes.
constexpr uint32_t KcpMtu = 1200;
constexpr size_t InitialReceiveBuffer = 65536;

// Session times are int32 milliseconds that may wrap; their distance is
// taken modulo 2^32, as the wire peers do.
int32_t Elapsed(int32_t now, int32_t since)
{
    // Across the wrap, now = -2147483648 and since = 2147483647 give 1. Signed subtraction would
    // overflow, which is undefined behaviour.
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(since));
}

std::string Name(STATE state) { return Engine::EnumName(state); }

// Callback errors are logged and the session goes on: message, a blank and
// the stack of the call site (C++ keeps no stack in an exception).
void LogCallbackError()
{
    std::string message = "unknown exception";
    try {
        // Rethrows the exception being handled to get at its type, so this function must be called
        // from inside a catch block; elsewhere `throw;` ends the process.
        throw;
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
    }
    Engine::Log::Error(fmt::format("{} {}", message, Engine::StackTraceText(Engine::CaptureStackTrace(1))));
}

// Counts from the creation of the stopwatch on a steady clock, so changes to the system time do
// not disturb timeouts.
UdpSession::Stopwatch RealStopwatch()
{
    const auto start = std::chrono::steady_clock::now();
    return [start] {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // Modular conversion: the session clock wraps after 24.8 days.
        return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    };
}

UdpSession::WallClockTime LocalTimeOfDay()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // The double modulo keeps the millisecond in 0 to 999 for times before 1970 too: -1 becomes
    // 999.
    return UdpSession::WallClockTime{static_cast<int32_t>((sinceEpoch % 1000 + 1000) % 1000), local.tm_sec,
                                     local.tm_min, local.tm_hour};
}

}  // namespace

UdpSession::UdpSession() : UdpSession(nullptr, nullptr) {}

// An empty stopwatch or wallClock is replaced by the real one, so both can be called later without
// a check.
UdpSession::UdpSession(Stopwatch stopwatch, WallClock wallClock)
    : stopwatch_(stopwatch ? std::move(stopwatch) : RealStopwatch()),
      wallClock_(wallClock ? std::move(wallClock) : WallClock(&LocalTimeOfDay)),
      rcvBuf_(InitialReceiveBuffer)
{
}

int32_t UdpSession::CurrentTimeMillis() const { return stopwatch_(); }

void UdpSession::Connect()
{
    // A connect timeout returns the session to NONE, so Connect may be called again after it. A
    // closed session stays closed.
    if (state_ != STATE::NONE) {
        Engine::Log::Warning(fmt::format("invalid in connect. except:{}, got:{}", Name(STATE::NONE), Name(state_)));
        return;
    }
    // At 12:34:56.500 the nonce is 244, 56, 34, 12, since 500 - 256 = 244.
    const WallClockTime clock = wallClock_();
    // The nonce the server's ACK must echo; the millisecond keeps its low 8 bits.
    synBuf_ = {static_cast<uint8_t>(clock.millisecond), static_cast<uint8_t>(clock.second),
               static_cast<uint8_t>(clock.minute), static_cast<uint8_t>(clock.hour)};
    const int32_t now = CurrentTimeMillis();
    // A provisional id that the server's ACK and SYN must carry. Establish replaces it with the id
    // the server assigns.
    sid_ = now;
    connectTime_ = now;
    // Set before the SYN goes out, so a reply handled within outputHandler already finds the right
    // state.
    state_ = STATE::CLIENT_SYN;
    Engine::Log::Info(fmt::format("UDP Connect sid:{}", sid_));
    SendSyn(now);
}

void UdpSession::OnPacket(const UdpPacket& packet)
{
    if (state_ == STATE::CLOSED) {
        return;
    }
    // This also drops late replies to an earlier Connect, which carry that attempt's id.
    if (packet.sid != sid_) {
        Engine::Log::Info(fmt::format("UDP invalid sid. except:{}, got:{}", sid_, packet.sid));
        return;
    }
    // The token is first learned from the server's SYN, so handshake packets cannot be checked
    // against it. The comparison relies on the order of the STATE values.
    if (verifySecret && state_ >= STATE::ESTABLISHED && packet.secret != secret_) {
        // The token itself stays out of the log.
        Engine::Log::Info(fmt::format("UDP invalid secret. sid={}", sid_));
        return;
    }
    const int32_t now = CurrentTimeMillis();
    switch (packet.cmd) {
    case CMD_ACK: InputAck(packet); break;
    case CMD_SYN: InputSyn(packet, now); break;
    case CMD_FIN_SYN: InputFinSyn(); break;
    case CMD_FIN_ACK: InputFinAck(); break;
    case CMD_DAT: InputDat(packet); break;
    case CMD_PING: InputPing(); break;
    case CMD_PONG: InputPong(packet, now); break;
    default:
        Engine::Log::Error(fmt::format("UDP invalid packet cmd. sid={},cmd={}", sid_, packet.cmd));
        break;
    }
    // Any packet that passes the checks above counts as a sign of life, even with an unknown
    // command or in the wrong state. A handler that throws skips this.
    lastTouchTime_ = now;
}

bool UdpSession::RequireState(STATE expected, bool withSid)
{
    if (state_ == expected) {
        return true;
    }
    if (withSid) {
        Engine::Log::Warning(
            fmt::format("UDP invalid state. except:{}, got:{}, sid={}", Name(expected), Name(state_), sid_));
    } else {
        Engine::Log::Warning(fmt::format("UDP invalid state. except:{}, got:{}", Name(expected), Name(state_)));
    }
    return false;
}

void UdpSession::InputAck(const UdpPacket& packet)
{
    if (!RequireState(STATE::CLIENT_SYN, true)) {
        return;
    }
    // The match moves the state on, which also stops the SYN resends in Update. A second ACK then
    // just logs a warning.
    if (packet.datas == synBuf_) {
        Engine::Log::Info(fmt::format("UDP inputAck. sid={}", sid_));
        state_ = STATE::SERVER_ACK;
        return;
    }
    // A wrong echo gives up the attempt: the server is sent FIN_SYN and closedCallback runs with
    // true.
    Close(true);
    Engine::Log::Error(fmt::format("UDP inputAck error. sid={}", sid_));
}

void UdpSession::InputSyn(const UdpPacket& packet, int32_t now)
{
    if (!RequireState(STATE::SERVER_ACK, true)) {
        return;
    }
    if (packet.datas.size() < sizeof(uint32_t)) {
        throw MalformedDatagramException(
            fmt::format("UDP SYN with {} data bytes lacks the 4-byte session id. sid={}", packet.datas.size(), sid_));
    }
    Engine::Log::Info(fmt::format("UDP inputSyn. sid={}", sid_));
    state_ = STATE::SERVER_SYN;
    const uint32_t newId = BytePrimitives::ToUInt32(packet.datas, 0, Endianness::Little);
    serverSynPacket_ = packet;
    // The ACK must go out under the new id, while sid_ still holds the provisional one. The stored
    // copy is used again to answer a later FIN_SYN.
    serverSynPacket_.sid = static_cast<int32_t>(newId);
    // Sent before Establish, so it leaves ahead of any data that establishedCallback writes.
    ResponseAck(serverSynPacket_);
    state_ = STATE::CLIENT_ACK;
    Establish(static_cast<int32_t>(newId), newId, packet.secret, now);
}

void UdpSession::InputFinSyn()
{
    Engine::Log::Info(fmt::format("UDP inputFinSyn. sid={}", sid_));
    // Before the server's SYN this answers with id 0 and token 0, as peers expect.
    Send(CMD_FIN_ACK, serverSynPacket_.sid, serverSynPacket_.secret);
    // If this side was already closing, this just ends the wait; otherwise closedCallback runs
    // with false.
    Close(false);
}

void UdpSession::InputFinAck()
{
    Engine::Log::Info(fmt::format("UDP inputFinAck. sid={}", sid_));
    // closedCallback already ran when the close began, so it is not called here.
    if (state_ == STATE::CLOSE_WAIT) {
        state_ = STATE::CLOSED;
        return;
    }
    Engine::Log::Warning(fmt::format("inputFinAck state error. sid={},except={},got={}", sid_,
                                     Name(STATE::CLOSE_WAIT), Name(state_)));
}

void UdpSession::InputDat(const UdpPacket& packet)
{
    if (!RequireState(STATE::ESTABLISHED, false)) {
        return;
    }
    const int32_t result = kcp_->Input(packet.datas);
    // An input error is logged but does not end the session; messages completed by earlier packets
    // are still delivered below.
    if (result != 0) {
        Engine::Log::Error(fmt::format("UDP ikcp_input ret={}", result));
    }
    CheckRecv();
}

void UdpSession::InputPing()
{
    // A ping from the server is accepted as traffic and not answered.
    RequireState(STATE::ESTABLISHED, false);
}

void UdpSession::InputPong(const UdpPacket& packet, int32_t now)
{
    if (!RequireState(STATE::ESTABLISHED, false)) {
        return;
    }
    if (packet.datas.size() < sizeof(int32_t)) {
        throw MalformedDatagramException(
            fmt::format("UDP PONG with {} data bytes lacks the 4-byte clock. sid={}", packet.datas.size(), sid_));
    }
    lastPongTime_ = now;
    // The server returns the clock value sent in the ping, so the difference is the round trip:
    // sent at 5000 and answered at 5042 gives 42 ms. Both times come from this side's clock.
    _pingDelay = Elapsed(lastPongTime_, BytePrimitives::ToInt32(packet.datas, 0, Endianness::Little));
}

void UdpSession::Establish(int32_t newSid, uint32_t kcpConv, int32_t newSecret, int32_t now)
{
    // The id and token must be in place before KCP's first update, because KcpOutput puts them
    // into each datagram.
    sid_ = newSid;
    secret_ = newSecret;
    lastPongTime_ = now;
    lastTouchTime_ = now;
    // The lambda keeps `this`, so the session must not move in memory while kcp_ exists.
    kcp_ = std::make_unique<Engine::Kcp::Session>(kcpConv,
                                                  [this](std::span<const uint8_t> packet) { KcpOutput(packet); });
    kcp_->SetWindowSize(KcpSendWindow, KcpReceiveWindow);
    kcp_->SetNoDelay(true, KcpInterval, KcpFastResend, true);
    kcp_->SetMinRto(KcpMinRto);
    kcp_->SetMtu(KcpMtu);
    // KCP sends nothing before its first update; running it now lets the
    // first write go out at once.
    kcp_->Update(static_cast<uint32_t>(now));
    // Set once kcp_ is ready and before the callback, so the callback can write at once.
    state_ = STATE::ESTABLISHED;
    Engine::InvokeIfSet(establishedCallback);
}

void UdpSession::CheckRecv()
{
    // A readable callback may close the session; what is still queued then
    // is not delivered.
    while (state_ == STATE::ESTABLISHED) {
        const int32_t size = kcp_->PeekSize();
        if (size <= 0) {
            return;
        }
        // The buffer grows to the largest message seen and is reused. The span given to
        // readableCallback is overwritten by the next message, so it is valid only during the
        // call.
        if (rcvBuf_.size() < static_cast<size_t>(size)) {
            rcvBuf_.resize(static_cast<size_t>(size));
        }
        const int32_t received = kcp_->Recv(rcvBuf_);
        if (received != size) {
            // Nothing sound was received: stop rather than deliver stale bytes
            // or spin on a message that cannot be taken.
            Engine::Log::Error(fmt::format("UDP recv size:{} != peeksize:{}", received, size));
            return;
        }
        if (readableCallback) {
            // An exception from the callback is logged, and the loop goes on with the next
            // message.
            try {
                readableCallback(std::span<const uint8_t>(rcvBuf_.data(), static_cast<size_t>(size)));
            } catch (...) {
                LogCallbackError();
            }
        }
    }
}

void UdpSession::Update()
{
    const int32_t now = CurrentTimeMillis();
    switch (state_) {
    case STATE::ESTABLISHED:
        kcp_->Update(static_cast<uint32_t>(now));
        // The silence must exceed the limit; exactly pingTimeout_ is still in time.
        if (Elapsed(now, lastTouchTime_) > pingTimeout_) {
            const int32_t lastTouch = lastTouchTime_;
            Engine::Log::Warning(fmt::format("UDP close by timeout. now={}, lastTouchTime={}, dt={}, pingTimeout={}",
                                             now, lastTouch, Elapsed(now, lastTouch), pingTimeout_));
            // A passive close sends no FIN_SYN and waits for no answer, as the peer has gone
            // silent.
            Close(false);
        } else if (Elapsed(now, lastPingTime_) > pingInterval_) {
            // The ping carries the current clock, which InputPong reads back from the answer.
            uint8_t clock[sizeof(int32_t)];
            BytePrimitives::GetBytes(clock, 0, now, Endianness::Little);
            Send(CMD_PING, sid_, secret_, clock);
            lastPingTime_ = now;
        }
        break;
    case STATE::CLIENT_SYN:
    case STATE::SERVER_ACK:
    case STATE::SERVER_SYN:
    case STATE::CLIENT_ACK:
        // The limit runs from Connect and covers the whole handshake, not each step.
        if (Elapsed(now, connectTime_) > connectTimeout_) {
            // Set before the callback, so the callback can call Connect again.
            state_ = STATE::NONE;
            Engine::InvokeIfSet(connectTimeoutCallback);
        } else if (state_ == STATE::CLIENT_SYN && Elapsed(now, requestSynTime_) > SynResendInterval) {
            SendSyn(now);
        }
        break;
    case STATE::CLOSE_WAIT:
        // FIN_SYN is repeated until FIN_ACK, a FIN_SYN from the server or Close(false) ends this
        // state.
        if (Elapsed(now, requestFinSynTime_) > finSynInterval_) {
            SendFinSyn(now);
        }
        break;
    case STATE::NONE:
    case STATE::CLOSED:
        break;
    }
}

void UdpSession::Write(std::span<const uint8_t> bytes)
{
    if (state_ != STATE::ESTABLISHED) {
        return;
    }
    // A single send for anything below one chunk; otherwise chunks, the
    // last one shorter, stopping at the first that KCP refuses.
    size_t offset = 0;
    // The do-while makes one Send call even for empty input. Input one byte longer than two chunks
    // makes three calls, the last with one byte.
    do {
        const size_t length = std::min(bytes.size() - offset, static_cast<size_t>(WriteChunkSize));
        const int32_t result = kcp_->Send(bytes.subspan(offset, length));
        // Chunks accepted before the refusal stay queued in KCP and are still sent.
        if (result != 0) {
            Engine::Log::Error(fmt::format("UDP ikcp_send ret={}", result));
            return;
        }
        offset += length;
    } while (offset < bytes.size());
}

void UdpSession::WriteAndFlush(std::span<const uint8_t> bytes)
{
    if (state_ != STATE::ESTABLISHED) {
        return;
    }
    Write(bytes);
    // Write just queues the data in KCP; without this flush it would wait for a later Update.
    kcp_->Flush();
}

void UdpSession::Flush()
{
    if (state_ == STATE::ESTABLISHED) {
        kcp_->Flush();
    }
}

void UdpSession::Close(bool active)
{
    // A close is already under way or done, so closedCallback is not called a second time.
    // Close(true) changes nothing here, while Close(false) stops waiting for the server's answer.
    if (state_ >= STATE::CLOSE_WAIT) {
        if (!active) {
            state_ = STATE::CLOSED;
        }
        return;
    }
    if (state_ == STATE::ESTABLISHED) {
        // Gives queued data a chance to leave before FIN_SYN.
        kcp_->Flush();
    }
    if (active) {
        state_ = STATE::CLOSE_WAIT;
        SendFinSyn(CurrentTimeMillis());
    } else {
        state_ = STATE::CLOSED;
    }
    if (closedCallback) {
        try {
            // The copy keeps the function alive if the callback replaces or clears closedCallback
            // while it runs. state_ has already changed, so a nested Close returns early above.
            OnClosedCallback call = closedCallback;
            call(active);
        } catch (...) {
            LogCallbackError();
        }
    }
}

void UdpSession::SendSyn(int32_t now)
{
    requestSynTime_ = now;
    // A resend repeats the same id and nonce, so an ACK to any of the copies matches.
    Send(CMD_SYN, sid_, -1, synBuf_);
}

void UdpSession::SendFinSyn(int32_t now)
{
    requestFinSynTime_ = now;
    Send(CMD_FIN_SYN, sid_, secret_);
}

void UdpSession::ResponseAck(const UdpPacket& serverSyn)
{
    // The server's data is returned whole, not just the 4-byte id read from it.
    Send(CMD_ACK, serverSyn.sid, serverSyn.secret, serverSyn.datas);
}

void UdpSession::KcpOutput(std::span<const uint8_t> packet) { Send(CMD_DAT, sid_, secret_, packet); }

void UdpSession::Send(uint8_t cmd, int32_t sid, int32_t secret, std::span<const uint8_t> data)
{
    // The datagram is a local, so outputHandler must copy the bytes if it needs them after it
    // returns.
    const std::vector<uint8_t> datagram = UdpPacket::Encode(cmd, sid, secret, data);
    Engine::InvokeIfSet(outputHandler, std::span<const uint8_t>(datagram));
}

}  // namespace Orvane::Network
