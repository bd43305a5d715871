/*
 * Drives the reconnect timer frame by frame with chosen frame lengths, without sockets or a real
 * clock. Each call to Advance gets a state, the running waits and, where needed, a stable
 * connection, and returns the action due in that frame. The waits live in the fixture and carry
 * over from frame to frame, so the tests reset them between runs. Later tests cover the reconnect
 * limit, the messages built from a step, and the rules for starting a wait after an outage.
 */
#include "network/transport/reconnect_timer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "network/transport/socket_error.h"
#include "network/stable/stable_connection.h"

namespace Orvane::Network {
namespace {

using Action = ReconnectTimer::Action;
using EState = SocketBase::EState;

// Each call makes a new object, so tests can tell by pointer comparison which cause was kept.
NetworkExceptionPtr Cause(bool isPurposely = false)
{
    return std::make_shared<TcpException>(isPurposely,
                                          std::make_exception_ptr(SocketException(SocketError::ConnectionReset)));
}

class ReconnectTimerTest : public ::testing::Test {
protected:
    ReconnectTimer::Step Frame(float seconds, EState state, StableConnection* connection = nullptr)
    {
        return ReconnectTimer::Advance(seconds, state, waits, connection);
    }

    // The frame (1-based) in which `action` first comes, or 0.
    int FirstFrameOf(Action action, float seconds, EState state, int maxFrames, StableConnection* connection = nullptr)
    {
        // Time adds up in the fixture's waits on every call, so the count is right only if the
        // caller starts from a zero wait.
        for (int frame = 1; frame <= maxFrames; ++frame) {
            if (Frame(seconds, state, connection).action == action) return frame;
        }
        return 0;
    }

    float connectWait = 0.0f;
    std::atomic<float> receiveWait{0.0f};
    // The waits refer to the two counters above, so a test can set or read connectWait directly
    // and Advance sees the change. The counters must therefore be declared first.
    ReconnectTimer::Waits waits{connectWait, 0.0f, receiveWait, 0.0f};
    StableConnection stable{"gs", 1, 64};
};

TEST_F(ReconnectTimerTest, LongFrameAdvancesNothingAndNamesItsLength)
{
    waits.connectTimeoutSec = 1.0f;
    connectWait = 0.5f;
    // Counting this frame would give 0.5 + 1.5 = 2 s and pass the 1 s limit. It is skipped whole,
    // and connectWait stays at 0.5.
    const ReconnectTimer::Step step = Frame(1.5f, EState::Connecting);
    EXPECT_EQ(step.action, Action::FrameSkipped);
    EXPECT_EQ(connectWait, 0.5f);
    EXPECT_EQ(ReconnectTimer::Describe(step, "3.5 socket id:7"), "3.5 socket id:7 帧时间差 1.5 过大，不纳入计算");
    // Exactly 1 s still counts.
    EXPECT_EQ(Frame(1.0f, EState::Connecting).action, Action::ConnectTimedOut);
}

// Single-precision sums: each of these fires one frame later (or earlier)
// than a double sum of the same frame times would.
TEST_F(ReconnectTimerTest, TimeOutsFireWhenTheFloatSumExceedsThem)
{
    struct Case {
        float frameSeconds;
        float timeout;
        int firingFrame;
    };
    // The sum must exceed the limit, not just reach it: five 0.2 s frames make 1 s and the sixth
    // fires. Twelve 0.05 s frames make 0.6 s on paper, but the rounded sum lies just above the
    // limit, so frame 12 fires, not 13.
    for (const Case& c : {Case{0.2f, 1.0f, 6}, Case{1.0f / 60.0f, 1.0f, 61}, Case{0.05f, 0.6f, 12}}) {
        SCOPED_TRACE(testing::Message() << c.frameSeconds << " s frames, time-out " << c.timeout);
        connectWait = 0.0f;
        waits.connectTimeoutSec = c.timeout;
        EXPECT_EQ(FirstFrameOf(Action::ConnectTimedOut, c.frameSeconds, EState::Connecting, 200), c.firingFrame);

        // The receive wait follows the same arithmetic in the Connected state, so the same frame
        // number is expected.
        receiveWait = 0.0f;
        waits.receiveTimeoutSec = c.timeout;
        EXPECT_EQ(FirstFrameOf(Action::ReceiveTimedOut, c.frameSeconds, EState::Connected, 200), c.firingFrame);
    }
}

TEST_F(ReconnectTimerTest, TimeOutsApplyOnlyInTheirStateAndWhenPositive)
{
    waits.connectTimeoutSec = 0.0f;
    waits.receiveTimeoutSec = -1.0f;
    EXPECT_EQ(FirstFrameOf(Action::ConnectTimedOut, 0.5f, EState::Connecting, 100), 0);
    EXPECT_EQ(FirstFrameOf(Action::ReceiveTimedOut, 0.5f, EState::Connected, 100), 0);
    // A time-out of zero does not even add up time, so the wait is still 0 after 100 frames.
    EXPECT_EQ(connectWait, 0.0f);

    waits.connectTimeoutSec = 0.1f;
    // The limit of 0.1 s is now positive and the frame is longer, yet nothing fires because the
    // state is not Connecting.
    EXPECT_EQ(Frame(0.5f, EState::Connected).action, Action::None);
    EXPECT_EQ(Frame(0.5f, EState::Disconnected).action, Action::None);
    // TryReconnect needs a stable connection.
    EXPECT_EQ(Frame(0.5f, EState::TryReconnect).action, Action::None);
}

TEST_F(ReconnectTimerTest, AttemptsComeEveryIntervalAndStopAtTheLimit)
{
    // 0.05 s frames reach 2 s in the 41st frame in single precision.
    std::vector<int> attemptFrames;
    int frame = 0;
    ReconnectTimer::Step step;
    do {
        ++frame;
        step = Frame(0.05f, EState::TryReconnect, &stable);
        if (step.action == Action::Reconnect) {
            // Attempts are numbered from 1: no frames are stored yet when the first one comes.
            EXPECT_EQ(step.attempt, static_cast<int>(attemptFrames.size()) + 1);
            EXPECT_EQ(ReconnectTimer::Describe(step, "p"), fmt::format("p 第 {} 次尝试重连", step.attempt));
            attemptFrames.push_back(frame);
            stable.reconnectWaitSec = 0.0f;  // as Reconnect() does
        }
    } while (step.action != Action::GiveUp && frame < 1000);

    // Nine attempts come at frames 41, 82 and so on up to 369. The tenth interval ends at frame
    // 410 with GiveUp in place of another attempt, so the step reports 10 while only nine
    // reconnects were asked for.
    ASSERT_EQ(attemptFrames.size(), 9u);
    EXPECT_EQ(attemptFrames.front(), 41);
    EXPECT_EQ(attemptFrames.back(), 9 * 41);
    EXPECT_EQ(frame, 10 * 41);
    EXPECT_EQ(step.attempt, 10);
    EXPECT_EQ(ReconnectTimer::Describe(step, "p"), "p 尝试重连次数已达 10 次，放弃尝试重连");
    EXPECT_EQ(stable.reconnectTotalTimes, 0);
}

TEST_F(ReconnectTimerTest, GivesUpAtOnceWhenMoreWasDroppedThanTheBufferHolds)
{
    stable.droppedLength = 65;  // capacity 64
    // One byte over the capacity of 64 ends it in the first frame, long before the 2 s interval,
    // and the wait is left at 0.
    const ReconnectTimer::Step step = Frame(0.1f, EState::TryReconnect, &stable);
    EXPECT_EQ(step.action, Action::GiveUp);
    EXPECT_TRUE(step.tooMuchDropped);
    EXPECT_EQ(ReconnectTimer::Describe(step, "p"), "p 丢包量太大，放弃尝试重连");
    EXPECT_EQ(stable.reconnectWaitSec, 0.0f);
}

TEST_F(ReconnectTimerTest, WaitBeginsOnlyForAReconnectableNonPurposefulOutage)
{
    const NetworkExceptionPtr first = Cause();
    // A wait left over from earlier must be cleared, or the new outage would get its first attempt
    // too soon.
    stable.reconnectWaitSec = 1.0f;
    ASSERT_TRUE(ReconnectTimer::BeginWait(&stable, first));
    EXPECT_EQ(stable.disconnectException, first);
    EXPECT_EQ(stable.reconnectWaitSec, 0.0f);
    EXPECT_EQ(ReconnectTimer::WaitMessage(stable, "p"), "p 2 秒后调用重连");

    // The first cause of the outage wins over the transport's later ones.
    EXPECT_EQ(ReconnectTimer::OutageCause(&stable, Cause()), first);
    // With no stable connection there is no stored cause, so the transport's own one is passed on.
    const NetworkExceptionPtr transportCause = Cause();
    EXPECT_EQ(ReconnectTimer::OutageCause(nullptr, transportCause), transportCause);

    // Each refusal has its own reason: no stable connection, a purposeful close, and then 65
    // dropped bytes against a capacity of 64.
    EXPECT_FALSE(ReconnectTimer::BeginWait(nullptr, Cause()));
    EXPECT_FALSE(ReconnectTimer::BeginWait(&stable, Cause(true)));
    stable.droppedLength = 65;
    EXPECT_FALSE(ReconnectTimer::BeginWait(&stable, Cause()));
}

}  // namespace
}  // namespace Orvane::Network
