// Frames from the network are outside input: every malformed one must end
// in a named error (or wait for more bytes), never in a read outside the
// frame, and the reader must stay usable unless the stream itself is broken.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "network/codec/decompressor.h"
#include "network/codec/reader.h"
#include "network/codec/unpacker.h"
#include "platform/core/exceptions.h"
#include "tests/network/codec/wire_test_support.h"

namespace Orvane::Network {
namespace {

using Testing::Bytes;
using Testing::Concat;
using Testing::Frame;

enum class Kind { Waits, InvalidOperation, Argument, Framing, Damaged, UnknownId };

struct BadInputCase {
    const char* name;
    Bytes bytes;
    Kind kind;
    const char* message;  // contained in what()
    int32_t maxFrameSize = Const::MAX_PAYLOAD_LENGTH;
};

Kind KindOf(const std::exception& e)
{
    if (dynamic_cast<const FramingException*>(&e)) return Kind::Framing;
    if (dynamic_cast<const DamagedDataException*>(&e)) return Kind::Damaged;
    if (dynamic_cast<const Engine::InvalidOperationException*>(&e)) return Kind::InvalidOperation;
    if (dynamic_cast<const Engine::ArgumentException*>(&e)) return Kind::Argument;
    if (dynamic_cast<const std::out_of_range*>(&e)) return Kind::UnknownId;
    return Kind::Waits;
}

const uint32_t kCompressed = Const::PACK_SIZE_MASK;
// A good frame sent behind each bad one: the reader must reach it intact.
const Bytes kGoodFrame = Frame({0x03, 0x00, 0x0E});

Bytes DeepRecord(int levels)
{
    Bytes payload{0x05, 0x00};
    for (int i = 0; i < levels; ++i) {
        payload.insert(payload.end(), {0x01, 0x00, 0x00});
    }
    payload.push_back(0x00);
    return Frame(payload);
}

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, EndsInItsNamedErrorWithoutLeavingTheFrame)
{
    const BadInputCase& c = GetParam();
    auto unpacker = std::make_shared<Unpacker>();
    Testing::SchemaDecoder decoder(*unpacker);
    Reader reader;
    reader.maxFrameSize(c.maxFrameSize);
    reader.AddHandler(std::make_shared<Decompressor>());
    reader.AddHandler(unpacker);

    ByteToolkit::ByteBuffer received(Const::COMMON_BUFFER_LEN);
    const bool sendGoodFrame = c.kind != Kind::Waits;
    Testing::Append(received, sendGoodFrame ? Concat({c.bytes, kGoodFrame}) : c.bytes);

    if (c.kind == Kind::Waits) {
        EXPECT_NO_THROW(reader.TryExecute(received));
        EXPECT_TRUE(decoder.records.empty());
        return;
    }
    try {
        reader.TryExecute(received);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(KindOf(e), c.kind) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    if (c.kind == Kind::Framing) {
        // Fatal for the connection: the header is consumed, nothing else.
        EXPECT_EQ(received.head, Const::HEADER_SIZE);
        return;
    }
    EXPECT_EQ(received.length(), static_cast<int32_t>(kGoodFrame.size()));
    decoder.records.clear();
    reader.TryExecute(received);
    EXPECT_EQ(decoder.records, std::vector<std::string>{"3:7"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadInputCase{"TruncatedFrameWaits", {0x0A, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02}, Kind::Waits, ""},
        BadInputCase{"StringLongerThanPayload", Frame({0x04, 0x00, 0x14, 0x61, 0x62, 0x63}), Kind::InvalidOperation,
                     "Not enough data to read."},
        BadInputCase{"NegativeStringLength", Frame({0x04, 0x00, 0x01, 0x61}), Kind::Argument,
                     "Length must be greater than 0."},
        BadInputCase{"HugeStringLength", Frame({0x04, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F}), Kind::InvalidOperation,
                     "Not enough data to read."},
        BadInputCase{"ZeroBigIntegerLength", Frame({0x06, 0x00, 0x00}), Kind::Argument,
                     "Length must be greater than 0."},
        BadInputCase{"NegativeBigIntegerLength", Frame({0x06, 0x00, 0x03, 0xFF}), Kind::Argument,
                     "Length must be greater than 0."},
        BadInputCase{"SixByteVarintForInt", Frame({0x03, 0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}),
                     Kind::InvalidOperation, "VarLong is too large"},
        BadInputCase{"ElevenByteVarintForLong",
                     Frame({0x07, 0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}),
                     Kind::InvalidOperation, "VarLong is too large"},
        BadInputCase{"VarintTruncatedAtPayloadEnd", Frame({0x03, 0x00, 0x80}), Kind::InvalidOperation,
                     "Not enough data to read."},
        BadInputCase{"RecordFieldsBeyondPayload", Frame({0x05, 0x00, 0x01, 0x02}), Kind::InvalidOperation,
                     "Not enough data to read."},
        BadInputCase{"NestingTooDeep", DeepRecord(Unpacker::MAX_NESTING_DEPTH + 1), Kind::InvalidOperation,
                     "Nested records are too deep."},
        BadInputCase{"UnknownMessageId", Frame({0x63, 0x00, 0x02}), Kind::UnknownId, "unknown message id 99"},
        BadInputCase{"HeaderBit31", {0x03, 0x00, 0x00, 0x80, 0x03, 0x00, 0x02}, Kind::Framing, "bit 31"},
        BadInputCase{"HeaderAllOnes", {0xFF, 0xFF, 0xFF, 0xFF}, Kind::Framing, "bit 31"},
        BadInputCase{"LengthOverMaxFrameSize", Frame(Bytes(65, 0x00)), Kind::Framing, "exceeds the limit 64", 64},
        BadInputCase{"CompressedEmptyPayload", Frame({}, kCompressed), Kind::Damaged, "uncompressed length"},
        BadInputCase{"CompressedVarintTruncated", Frame({0xFF, 0xFF}, kCompressed), Kind::Damaged,
                     "uncompressed length"},
        BadInputCase{"CompressedHugeClaim", Frame({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00}, kCompressed), Kind::Damaged,
                     "claims 4294967295 bytes"},
        BadInputCase{"CompressedClaimAboveLimit", Frame({0x80, 0x80, 0x80, 0x80, 0x04, 0x00}, kCompressed),
                     Kind::Damaged, "claims 1073741824 bytes"},
        BadInputCase{"CompressedGarbageElements", Frame({0x0A, 0xFF, 0xFF, 0xFF}, kCompressed), Kind::Damaged,
                     "damaged"},
        BadInputCase{"CompressedGarbageNeedingGrowth", Frame({0x88, 0x27, 0xFF, 0xFF, 0xFF}, kCompressed),
                     Kind::Damaged, "damaged"},
        BadInputCase{"CompressedCopyBeforeAnyOutput", Frame({0x04, 0x01, 0x01}, kCompressed), Kind::Damaged,
                     "damaged"},
        BadInputCase{"CompressedShorterThanClaimed", Frame({0x05, 0x08, 0x61, 0x62, 0x63}, kCompressed),
                     Kind::Damaged, "damaged"}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

}  // namespace
}  // namespace Orvane::Network
