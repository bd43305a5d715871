// Steady traffic must not allocate: the codec reuses its buffers, views
// share storage, and nothing per frame touches the heap.

#include <gtest/gtest.h>

#include <snappy.h>

#include <string>

#include "tests/network/core/wire_test_support.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace Orvane::Network {
namespace {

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

// Ten fields of every cheap kind; texts short enough to live inside
// std::string itself.
void PackTenFields(Packer& p, int32_t i)
{
    p.PackInt(i);
    p.PackLong(int64_t{i} * 1000003);
    p.PackShort(int16_t{-7});
    p.PackByte(uint8_t{0x42});
    p.PackSByte(int8_t{-3});
    p.PackFloat(1.5f);
    p.PackDouble(-0.25);
    p.PackString("player");
    p.PackString("guild-name");
    p.PackInt(-i);
}

class SteadyTraffic : public ::testing::Test {
protected:
    // One round trip: pack, hand the frames to the "socket", deliver them.
    void RoundTrip(WirePair& wire, int32_t i)
    {
        wire.packer->BeginPack(12);
        PackTenFields(*wire.packer, i);
        wire.packer->EndPack();
        wire.writer.Execute();
        ByteToolkit::ByteBuffer& out = *wire.writer.GetBuffer();
        received.WriteFrom(out);
        out.Reset();
        wire.reader.TryExecute(received);
    }

    // The frames come straight from a packer, so each payload starts with
    // the sequence byte before the record.
    void Decode(Unpacker& u)
    {
        u.UnpackSByte();
        int16_t id = 0;
        while (u.TryGetPtoId(id)) {
            sum += u.UnpackInt();
            sum += u.UnpackLong();
            sum += u.UnpackShort();
            sum += u.UnpackByte();
            sum += u.UnpackSByte();
            sum += static_cast<int64_t>(u.UnpackFloat());
            sum += static_cast<int64_t>(u.UnpackDouble());
            first = u.UnpackString();
            second = u.UnpackString();
            sum += u.UnpackInt();
        }
    }

    ByteToolkit::ByteBuffer received{Const::COMMON_BUFFER_LEN};
    std::string first;
    std::string second;
    int64_t sum = 0;
};

TEST_F(SteadyTraffic, PlainFramesAllocateNothing)
{
    WirePair wire(false);
    wire.unpacker->onUnpack([&] { Decode(*wire.unpacker); });
    for (int32_t i = 0; i < 16; ++i) {
        RoundTrip(wire, i);
    }
    EXPECT_EQ(AllocationsOf(2000, [&, i = 0]() mutable { RoundTrip(wire, i++); }), 0);
    EXPECT_EQ(second, "guild-name");
}

TEST_F(SteadyTraffic, CompressionAddsNoAllocationOfItsOwn)
{
    WirePair wire(true);
    wire.compressor->minCompressSize(0);
    wire.unpacker->onUnpack([&] { Decode(*wire.unpacker); });
    for (int32_t i = 0; i < 16; ++i) {
        RoundTrip(wire, i);
    }
    const long stage = AllocationsOf(500, [&, i = 0]() mutable { RoundTrip(wire, i++); });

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
