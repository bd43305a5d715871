/*
 * Decides once per frame whether a connection has timed out, should try again or must give up, and
 * supplies the log texts and callbacks for it. BeginWait opens an outage by storing its cause and
 * zeroing the wait; Advance then adds frame times until an attempt is due or the limit is reached.
 * The sums and counters live in the transport and the StableConnection, so nothing is remembered
 * here between calls.
 */
#include "network/transport/reconnect_timer.h"

#include <fmt/format.h>

#include "network/stable/stable_connection.h"
#include "platform/core/exception_text.h"
#include "platform/core/log.h"
#include "platform/core/text_format.h"

namespace Orvane::Network {

using EState = SocketBase::EState;

ReconnectTimer::Step ReconnectTimer::Advance(float frameSeconds, EState state, const Waits& waits,
                                             StableConnection* stable)
{
    // Tested before any sum is touched, so one long stall can't use up a whole time-out: a
    // 3-second frame leaves all waits as they were.
    if (frameSeconds > MaxFrameSeconds) {
        return {.action = Action::FrameSkipped, .frameSeconds = frameSeconds};
    }
    if (state == EState::Connecting && waits.connectTimeoutSec > 0.0f) {
        waits.connectWaitSec += frameSeconds;
        // Strictly greater: with a time-out of 5, a sum of exactly 5 still waits. The sum isn't
        // cleared here, so it keeps reporting a time-out while the state stays Connecting.
        return waits.connectWaitSec > waits.connectTimeoutSec ? Step{.action = Action::ConnectTimedOut} : Step{};
    }
    if (state == EState::Connected && waits.receiveTimeoutSec > 0.0f) {
        // The receiving thread resets the sum concurrently; an atomic add
        // never brings a reset value back.
        const float waited = waits.receiveWaitSec.fetch_add(frameSeconds) + frameSeconds;
        return waited > waits.receiveTimeoutSec ? Step{.action = Action::ReceiveTimedOut} : Step{};
    }
    if (state != EState::TryReconnect || stable == nullptr) {
        return {};
    }
    Step giveUp{.action = Action::GiveUp};
    if (stable->IsReconnectable()) {
        stable->reconnectWaitSec += frameSeconds;
        // An attempt is due once the interval is reached exactly: 1.75 + 0.25 meets an interval of
        // 2. The wait isn't cleared afterwards; BeginWait does that, and a socket still in
        // TryReconnect next frame would count another attempt at once.
        if (stable->reconnectWaitSec < stable->reconnectIntervalSec) {
            return {};
        }
        stable->reconnectTotalTimes += 1;
        // With reconnectMaxTimes 3, counts 1 and 2 return Reconnect, and count 3 gives up with
        // attempt 3.
        if (stable->reconnectTotalTimes < stable->reconnectMaxTimes) {
            return {.action = Action::Reconnect, .attempt = stable->reconnectTotalTimes};
        }
        giveUp.attempt = stable->reconnectTotalTimes;
    } else {
        giveUp.tooMuchDropped = true;
    }
    // Both ways of giving up reach this line, so a later outage counts from zero. The count for
    // the log was copied into the step before.
    stable->reconnectTotalTimes = 0;
    return giveUp;
}

std::string ReconnectTimer::Describe(const Step& step, std::string_view prefix)
{
    switch (step.action) {
    case Action::None: return {};
    case Action::FrameSkipped:
        return fmt::format("{} 帧时间差 {} 过大，不纳入计算", prefix, Engine::FormatFloat(step.frameSeconds));
    case Action::ConnectTimedOut: return fmt::format("{} 连接超时, 尝试重新连接", prefix);
    case Action::ReceiveTimedOut: return fmt::format("{} 接收超时, 尝试重新连接", prefix);
    case Action::Reconnect: return fmt::format("{} 第 {} 次尝试重连", prefix, step.attempt);
    case Action::GiveUp:
        return step.tooMuchDropped ? fmt::format("{} 丢包量太大，放弃尝试重连", prefix)
                                   : fmt::format("{} 尝试重连次数已达 {} 次，放弃尝试重连", prefix, step.attempt);
    }
    return {};
}

NetworkExceptionPtr ReconnectTimer::OutageCause(const StableConnection* stable, const NetworkExceptionPtr& transportCause)
{
    return stable != nullptr && stable->disconnectException ? stable->disconnectException : transportCause;
}

std::vector<uint8_t> ReconnectTimer::MissedBytes(StableConnection& stable, uint32_t serverUnreceived,
                                                 std::string_view prefix)
{
    try {
        return stable.reuseBuffer().ReadLastBytes(serverUnreceived);
    } catch (...) {
        Engine::Log::Warning(
            fmt::format("{} scp id:{} 重连补发失败 {}", prefix, stable.id(), Engine::DescribeCurrentException()));
        throw;
    }
}

bool ReconnectTimer::BeginWait(StableConnection* stable, const NetworkExceptionPtr& cause)
{
    // A null cause passes this check. Storing it makes OutageCause fall back to the transport's
    // cause.
    if (stable == nullptr || !stable->IsReconnectable() || (cause && cause->isPurposely)) {
        return false;
    }
    stable->disconnectException = cause;
    stable->reconnectWaitSec = 0.0f;
    return true;
}

std::string ReconnectTimer::WaitMessage(const StableConnection& stable, std::string_view prefix)
{
    return fmt::format("{} {} 秒后调用重连", prefix, Engine::FormatFloat(stable.reconnectIntervalSec));
}

std::function<void()> ReconnectTimer::TryReconnectNotice(IStableConnectionSocket& socket,
                                                         std::recursive_mutex& connectionLock,
                                                         std::shared_ptr<StableConnection> stable,
                                                         NetworkExceptionPtr cause)
{
    // The closure shares ownership of the stable connection, which must not be null, but holds the
    // socket and lock only by reference.
    return [&socket, &connectionLock, stable = std::move(stable), cause = std::move(cause)] {
        decltype(stable->onTryReconnect) callback;
        {
            std::lock_guard lock(connectionLock);
            callback = stable->onTryReconnect;
        }
        // Invoked from the copy after the lock is released, so game code neither blocks other
        // threads on it nor destroys the running function by reassigning the field.
        if (callback) {
            callback(socket, cause);
        }
    };
}

std::function<void()> ReconnectTimer::ReconnectedNotice(IStableConnectionSocket& socket,
                                                        std::recursive_mutex& connectionLock,
                                                        std::shared_ptr<StableConnection> stable)
{
    return [&socket, &connectionLock, stable = std::move(stable)] {
        decltype(stable->onReconnected) callback;
        {
            std::lock_guard lock(connectionLock);
            callback = stable->onReconnected;
        }
        // Same copy-then-call order as in TryReconnectNotice.
        if (callback) {
            callback(socket);
        }
    };
}

}  // namespace Orvane::Network
