// Steady traffic must not allocate: the codec reuses its buffers, views
// share storage, and nothing per frame touches the heap.

#include <gtest/gtest.h>

#include <snappy.h>

#include <string>

#include "tests/network/codec/wire_traffic.h"
#include "tests/network/codec/wire_test_support.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace Orvane::Network {
namespace {

using Testing::TenFieldTraffic;
using Testing::WirePair;

// Allocations made by `step` over `times` runs.
template <typename Step>
long AllocationsOf(int times, Step&& step)
{
    return ::Testing::CountAllocations([&] {
        for (int i = 0; i < times; ++i) {
            step();
        }
    });
}

TEST(SteadyTraffic, PlainFramesAllocateNothing)
{
    WirePair wire(false);
    TenFieldTraffic traffic(wire);
    for (int32_t i = 0; i < 16; ++i) {
        traffic.RoundTrip(i);
    }
    EXPECT_EQ(AllocationsOf(2000, [&, i = 0]() mutable { traffic.RoundTrip(i++); }), 0);
    EXPECT_EQ(traffic.second, "guild-name");
}

TEST(SteadyTraffic, CompressionAddsNoAllocationOfItsOwn)
{
    WirePair wire(true);
    wire.compressor->minCompressSize(0);
    TenFieldTraffic traffic(wire);
    for (int32_t i = 0; i < 16; ++i) {
        traffic.RoundTrip(i);
    }
    const long stage = AllocationsOf(500, [&, i = 0]() mutable { traffic.RoundTrip(i++); });

    // libsnappy allocates its own working memory in every compress call;
    // the round trip may allocate exactly that much and nothing more.
    const std::string input(40, 'q');
    char output[128];
    size_t outputLength = 0;
    const long library = AllocationsOf(500, [&] { snappy::RawCompress(input.data(), input.size(), output, &outputLength); });
    EXPECT_EQ(stage, library);
}

}  // namespace
}  // namespace Orvane::Network
