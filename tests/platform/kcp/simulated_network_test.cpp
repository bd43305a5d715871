/*
 * Checks a simulated two-endpoint datagram link that runs on a virtual clock and takes its faults
 * from a seed. Two tests share a helper that sends numbered datagrams, steps the clock and returns
 * the arrivals for comparison; the others drive the network directly or only construct it. Nothing
 * arrives until the clock is advanced, so receivers must be set and time moved before results are
 * read.
 */
#include "platform/kcp/simulated_network.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Engine::Kcp {
namespace {

using Endpoint = SimulatedNetwork::Endpoint;

struct Arrival {
    uint64_t at;
    uint32_t index;
    bool operator==(const Arrival&) const = default;
};

// Sends `count` numbered datagrams from A, one per millisecond, and records
// when each arrives at B.
std::vector<Arrival> SendNumbered(uint32_t randomStart, LinkFaults faults, uint32_t count, SimulatedNetwork::Counters* counters = nullptr)
{
    SimulatedNetwork network(randomStart, faults);
    std::vector<Arrival> arrivals;
    network.SetReceiver(Endpoint::B, [&](std::span<const uint8_t> d) {
        // The index is rebuilt low byte first, matching the sender below. Reading the clock inside
        // the callback gives the arrival time.
        arrivals.push_back({network.Now(), static_cast<uint32_t>(d[0] | d[1] << 8 | d[2] << 16 | d[3] << 24)});
    });
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t bytes[4] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), uint8_t(i >> 24)};
        network.Send(Endpoint::A, bytes);
        network.Advance(1);
    }
    // The last datagram leaves at count - 1, so maxDelayMs further steps pass its latest due time
    // and leave the link empty.
    for (uint32_t ms = 0; ms < faults.maxDelayMs; ++ms) {
        network.Advance(1);
    }
    EXPECT_EQ(network.InTransit(), 0u);
    if (counters) {
        *counters = network.Stats();
    }
    return arrivals;
}

TEST(SimulatedNetwork, SameSeedSameDeliveries)
{
    const LinkFaults faults{0.3, 0.1, 5, 50};
    EXPECT_EQ(SendNumbered(42, faults, 2000), SendNumbered(42, faults, 2000));
    // A different seed must change the outcome, otherwise the equality above could hold for a
    // network that ignores its seed.
    EXPECT_NE(SendNumbered(42, faults, 2000), SendNumbered(43, faults, 2000));
}

TEST(SimulatedNetwork, DropsDuplicatesDelaysAndReordersAsConfigured)
{
    SimulatedNetwork::Counters counters;
    const std::vector<Arrival> arrivals = SendNumbered(7, LinkFaults{0.3, 0.1, 5, 50}, 10000, &counters);

    EXPECT_EQ(counters.sent, 10000u);
    EXPECT_NEAR(static_cast<double>(counters.dropped), 3000.0, 200.0);
    // Only datagrams that survive loss can be duplicated: 10000 * 0.7 * 0.1 = 700.
    EXPECT_NEAR(static_cast<double>(counters.duplicated), 700.0, 100.0);
    EXPECT_EQ(counters.delivered, counters.sent - counters.dropped + counters.duplicated);
    EXPECT_EQ(arrivals.size(), counters.delivered);

    size_t reordered = 0;
    for (size_t i = 0; i < arrivals.size(); ++i) {
        const uint64_t sentAt = arrivals[i].index;  // one per millisecond from 0
        EXPECT_GE(arrivals[i].at, sentAt + 5);
        EXPECT_LE(arrivals[i].at, sentAt + 50);
        // The strict comparison keeps two adjacent copies of one datagram from counting as
        // reordering.
        if (i > 0 && arrivals[i].index < arrivals[i - 1].index) {
            ++reordered;
        }
    }
    EXPECT_GT(reordered, 1000u);
}

TEST(SimulatedNetwork, WithoutFaultsDeliversInOrderAndLetsReceiversAnswer)
{
    SimulatedNetwork network(1, LinkFaults{0.0, 0.0, 20, 20});
    std::vector<uint64_t> answersAt;
    // B answers from inside its receive callback, so Send has to work while Advance is still
    // delivering.
    network.SetReceiver(Endpoint::B, [&](std::span<const uint8_t> d) { network.Send(Endpoint::B, d); });
    network.SetReceiver(Endpoint::A, [&](std::span<const uint8_t>) { answersAt.push_back(network.Now()); });

    const uint8_t ping[1] = {1};
    network.Send(Endpoint::A, ping);
    network.Send(Endpoint::A, ping);
    network.Advance(19);
    EXPECT_EQ(network.InTransit(), 2u);
    network.Advance(1);  // both reach B, whose answers are now on their way
    EXPECT_EQ(network.InTransit(), 2u);
    network.Advance(20);
    // Each leg takes exactly 20 ms, so both answers land at 20 + 20 = 40.
    EXPECT_EQ(answersAt, (std::vector<uint64_t>{40, 40}));
}

TEST(SimulatedNetwork, RefusesImpossibleFaults)
{
    EXPECT_THROW(SimulatedNetwork(1, LinkFaults{1.5, 0, 0, 0}), std::invalid_argument);
    EXPECT_THROW(SimulatedNetwork(1, LinkFaults{0, -0.1, 0, 0}), std::invalid_argument);
    // A minimum delay of 10 above a maximum of 5 leaves no valid range.
    EXPECT_THROW(SimulatedNetwork(1, LinkFaults{0, 0, 10, 5}), std::invalid_argument);
}

}  // namespace
}  // namespace Engine::Kcp
