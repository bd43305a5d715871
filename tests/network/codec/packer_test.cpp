#include "network/codec/packer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "network/codec/consistent_random.h"
#include "platform/core/exceptions.h"
#include "tests/network/codec/wire_test_support.h"

namespace Orvane::Network {
namespace {

using ByteToolkit::BigInteger;
using Testing::Bytes;
using Testing::Concat;
using Testing::Frame;
using Testing::TestRecord;
using Testing::WirePair;

constexpr uint8_t kFirstSequence = 0x5A;

// One field kind: how to pack a value, its exact bytes, and how to check
// that the unpacker reads the same value back from those bytes.
struct FieldCase {
    const char* name;
    std::function<void(Packer&)> pack;
    Bytes expected;
    std::function<void(Unpacker&)> unpackAndCheck;
};

class FieldEncoding : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldEncoding, PacksExactBytesAndUnpacksTheSameValue)
{
    const FieldCase& c = GetParam();
    WirePair wire(false, kFirstSequence);
    const Bytes sent = wire.Send(7, c.pack);
    EXPECT_EQ(sent, Frame(Concat({{kFirstSequence, 0x07, 0x00}, c.expected})));

    // The same fields as an incoming record: message id, then the fields.
    bool decoded = false;
    wire.unpacker->onUnpack([&] {
        int16_t id = 0;
        ASSERT_TRUE(wire.unpacker->TryGetPtoId(id));
        EXPECT_EQ(id, 7);
        c.unpackAndCheck(*wire.unpacker);
        int16_t none = 0;
        EXPECT_FALSE(wire.unpacker->TryGetPtoId(none));
        EXPECT_EQ(none, Unpacker::DEFAULT_PTO_ID);
        decoded = true;
    });
    ByteToolkit::ByteBuffer received(Const::COMMON_BUFFER_LEN);
    Testing::Append(received, Frame(Concat({{0x07, 0x00}, c.expected})));
    wire.reader.TryExecute(received);
    EXPECT_TRUE(decoded);
}

template <typename V, typename Read>
std::function<void(Unpacker&)> Reads(V expected, Read read)
{
    return [expected, read](Unpacker& u) { EXPECT_EQ(read(u), expected); };
}

std::shared_ptr<TestRecord> Chain()
{
    auto inner = std::make_shared<TestRecord>();
    inner->number = -1;
    auto outer = std::make_shared<TestRecord>();
    outer->number = 1;
    outer->text = "ab";
    outer->child = inner;
    return outer;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldEncoding,
    ::testing::Values(
        FieldCase{"Byte", [](Packer& p) { p.PackByte(uint8_t{0xF0}); }, {0xF0},
                  Reads(uint8_t{0xF0}, [](Unpacker& u) { return u.UnpackByte(); })},
        FieldCase{"SByte", [](Packer& p) { p.PackSByte(int8_t{-1}); }, {0xFF},
                  Reads(int8_t{-1}, [](Unpacker& u) { return u.UnpackSByte(); })},
        FieldCase{"Short", [](Packer& p) { p.PackShort(int16_t{0x1234}); }, {0x34, 0x12},
                  Reads(int16_t{0x1234}, [](Unpacker& u) { return u.UnpackShort(); })},
        FieldCase{"Float", [](Packer& p) { p.PackFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F},
                  Reads(1.0f, [](Unpacker& u) { return u.UnpackFloat(); })},
        FieldCase{"Double", [](Packer& p) { p.PackDouble(-2.0); }, {0, 0, 0, 0, 0, 0, 0x00, 0xC0},
                  Reads(-2.0, [](Unpacker& u) { return u.UnpackDouble(); })},
        FieldCase{"IntZero", [](Packer& p) { p.PackInt(0); }, {0x00}, Reads(0, [](Unpacker& u) { return u.UnpackInt(); })},
        FieldCase{"IntMinusOne", [](Packer& p) { p.PackInt(-1); }, {0x01},
                  Reads(-1, [](Unpacker& u) { return u.UnpackInt(); })},
        FieldCase{"IntOne", [](Packer& p) { p.PackInt(1); }, {0x02}, Reads(1, [](Unpacker& u) { return u.UnpackInt(); })},
        FieldCase{"Int64", [](Packer& p) { p.PackInt(64); }, {0x80, 0x01},
                  Reads(64, [](Unpacker& u) { return u.UnpackInt(); })},
        FieldCase{"IntMin", [](Packer& p) { p.PackInt(std::numeric_limits<int32_t>::min()); },
                  {0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
                  Reads(std::numeric_limits<int32_t>::min(), [](Unpacker& u) { return u.UnpackInt(); })},
        FieldCase{"LongMin", [](Packer& p) { p.PackLong(std::numeric_limits<int64_t>::min()); },
                  {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
                  Reads(std::numeric_limits<int64_t>::min(), [](Unpacker& u) { return u.UnpackLong(); })},
        FieldCase{"StringMissing", [](Packer& p) { p.PackString(std::nullopt); }, {0x00},
                  Reads(std::string(), [](Unpacker& u) { return u.UnpackString(); })},
        FieldCase{"StringEmpty", [](Packer& p) { p.PackString(""); }, {0x00},
                  Reads(std::string(), [](Unpacker& u) { return u.UnpackString(); })},
        FieldCase{"StringAbc", [](Packer& p) { p.PackString("abc"); }, {0x06, 0x61, 0x62, 0x63},
                  Reads(std::string("abc"), [](Unpacker& u) { return u.UnpackString(); })},
        FieldCase{"StringCountsUtf8Bytes", [](Packer& p) { p.PackString("\xE4\xB8\xAD"); }, {0x06, 0xE4, 0xB8, 0xAD},
                  Reads(std::string("\xE4\xB8\xAD"), [](Unpacker& u) { return u.UnpackString(); })},
        FieldCase{"StringMalformedIsRepaired", [](Packer& p) { p.PackString("a\xFF"); }, {0x08, 0x61, 0xEF, 0xBF, 0xBD},
                  Reads(std::string("a\xEF\xBF\xBD"), [](Unpacker& u) { return u.UnpackString(); })},
        FieldCase{"BigIntegerZero", [](Packer& p) { p.PackBigInteger(BigInteger(0)); }, {0x02, 0x00},
                  Reads(BigInteger(0), [](Unpacker& u) { return u.UnpackBigInteger(); })},
        FieldCase{"BigInteger255", [](Packer& p) { p.PackBigInteger(BigInteger(255)); }, {0x04, 0x00, 0xFF},
                  Reads(BigInteger(255), [](Unpacker& u) { return u.UnpackBigInteger(); })},
        FieldCase{"BigIntegerMinusOne", [](Packer& p) { p.PackBigInteger(BigInteger(-1)); }, {0x02, 0xFF},
                  Reads(BigInteger(-1), [](Unpacker& u) { return u.UnpackBigInteger(); })},
        FieldCase{"DataMissing", [](Packer& p) { p.PackData(nullptr); }, {0x00},
                  [](Unpacker& u) { EXPECT_EQ(u.UnpackData<TestRecord>(), nullptr); }},
        FieldCase{"DataNested", [](Packer& p) { p.PackData(Chain().get()); },
                  {0x01, 0x02, 0x04, 0x61, 0x62, 0x01, 0x01, 0x00, 0x00},
                  [](Unpacker& u) {
                      const auto record = u.UnpackData<TestRecord>();
                      ASSERT_NE(record, nullptr);
                      EXPECT_EQ(record->number, 1);
                      EXPECT_EQ(record->text, "ab");
                      ASSERT_NE(record->child, nullptr);
                      EXPECT_EQ(record->child->number, -1);
                      EXPECT_EQ(record->child->text, "");
                      EXPECT_EQ(record->child->child, nullptr);
                  }}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

TEST(Packer, FirstFrameOfIdFiveWithIntOne)
{
    WirePair wire(false, 0xC3);
    EXPECT_EQ(wire.Send(5, [](Packer& p) { p.PackInt(1); }), (Bytes{0x04, 0x00, 0x00, 0x00, 0xC3, 0x05, 0x00, 0x02}));
}

TEST(Packer, FramesAccumulateUntilTheSocketEmptiesTheBuffer)
{
    WirePair wire(false, kFirstSequence);
    wire.Send(1, [](Packer& p) { p.PackByte(uint8_t{0xAA}); });
    const Bytes both = wire.Send(2, [](Packer& p) { p.PackByte(uint8_t{0xBB}); });
    EXPECT_EQ(both, Concat({Frame({kFirstSequence, 0x01, 0x00, 0xAA}), Frame({0x8B, 0x02, 0x00, 0xBB})}));

    wire.writer.GetBuffer()->Reset();  // what the socket's send does
    const Bytes third = wire.Send(3, [](Packer&) {});
    EXPECT_EQ(third, Frame({0x68, 0x03, 0x00}));
}

TEST(Packer, SequenceFollowsTheGeneratorFromTheFirstValue)
{
    // Pinned values: the constants are shared with the server.
    ConsistentRandom fromZero(0);
    const std::vector<uint8_t> expectedFromZero{0x39, 0x7E, 0xDF, 0x2C, 0xF5};
    for (uint8_t expected : expectedFromZero) {
        EXPECT_EQ(static_cast<uint8_t>(fromZero.NextSByte()), expected);
    }
    ConsistentRandom negative(-5);
    EXPECT_EQ(static_cast<uint8_t>(negative.NextSByte()), 0x18);

    WirePair wire(false, kFirstSequence);
    ConsistentRandom expected(kFirstSequence);
    std::vector<uint8_t> sequence;
    for (int i = 0; i < 4; ++i) {
        sequence.push_back(wire.Send(1, [](Packer&) {})[4]);
        wire.writer.GetBuffer()->Reset();
    }
    EXPECT_EQ(sequence[0], kFirstSequence);
    for (size_t i = 1; i < sequence.size(); ++i) {
        EXPECT_EQ(sequence[i], static_cast<uint8_t>(expected.NextSByte()));
    }
}

TEST(Packer, RandomFirstSequenceStillFramesCorrectly)
{
    auto packer = std::make_shared<Packer>();
    Writer writer;
    writer.AddHandler(packer);
    packer->BeginPack(9);
    packer->EndPack();
    writer.Execute();
    const Bytes frame = Testing::Readable(*writer.GetBuffer());
    ASSERT_EQ(frame.size(), 7u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), (Bytes{0x03, 0, 0, 0}));
    EXPECT_EQ(Bytes(frame.begin() + 5, frame.end()), (Bytes{0x09, 0x00}));
}

TEST(Packer, ThrowingPackLeavesNothingAndRewindsTheSequence)
{
    WirePair wire(false, kFirstSequence);
    wire.Send(1, [](Packer& p) { p.PackInt(1); });

    wire.packer->BeginPack(2);
    wire.packer->PackString("half a message");
    wire.packer->CancelPack();  // what the session does when the message's Pack throws

    const Bytes sent = wire.Send(3, [](Packer& p) { p.PackInt(3); });
    EXPECT_EQ(sent, Concat({Frame({kFirstSequence, 0x01, 0x00, 0x02}), Frame({0x8B, 0x03, 0x00, 0x06})}));
}

TEST(Packer, BeginPackDiscardsAnUnfinishedFrame)
{
    WirePair wire(false, kFirstSequence);
    wire.packer->BeginPack(1);
    wire.packer->PackLong(int64_t{123456789});
    EXPECT_EQ(wire.Send(2, [](Packer&) {}), Frame({kFirstSequence, 0x02, 0x00}));
}

TEST(Packer, EndPackWithoutBeginPackFails)
{
    Packer packer(0);
    EXPECT_THROW(packer.EndPack(), Engine::InvalidOperationException);
    packer.BeginPack(1);
    packer.EndPack();
    EXPECT_THROW(packer.EndPack(), Engine::InvalidOperationException);
}

TEST(Packer, FramesStayIntactWhenTheBufferGrowsAndCompacts)
{
    WirePair wire(false, kFirstSequence);
    const std::string text(3000, 'x');
    wire.Send(1, [&](Packer& p) { p.PackString(text); });
    ByteToolkit::ByteBuffer* out = wire.writer.GetBuffer();
    out->head = out->tail - 100;  // the socket sent all but the last 100 bytes
    const Bytes rest = Testing::Readable(*out);
    const Bytes sent = wire.Send(2, [&](Packer& p) { p.PackString(text); });
    ASSERT_EQ(sent.size(), 100u + 4 + 3 + 2 + 3000);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 100), rest);
    EXPECT_EQ(Bytes(sent.begin() + 100, sent.begin() + 109), (Bytes{0xBD, 0x0B, 0x00, 0x00, 0x8B, 0x02, 0x00, 0xF0, 0x2E}));
}

}  // namespace
}  // namespace Orvane::Network
