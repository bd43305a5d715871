#include "network/codec/reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "network/codec/package_pipe.h"
#include "network/codec/unpacker.h"
#include "tests/network/codec/wire_test_support.h"

namespace Orvane::Network {
namespace {

using Testing::Append;
using Testing::Bytes;
using Testing::Concat;
using Testing::Frame;
using Testing::SchemaDecoder;
using Strings = std::vector<std::string>;

// A receive side: a reader with an unpacker (after an optional first
// stage), and its decoder.
struct Receiver {
    explicit Receiver(std::shared_ptr<PackagePipe> firstStage = nullptr)
        : unpacker(std::make_shared<Unpacker>()), decoder(*unpacker)
    {
        if (firstStage) {
            reader.AddHandler(std::move(firstStage));
        }
        reader.AddHandler(unpacker);
    }

    void Deliver(const Bytes& bytes)
    {
        Append(received, bytes);
        reader.TryExecute(received);
    }

    std::shared_ptr<Unpacker> unpacker;
    SchemaDecoder decoder;
    Reader reader;
    // A small growth step, so that appends compact and move the unread bytes.
    ByteToolkit::ByteBuffer received{8};
};

const Bytes kTwoRecords = Frame({0x03, 0x00, 0x02, 0x04, 0x00, 0x06, 0x61, 0x62, 0x63});

TEST(Reader, OneFrameCarriesSeveralRecords)
{
    EXPECT_EQ(kTwoRecords, (Bytes{0x09, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x04, 0x00, 0x06, 0x61, 0x62, 0x63}));
    Receiver r;
    r.Deliver(kTwoRecords);
    EXPECT_EQ(r.decoder.records, (Strings{"3:1", "4:abc"}));
    EXPECT_EQ(r.received.length(), 0);
}

TEST(Reader, SingleTrailingByteOfAPayloadIsIgnored)
{
    Receiver r;
    r.Deliver(Frame({0x03, 0x00, 0x02, 0x03, 0x00, 0x04, 0x7F}));
    EXPECT_EQ(r.decoder.records, (Strings{"3:1", "3:2"}));
    EXPECT_EQ(r.received.length(), 0);
}

TEST(Reader, ReassemblesFramesSplitAtEveryPairOfOffsets)
{
    const Bytes stream = Concat({kTwoRecords, Frame({0x05, 0x00, 0x01, 0x0A, 0x00, 0x00}),
                                 Frame({0x06, 0x00, 0x04, 0x00, 0xFF}), Frame({0x07, 0x00, 0x03})});
    const std::vector<size_t> frameEnds{13, 23, 32, 39};
    const Strings all{"3:1", "4:abc", "5:5", "6:255", "7:-2"};
    for (size_t first = 0; first <= stream.size(); ++first) {
        for (size_t second = first; second <= stream.size(); ++second) {
            Receiver r;
            const size_t cuts[] = {first, second, stream.size()};
            size_t delivered = 0;
            for (size_t cut : cuts) {
                r.Deliver(Bytes(stream.begin() + delivered, stream.begin() + cut));
                delivered = cut;
                int complete = 0;
                while (complete < 4 && frameEnds[complete] <= delivered) {
                    ++complete;
                }
                ASSERT_EQ(r.decoder.frames, complete) << first << "," << second;
            }
            ASSERT_EQ(r.decoder.records, all) << first << "," << second;
            ASSERT_EQ(r.received.length(), 0);
        }
    }
}

TEST(Reader, PartialThirdFrameStaysInTheBuffer)
{
    Receiver r;
    const Bytes third = Frame({0x03, 0x00, 0x06});
    r.Deliver(Concat({kTwoRecords, kTwoRecords, Bytes(third.begin(), third.begin() + 2)}));
    EXPECT_EQ(r.decoder.frames, 2);
    EXPECT_EQ(r.received.length(), 2);
    r.Deliver(Bytes(third.begin() + 2, third.end()));
    EXPECT_EQ(r.decoder.records.back(), "3:3");
}

TEST(Reader, ZeroHeaderIsConsumedAndStopsUntilTheNextDelivery)
{
    Receiver r;
    r.Deliver(Concat({{0, 0, 0, 0}, kTwoRecords}));
    EXPECT_EQ(r.decoder.frames, 0);
    EXPECT_EQ(r.received.length(), static_cast<int32_t>(kTwoRecords.size()));
    r.Deliver({});
    EXPECT_EQ(r.decoder.records, (Strings{"3:1", "4:abc"}));
}

// A stage that fails on every frame whose first payload byte is 0xEE.
class Tripwire : public PackagePipe {
public:
    PackageContext& Handle(PackageContext& context) override
    {
        const Package& p = *context.package;
        if (p.length() > 0 && p.array[p.head] == 0xEE) {
            throw std::runtime_error("tripped");
        }
        return PackagePipe::Handle(context);
    }
};

TEST(Reader, FailingStageSkipsItsFrameAndPropagates)
{
    Receiver r(std::make_shared<Tripwire>());
    Append(r.received, Concat({kTwoRecords, Frame({0xEE, 0x00, 0x03, 0x00, 0x02}), Frame({0x03, 0x00, 0x08})}));

    EXPECT_THROW(r.reader.TryExecute(r.received), std::runtime_error);
    EXPECT_EQ(r.decoder.records, (Strings{"3:1", "4:abc"}));
    EXPECT_EQ(r.received.length(), 7);  // the failed frame is skipped, the next one waits

    r.reader.TryExecute(r.received);
    EXPECT_EQ(r.decoder.records, (Strings{"3:1", "4:abc", "3:4"}));
}

TEST(Reader, MaxFrameSizeAcceptsOnlyTheFormatsRange)
{
    Reader reader;
    EXPECT_EQ(reader.maxFrameSize(), Const::MAX_PAYLOAD_LENGTH);
    EXPECT_THROW(reader.maxFrameSize(0), Engine::ArgumentOutOfRangeException);
    EXPECT_THROW(reader.maxFrameSize(Const::MAX_PAYLOAD_LENGTH + 1), Engine::ArgumentOutOfRangeException);
    reader.maxFrameSize(64);
    EXPECT_EQ(reader.maxFrameSize(), 64);
    EXPECT_EQ(Reader::GetDataLengthByHeader(0x40000010), 0x10);
}

}  // namespace
}  // namespace Orvane::Network
