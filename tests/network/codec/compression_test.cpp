#include "network/codec/compressor.h"
#include "network/codec/decompressor.h"

#include <gtest/gtest.h>

#include <snappy.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "tests/network/codec/wire_test_support.h"

namespace Orvane::Network {
namespace {

using Testing::Bytes;
using Testing::Readable;
using Testing::WirePair;

// A payload of exactly `length` bytes (sequence byte, id 4, then a
// repetitive body that compresses well).
Bytes SendPayloadOfLength(WirePair& wire, int32_t length)
{
    return wire.Send(4, [length](Packer& p) {
        for (int32_t i = 3; i < length; ++i) {
            p.PackByte(static_cast<uint8_t>('a' + i % 3));
        }
    });
}

int32_t HeaderOf(const Bytes& frame)
{
    return static_cast<int32_t>(frame[0] | frame[1] << 8 | frame[2] << 16 | static_cast<uint32_t>(frame[3]) << 24);
}

// A receive stage that keeps a copy of the payload it is handed.
class CapturePayload : public PackagePipe {
public:
    PackageContext& Handle(PackageContext& context) override
    {
        payload = Readable(*context.package);
        return PackagePipe::Handle(context);
    }
    Bytes payload;
};

struct ThresholdCase {
    int32_t minCompressSize;
    int32_t payloadLength;
    bool compressed;
};

class CompressionThreshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(CompressionThreshold, CompressesOnlyPayloadsInRangeAndRestoresThemExactly)
{
    const ThresholdCase& c = GetParam();
    WirePair plain(false);
    const Bytes original = SendPayloadOfLength(plain, c.payloadLength);

    WirePair wire(true);
    wire.compressor->minCompressSize(c.minCompressSize);
    const Bytes sent = SendPayloadOfLength(wire, c.payloadLength);
    const int32_t header = HeaderOf(sent);
    EXPECT_EQ(Decompressor::IsCompressed(header), c.compressed);
    if (c.compressed) {
        // The block is libsnappy's raw block of the payload, byte for byte.
        std::string block;
        snappy::Compress(reinterpret_cast<const char*>(original.data()) + 4, original.size() - 4, &block);
        EXPECT_EQ(header, static_cast<int32_t>(block.size()) | Const::PACK_SIZE_MASK);
        EXPECT_EQ(std::string(sent.begin() + 4, sent.end()), block);
    } else {
        EXPECT_EQ(sent, original);
    }

    // The stage after the decompressor sees exactly the payload packed.
    auto capture = std::make_shared<CapturePayload>();
    wire.reader.AddHandler(capture);
    ByteToolkit::ByteBuffer received(Const::COMMON_BUFFER_LEN);
    Testing::Append(received, sent);
    wire.reader.TryExecute(received);
    EXPECT_EQ(capture->payload, Bytes(original.begin() + 4, original.end()));
}

INSTANTIATE_TEST_SUITE_P(Cases, CompressionThreshold,
                         ::testing::Values(ThresholdCase{18, 17, false}, ThresholdCase{18, 18, true},
                                           ThresholdCase{18, 32767, true}, ThresholdCase{18, 32768, false},
                                           ThresholdCase{0, 3, true}, ThresholdCase{100, 99, false}));

TEST(Compressor, MinCompressSizeRejectsNegativeAndKeepsTheOldValue)
{
    Compressor compressor;
    EXPECT_EQ(compressor.minCompressSize(), 18);
    EXPECT_EQ(compressor.maxCompressSize(), 32767);
    compressor.minCompressSize(40);
    try {
        compressor.minCompressSize(-1);
        FAIL();
    } catch (const Engine::ArgumentOutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "minCompressSize cannot be less than 0.");
        EXPECT_EQ(e.ParamName(), "value");
    }
    EXPECT_EQ(compressor.minCompressSize(), 40);
    EXPECT_TRUE(compressor.CanCompress(40));
    EXPECT_FALSE(compressor.CanCompress(39));
}

TEST(Compressor, FramesOfOneSendPassCollectBackToBackAndThePackersBufferEmpties)
{
    WirePair wire(true);
    const Bytes first = SendPayloadOfLength(wire, 10);
    const Bytes both = SendPayloadOfLength(wire, 40);
    ASSERT_GT(both.size(), first.size());
    EXPECT_EQ(Bytes(both.begin(), both.begin() + static_cast<std::ptrdiff_t>(first.size())), first);
    EXPECT_TRUE(Decompressor::IsCompressed(HeaderOf(Bytes(both.begin() + static_cast<std::ptrdiff_t>(first.size()), both.end()))));

    // The stage empties the buffer it took the frame from.
    Compressor compressor;
    ByteToolkit::ByteBuffer packed(Const::COMMON_BUFFER_LEN);
    Testing::Append(packed, Testing::Frame({1, 2, 3}));
    Package frame(static_cast<const ByteToolkit::ArrayExpandableSegment<uint8_t>&>(packed));
    frame.head = 4;
    frame.header = 3;
    PackageContext context{&packed, &frame};
    compressor.Handle(context);
    EXPECT_EQ(packed.length(), 0);
    EXPECT_EQ(Readable(*context.buffer), Testing::Frame({1, 2, 3}));
    EXPECT_EQ(Readable(*context.package), (Bytes{1, 2, 3}));
}

TEST(Decompressor, PlainFramePassesUntouched)
{
    Decompressor decompressor;
    Package frame(ByteToolkit::SharedArray<uint8_t>::CopyOf(Bytes{7, 8}), 0, 2);
    frame.header = 2;
    EXPECT_EQ(&decompressor.Decompress(frame), &frame);
    EXPECT_FALSE(Decompressor::IsCompressed(0x3FFFFFFF));
    EXPECT_TRUE(Decompressor::IsCompressed(0x40000000));
    EXPECT_FALSE(Decompressor::IsCompressed(static_cast<int32_t>(0xC0000000)));
}

TEST(Decompressor, CapsTheUncompressedLength)
{
    Decompressor decompressor;
    EXPECT_EQ(decompressor.maxDecompressedSize(), Const::MAX_PAYLOAD_LENGTH);
    EXPECT_THROW(decompressor.maxDecompressedSize(-1), Engine::ArgumentOutOfRangeException);
    decompressor.maxDecompressedSize(100);

    std::string block;
    snappy::Compress(std::string(101, 'z').data(), 101, &block);
    Package frame(ByteToolkit::SharedArray<uint8_t>::CopyOf(Bytes(block.begin(), block.end())), 0,
                  static_cast<int32_t>(block.size()));
    frame.header = static_cast<int32_t>(block.size()) | Const::PACK_SIZE_MASK;
    EXPECT_THROW(decompressor.Decompress(frame), DamagedDataException);
    decompressor.maxDecompressedSize(101);
    EXPECT_EQ(decompressor.Decompress(frame).length(), 101);
}

}  // namespace
}  // namespace Orvane::Network
