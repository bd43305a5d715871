#pragma once
// The per-frame timing of the stream transports (TCP and WebSocket), in one
// place so both behave alike: the connect and receive time-outs, the wait
// between reconnect attempts of a stable connection and the attempt limit,
// plus the texts of the log lines that go with them, and the resend lookup
// that completes a reconnect.
//
// It decides and keeps the sums; the transport acts on the returned step
// (logs the line after its own "{time} socket id:{id}" prefix, disconnects,
// reconnects or ends the socket).
//
// All sums are single-precision floats fed with the engine's unscaled frame
// time: summing in double would move the frame in which a time-out fires.
//
// Thread safety: none of its own; transports call it under their socket's
// connection lock (it reads and writes the stable connection's fields).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "network/transport/i_stable_connection_socket.h"
#include "network/transport/network_exception.h"
#include "network/transport/socket_base.h"

class StableConnection;

namespace Orvane::Network {

class ReconnectTimer {
public:
    // Frames longer than this advance no timer.
    static constexpr float MaxFrameSeconds = 1.0f;

    enum class Action {
        None,             // nothing due this frame
        FrameSkipped,     // warning; no timer advanced
        ConnectTimedOut,  // warning; disconnect with the last cause, then TryReconnect
        ReceiveTimedOut,  // same
        Reconnect,        // info; start attempt number `attempt`
        GiveUp,           // warning; end the socket with the outage's first cause
    };

    struct Step {
        Action action = Action::None;
        float frameSeconds = 0.0f;  // FrameSkipped
        int32_t attempt = 0;        // Reconnect, GiveUp after the attempts
        bool tooMuchDropped = false;  // GiveUp: the resend buffer overflowed
    };

    // The transport's sums and time-outs (0 or less: no time-out).
    struct Waits {
        float& connectWaitSec;
        float connectTimeoutSec;
        std::atomic<float>& receiveWaitSec;
        float receiveTimeoutSec;
    };

    // One frame of Update with the unscaled frame time. In TryReconnect it
    // advances the stable connection's wait and counts the attempt; giving
    // up sets reconnectTotalTimes back to 0.
    static Step Advance(float frameSeconds, SocketBase::EState state, const Waits& waits, StableConnection* stable);

    // The line of a step that has one, after `prefix`; empty for None.
    static std::string Describe(const Step& step, std::string_view prefix);

    // The cause an outage reports: the stable connection's first recorded
    // cause, else the transport's last one.
    static NetworkExceptionPtr OutageCause(const StableConnection* stable, const NetworkExceptionPtr& transportCause);

    // The bytes a server missed, after its reconnect reply (status 200)
    // asked for the last `serverUnreceived` bytes of the resend buffer.
    // When the buffer holds fewer (a server that over-claims), logs the
    // cause as a warning after `prefix` and throws it on: the attempt has
    // failed, and the success line already logged must not stand alone.
    static std::vector<uint8_t> MissedBytes(StableConnection& stable, uint32_t serverUnreceived,
                                            std::string_view prefix);

    // Entering TryReconnect: with a reconnectable stable connection and a
    // cause that is not purposeful, records the cause as the outage's first,
    // restarts the wait and returns true; otherwise false (the socket ends
    // with the cause).
    static bool BeginWait(StableConnection* stable, const NetworkExceptionPtr& cause);
    // "{prefix} {interval} 秒后调用重连".
    static std::string WaitMessage(const StableConnection& stable, std::string_view prefix);

    // The main-thread work that raises the stable connection's
    // onTryReconnect(socket, cause) or onReconnected(socket): the callback is
    // read under `connectionLock` when the work runs, so a game assigning it
    // meanwhile is safe. The transport posts it; `socket` and the lock must
    // still exist when it runs (PostToMainThread ensures that).
    static std::function<void()> TryReconnectNotice(IStableConnectionSocket& socket,
                                                    std::recursive_mutex& connectionLock,
                                                    std::shared_ptr<StableConnection> stable,
                                                    NetworkExceptionPtr cause);
    static std::function<void()> ReconnectedNotice(IStableConnectionSocket& socket,
                                                   std::recursive_mutex& connectionLock,
                                                   std::shared_ptr<StableConnection> stable);
};

}  // namespace Orvane::Network
