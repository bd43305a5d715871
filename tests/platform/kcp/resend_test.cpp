// Resend economy and steady-state cost of two sessions over the simulated
// network: which acknowledgements may trigger a fast resend, and that a
// steady stream allocates nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/kcp/session.h"
#include "platform/kcp/simulated_network.h"
#include "tests/platform/kcp/kcp_test_support.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace Engine::Kcp::Testing {
namespace {

using Endpoint = SimulatedNetwork::Endpoint;

constexpr uint32_t ConversationId = 1000;

struct ReorderCase {
    const char* name;
    bool holdAcksUntilTimeout;
    std::vector<uint32_t> firstSegmentSentAt;
};

// Four one-segment messages leave A at 0, 0, 10 and 20 ms over a link of
// 20 ms each way; the first transmission of segment 0 is lost. Segments 1
// to 3 are acknowledged in three datagrams. Either those acknowledgements
// arrive in time (at 40, 50 and 60 ms), passing segment 0 after it was
// sent: two of them trigger its fast resend. Or the link holds them back
// until segment 0 was resent by its time-out at 200 ms: they pass segment
// 0 again, but they acknowledge segments sent before that resend, so they
// say nothing about the resent copy and must not resend it once more.
TEST(KcpResend, FastResendCountsOnlyAcknowledgementsOfSegmentsSentSinceTheLastSend)
{
    const ReorderCase cases[] = {
        {"acknowledgements in time", false, {0, 50}},
        {"acknowledgements overtaken by the time-out resend", true, {0, 200}},
    };
    for (const ReorderCase& c : cases) {
        SimulatedNetwork network(1, LinkFaults{0.0, 0.0, 20, 20});
        uint32_t now = 0;
        std::vector<uint32_t> firstSegmentSentAt;
        Session a(ConversationId, [&](std::span<const uint8_t> packet) {
            for (const DecodedSegment& segment : SegmentsOf(Bytes(packet.begin(), packet.end()))) {
                if (segment.header.command == Command::Push && segment.header.sequence == 0) {
                    firstSegmentSentAt.push_back(now);
                    if (firstSegmentSentAt.size() == 1) {
                        return;  // lost
                    }
                }
            }
            network.Send(Endpoint::A, packet);
        });
        bool holding = c.holdAcksUntilTimeout;
        std::vector<Bytes> held;
        Session b(ConversationId, [&](std::span<const uint8_t> packet) {
            if (holding) {
                held.emplace_back(packet.begin(), packet.end());
            } else {
                network.Send(Endpoint::B, packet);
            }
        });
        ConfigureLikeUdpSession(a);
        ConfigureLikeUdpSession(b);
        network.SetReceiver(Endpoint::A, [&](auto datagram) { ASSERT_EQ(a.Input(datagram), 0); });
        network.SetReceiver(Endpoint::B, [&](auto datagram) { ASSERT_EQ(b.Input(datagram), 0); });

        const Bytes message(a.Mss(), 0x5A);
        std::vector<uint8_t> buffer(message.size());
        int delivered = 0;
        for (; now <= 400; now += 10) {
            for (int i = 0; i < (now == 0 ? 2 : now <= 20 ? 1 : 0); ++i) {
                ASSERT_EQ(a.Send(message), 0);
            }
            a.Update(now);
            b.Update(now);
            if (holding && now == 200) {
                holding = false;
                for (const Bytes& datagram : held) {
                    network.Send(Endpoint::B, datagram);
                }
            }
            while (b.Recv(buffer) > 0) {
                ++delivered;
            }
            network.Advance(10);
        }
        if (c.holdAcksUntilTimeout) {
            EXPECT_EQ(held.size(), 3u) << c.name;
        }
        EXPECT_EQ(firstSegmentSentAt, c.firstSegmentSentAt) << c.name;
        EXPECT_EQ(delivered, 4) << c.name;
        EXPECT_EQ(a.WaitingSegments(), 0u) << c.name;
    }
}

// Holds a session's packets of one call in storage reserved up front, so
// that only the session's own allocations are counted; the network carries
// them afterwards.
class Outbox {
public:
    Session::Output Sink()
    {
        return [this](std::span<const uint8_t> packet) { packets_.at(count_++).assign(packet.begin(), packet.end()); };
    }
    void DeliverTo(SimulatedNetwork& network, Endpoint from)
    {
        for (size_t i = 0; i < count_; ++i) {
            network.Send(from, packets_[i]);
        }
        count_ = 0;
    }

private:
    std::vector<Bytes> packets_ = std::vector<Bytes>(512, Bytes(1500));
    size_t count_ = 0;
};

// A stream of 256-byte and of 16 KiB messages at 10 % loss with reordering:
// once its queues and spare buffers have grown to the traffic, neither
// session allocates in any call.
TEST(KcpResend, SteadyStreamAllocatesNothingInTheSessions)
{
    for (const size_t messageSize : {size_t{256}, size_t{16 * 1024}}) {
        SimulatedNetwork network(12345, LinkFaults{0.10, 0.0, 10, 30});
        Outbox outA;
        Outbox outB;
        Session a(ConversationId, outA.Sink());
        Session b(ConversationId, outB.Sink());
        ConfigureLikeUdpSession(a);
        ConfigureLikeUdpSession(b);
        bool counting = false;
        int64_t allocations = 0;
        const auto counted = [&](auto&& call) {
            const int64_t made = ::Testing::CountAllocations(call);
            allocations += counting ? made : 0;
        };
        network.SetReceiver(Endpoint::A, [&](auto datagram) { counted([&] { a.Input(datagram); }); });
        network.SetReceiver(Endpoint::B, [&](auto datagram) { counted([&] { b.Input(datagram); }); });

        const Bytes message(messageSize, 0x5A);
        std::vector<uint8_t> buffer(messageSize);
        size_t delivered = 0;
        const auto stream = [&](size_t messages) {
            for (const size_t until = delivered + messages; delivered < until;) {
                const auto now = static_cast<uint32_t>(network.Now());
                counted([&] {
                    a.Update(now);
                    b.Update(now);
                    while (a.WaitingSegments() < 256) {
                        a.Send(message);
                    }
                    while (b.Recv(buffer) > 0) {
                        ++delivered;
                    }
                });
                outA.DeliverTo(network, Endpoint::A);
                outB.DeliverTo(network, Endpoint::B);
                network.Advance(10);
            }
        };
        stream(messageSize <= 1024 ? 5000 : 300);
        counting = true;
        stream(messageSize <= 1024 ? 20000 : 1000);
        EXPECT_EQ(allocations, 0) << messageSize;
    }
}

}  // namespace
}  // namespace Engine::Kcp::Testing
