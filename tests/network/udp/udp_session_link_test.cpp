// The datagram session against our server peer through the seeded in-memory
// network on a virtual clock: chunked writes, traffic under loss,
// duplication and reordering, pings that keep a quiet session alive, and
// both close handshakes.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <span>
#include <vector>

#include "network/transport/udp_session.h"
#include "platform/kcp/simulated_network.h"
#include "tests/support/udp_server/udp_server_peer.h"

namespace Orvane::Network {
namespace {

using Bytes = std::vector<uint8_t>;
using Engine::Kcp::LinkFaults;
using Engine::Kcp::SimulatedNetwork;
using Testing::UdpServerBehaviour;
using Testing::UdpServerPeer;
using STATE = UdpSession::STATE;
using Endpoint = SimulatedNetwork::Endpoint;

constexpr int32_t NewId = 4242;
constexpr int32_t Token = 0x3C3C3C3C;
constexpr int32_t FrameMs = 10;

// Flattens messages into one byte stream. Large writes arrive as several chunks, so tests that
// care about content and order compare streams, not message lists.
Bytes Joined(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Client session (endpoint A) and server peer (endpoint B). The handshake
// runs over a clean network; traffic then moves to one with the given faults.
class SessionLink {
public:
    // The clean network loses and duplicates nothing and delays each packet by a fixed 5 ms. The
    // lambdas capture this, so a SessionLink must stay at the address where it was built.
    explicit SessionLink(LinkFaults trafficFaults, uint32_t randomStart = 1, UdpServerBehaviour behaviour = {})
        : clean_(randomStart, LinkFaults{0.0, 0.0, 5, 5}),
          faulty_(randomStart, trafficFaults),
          peer(NewId, Token, std::move(behaviour), [this](std::span<const uint8_t> d) { active_->Send(Endpoint::B, d); }),
          session([this] { return now; }, [] { return UdpSession::WallClockTime{1, 2, 3, 4}; })
    {
        // Both networks deliver to the same two receivers, so a packet still under way in the
        // clean one arrives even after traffic has moved to the faulty one.
        for (SimulatedNetwork* network : {&clean_, &faulty_}) {
            network->SetReceiver(Endpoint::A,
                                 [this](std::span<const uint8_t> d) { session.OnPacket(UdpPacket::Decode(d)); });
            network->SetReceiver(Endpoint::B, [this](std::span<const uint8_t> d) {
                peer.Input(d, static_cast<uint32_t>(now));
            });
        }
        session.outputHandler = [this](std::span<const uint8_t> d) { active_->Send(Endpoint::A, d); };
        session.readableCallback = [this](std::span<const uint8_t> m) { received.emplace_back(m.begin(), m.end()); };
        session.closedCallback = [this](bool active) { closes.push_back(active); };
    }

    // One 10 ms step. The clock moves first, so packets delivered by Advance are handled at the
    // new time, and both ends then update with that same time.
    void Frame()
    {
        now += FrameMs;
        clean_.Advance(FrameMs);
        faulty_.Advance(FrameMs);
        session.Update();
        peer.Update(static_cast<uint32_t>(now));
    }

    // Frames until the condition holds; false after `limit` frames.
    bool RunUntil(const std::function<bool()>& condition, int limit = 100000)
    {
        // The condition is tested before each frame, so one that already holds costs no virtual
        // time. A limit of 100 allows 100 * 10 = 1000 ms.
        for (int i = 0; i < limit; ++i) {
            if (condition()) {
                return true;
            }
            Frame();
        }
        return condition();
    }

    void ConnectThenUseFaultyNetwork()
    {
        session.Connect();
        // A failed ASSERT returns from this helper only. Both ends are awaited because they reach
        // the established state at different moments, and the peer may still need a handshake
        // packet from the clean network.
        ASSERT_TRUE(RunUntil([&] { return session.state() == STATE::ESTABLISHED; }, 100));
        ASSERT_TRUE(RunUntil([&] { return peer.state() == UdpServerPeer::State::Established; }, 100));
        active_ = &faulty_;
    }

    const SimulatedNetwork& Faulty() const { return faulty_; }

private:
    SimulatedNetwork clean_;
    SimulatedNetwork faulty_;
    // Read by both output lambdas at the moment of sending, so reassigning it reroutes the next
    // datagram from either end.
    SimulatedNetwork* active_ = &clean_;

public:
    // Virtual milliseconds shared by both ends. Declared before session, so it is initialised by
    // the time the session's clock function can run.
    int32_t now = 100;
    UdpServerPeer peer;
    UdpSession session;
    std::vector<Bytes> received;
    // One entry for each run of closedCallback: true for an active close, false for a passive one.
    std::vector<bool> closes;
};

TEST(UdpSessionLinkTest, WritesOfAChunkOrMoreAreCutIntoChunksOf65536)
{
    // 150000 = 2 * 65536 + 18928, so the last chunk is short. Exactly 65536 bytes must not leave
    // an empty chunk behind.
    const struct {
        size_t size;
        std::vector<size_t> chunks;
    } cases[] = {
        {150000, {65536, 65536, 18928}},
        {65536, {65536}},
        {65535, {65535}},
    };
    for (const auto& c : cases) {
        SessionLink link(LinkFaults{}, 1, UdpServerBehaviour{.echoMessages = false});
        link.ConnectThenUseFaultyNetwork();
        Bytes message(c.size);
        std::iota(message.begin(), message.end(), uint8_t{0});

        link.session.WriteAndFlush(message);
        // Waits for the total byte count, not for a number of messages, since the number of chunks
        // is what the test checks.
        ASSERT_TRUE(link.RunUntil([&] { return Joined(link.peer.Messages()).size() >= c.size; }));

        std::vector<size_t> sizes;
        for (const Bytes& chunk : link.peer.Messages()) {
            sizes.push_back(chunk.size());
        }
        EXPECT_EQ(sizes, c.chunks) << c.size;
        EXPECT_EQ(Joined(link.peer.Messages()), message);
    }
}

TEST(UdpSessionLinkTest, TrafficUnderLossDuplicationAndReorderingArrivesWholeAndInOrder)
{
    // The number seeds the networks as well as the message generator, so a failing run can be
    // repeated exactly.
    for (const uint32_t randomStart : {7u, 1234u}) {
        // Delays from 1 to 60 ms cause the reordering: a packet sent 10 ms after another overtakes
        // it when its own delay is more than 10 ms shorter.
        SessionLink link(LinkFaults{.lossRate = 0.3, .duplicateRate = 0.05, .minDelayMs = 1, .maxDelayMs = 60}, randomStart);
        link.ConnectThenUseFaultyNetwork();

        std::mt19937 random(randomStart);
        std::vector<Bytes> sent;
        for (int i = 0; i < 600; ++i) {
            // Mostly small messages; every 40th up to 100 KB, beyond one chunk.
            const size_t size = i % 40 == 39 ? 60000 + random() % 40001 : 1 + random() % 3000;
            Bytes message(size);
            for (uint8_t& byte : message) {
                byte = static_cast<uint8_t>(random());
            }
            link.session.WriteAndFlush(message);
            sent.push_back(std::move(message));
            // One frame per write spreads the 600 writes over 6 seconds, so new messages mix with
            // resends and echoes of earlier ones.
            link.Frame();
        }
        const Bytes expected = Joined(sent);
        // The client's received bytes are the peer's echoes, so reaching the full size means the
        // data has crossed the faulty network in both directions.
        ASSERT_TRUE(link.RunUntil([&] { return Joined(link.received).size() >= expected.size(); }))
            << "randomStart " << randomStart;

        EXPECT_EQ(Joined(link.peer.Messages()), expected) << "randomStart " << randomStart;
        EXPECT_EQ(Joined(link.received), expected) << "randomStart " << randomStart;
        EXPECT_EQ(link.session.state(), STATE::ESTABLISHED);
        // Without these two checks the test would also pass on a network that never dropped or
        // duplicated anything.
        EXPECT_GT(link.Faulty().Stats().dropped, 0u);
        EXPECT_GT(link.Faulty().Stats().duplicated, 0u);
    }
}

TEST(UdpSessionLinkTest, AnsweredPingsKeepAQuietSessionAliveAndMeasureTheRoundTrip)
{
    // 20 ms each way is a whole number of frames, so the measured round trip is exactly 40 with no
    // rounding up to the next frame.
    SessionLink link(LinkFaults{.minDelayMs = 20, .maxDelayMs = 20});
    link.ConnectThenUseFaultyNetwork();
    const int32_t start = link.now;
    // 6000 frames are 60000 ms, six times the 10000 ms of silence that would close the session.
    // The result must be false: the state may not change in all that time.
    ASSERT_FALSE(link.RunUntil([&] { return link.session.state() != STATE::ESTABLISHED; }, 6000));
    EXPECT_GE(link.now - start, 60000);
    EXPECT_EQ(link.session.pingDelay(), 40);
}

TEST(UdpSessionLinkTest, UnansweredPingsEndInTheSilenceClose)
{
    SessionLink link(LinkFaults{}, 1, UdpServerBehaviour{.answerPings = false});
    link.ConnectThenUseFaultyNetwork();
    const int32_t lastTouch = link.session.lastTouchTime();
    ASSERT_TRUE(link.RunUntil([&] { return link.session.state() == STATE::CLOSED; }));
    // Both times lie on the 10 ms frame grid and the limit must be exceeded, so the close comes at
    // 10010 ms of silence, the first frame past 10000.
    EXPECT_GT(link.now - lastTouch, 10000);
    EXPECT_LE(link.now - lastTouch, 10000 + FrameMs);
    EXPECT_EQ(link.closes, std::vector<bool>{false});
}

TEST(UdpSessionLinkTest, BothCloseHandshakesComplete)
{
    {
        SessionLink link(LinkFaults{});
        link.ConnectThenUseFaultyNetwork();
        link.session.Close(true);
        ASSERT_TRUE(link.RunUntil([&] { return link.session.state() == STATE::CLOSED; }, 100));
        EXPECT_EQ(link.peer.state(), UdpServerPeer::State::Closed);
        EXPECT_EQ(link.closes, std::vector<bool>{true});
    }
    {
        SessionLink link(LinkFaults{});
        link.ConnectThenUseFaultyNetwork();
        // The session answers the peer's close request and closes at once, while the peer waits
        // for that answer. Waiting for the peer therefore covers both ends.
        link.peer.Close(static_cast<uint32_t>(link.now));
        ASSERT_TRUE(link.RunUntil([&] { return link.peer.state() == UdpServerPeer::State::Closed; }, 100));
        EXPECT_EQ(link.session.state(), STATE::CLOSED);
        EXPECT_EQ(link.closes, std::vector<bool>{false});
    }
}

}  // namespace
}  // namespace Orvane::Network
