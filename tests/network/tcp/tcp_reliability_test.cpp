// A stream of messages over the stable connection while the server drops
// the TCP link at random points (mid-message, with its echo in flight):
// both sides must see every message once, in order, byte for byte.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <random>

#include "tests/network/tcp/tcp_test_support.h"
#include "demo/stable_server/stable_server.h"

namespace Orvane::Network::Testing {
namespace {

using EState = SocketBase::EState;

// A message: uint32 payload length, uint32 sequence number (little-endian),
// then the payload, whose bytes follow from the sequence number.
uint8_t PayloadByte(uint32_t sequence, uint32_t index) { return static_cast<uint8_t>(sequence * 31u + index * 7u); }

// Appends to the buffer without clearing it, so several messages can share one send.
void AppendMessage(uint32_t sequence, std::vector<uint8_t>& out)
{
    // Derives a length of 0 to 300 from the sequence number, so no length table is needed.
    // Sequence 0 gives 0, a bare 8-byte header; sequence 1 gives 40503 % 301 = 169, so 177 bytes
    // in all.
    const uint32_t length = (sequence * 2654435761u >> 16) % 301u;
    for (uint32_t value : {length, sequence}) {
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
    }
    for (uint32_t i = 0; i < length; ++i) out.push_back(PayloadByte(sequence, i));
}

// Checks an incoming message stream fed in arbitrary pieces.
class MessageChecker {
public:
    // Accepts pieces cut anywhere, even inside a header: bytes that do not yet form a whole
    // message stay in pending_ for the next call.
    void Feed(std::span<const uint8_t> bytes)
    {
        std::lock_guard lock(mutex_);
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        size_t offset = 0;
        // The offset moves only past complete messages, so this unsigned subtraction cannot wrap.
        while (pending_.size() - offset >= 8) {
            const uint32_t length = ReadUInt32(offset);
            const uint32_t sequence = ReadUInt32(offset + 4);
            // With 100 bytes of message 1 pending, 92 follow the header and 169 are needed, so the
            // message waits.
            if (pending_.size() - offset - 8 < length) break;
            const uint32_t expected = count_.load();
            // Only the first failure is kept, since one lost message would make each later one
            // look wrong too.
            if (sequence != expected && failure_.empty()) {
                failure_ = fmt::format("message {} arrived where {} was expected", sequence, expected);
            }
            for (uint32_t i = 0; i < length && failure_.empty(); ++i) {
                if (pending_[offset + 8 + i] != PayloadByte(sequence, i)) {
                    failure_ = fmt::format("byte {} of message {} is wrong", i, sequence);
                }
            }
            offset += 8 + length;
            // Counts parsed messages, also after a failure. It is stored after the checks, so a
            // reader that sees the new count knows the message was examined.
            count_.store(expected + 1);
        }
        // Drops the parsed messages in one step, so pending_ again starts at a header.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
    }

    uint32_t Count() const { return count_.load(); }
    std::string Failure() const
    {
        std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    // The caller holds the mutex and has checked that four bytes exist at this position.
    uint32_t ReadUInt32(size_t at) const
    {
        return uint32_t{pending_[at]} | uint32_t{pending_[at + 1]} << 8 | uint32_t{pending_[at + 2]} << 16 |
               uint32_t{pending_[at + 3]} << 24;
    }

    mutable std::mutex mutex_;
    std::vector<uint8_t> pending_;
    std::string failure_;
    // Written under the mutex, but atomic so that the sender and the pump can poll it without
    // locking.
    std::atomic<uint32_t> count_{0};
};

struct ReliabilityCase {
    const char* name;
    uint32_t messages;
    int drops;
    std::chrono::seconds limit;
};

class TcpReliabilityTest : public TcpTest, public ::testing::WithParamInterface<ReliabilityCase> {};

TEST_P(TcpReliabilityTest, EveryMessageArrivesOnceInOrderOnBothSides)
{
    const ReliabilityCase& run = GetParam();
    // Both checkers are declared before the server and the events, so they outlive the handlers
    // that feed them.
    MessageChecker atServer;
    MessageChecker atClient;
    StableServer server;
    server.SetStreamHandler([&](int32_t sessionId, std::span<const uint8_t> bytes) {
        // Checked before it is echoed, so the client cannot count a message that the server has
        // not counted yet.
        atServer.Feed(bytes);
        server.Send(sessionId, bytes);
    });

    SocketEvents events;
    // Recording is off because the listener below consumes the bytes itself.
    auto socket = MakeSocket(events, 7, false);
    socket->onRead.AddListener([&atClient](Orvane::ByteToolkit::ByteBuffer& buffer) {
        atClient.Feed(std::span(buffer.array.Data() + buffer.head, static_cast<size_t>(buffer.length())));
        buffer.Reset();
    });
    socket->stableConnection(MakeStable(events));
    socket->Connect(server.Address());
    ASSERT_TRUE(PumpUntil([&] { return events.connected == 1; }));

    // The session's send thread: a few messages per send buffer, at most a
    // window of them not yet echoed; it goes on past the planned count until
    // every drop has happened, so no drop waits for traffic that never comes.
    constexpr uint32_t Window = 256;
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> sentMessages{0};
    std::atomic<bool> senderDone{false};
    std::thread sender([&] {
        std::mt19937 random(7);
        uint32_t sequence = 0;
        std::vector<uint8_t> batch;
        while (!stop && (sequence < run.messages || server.ReconnectHandshakes() < run.drops)) {
            // Checked once per batch: with 256 messages outstanding a batch of up to 4 still goes
            // out, so 260 is the real peak.
            if (sequence - atClient.Count() > Window) {
                std::this_thread::yield();
                continue;
            }
            batch.clear();
            const uint32_t count = 1 + random() % 4;
            for (uint32_t i = 0; i < count; ++i) AppendMessage(sequence++, batch);
            Send(*socket, batch);
            // Stored after every batch and before senderDone, so whoever sees senderDone also sees
            // the final number.
            sentMessages = sequence;
        }
        senderDone = true;
    });

    // The generator belongs to this thread; the sender has its own, as std::mt19937 may not be
    // shared without locking. Fixed seeds repeat the batch sizes and drop points, though not the
    // thread timing.
    std::mt19937 random(20240531);
    std::uniform_int_distribution<uint32_t> dropPoint(1, 2000);
    int armed = 0;
    const bool finished = PumpUntil(
        [&] {
            // Arms one drop at a time: the next waits until the server has counted the previous
            // reconnect and the client is Connected again. After the first drop armed is 1, so
            // nothing more is armed until ReconnectHandshakes is 1.
            if (armed < run.drops && server.ReconnectHandshakes() == armed && socket->state() == EState::Connected) {
                server.DropAfterReceiving(dropPoint(random));
                ++armed;
            }
            return senderDone && atServer.Count() == sentMessages && atClient.Count() == sentMessages;
        },
        true, run.limit);
    // Stop and join come before the assertion, because a failed ASSERT returns at once and
    // destroying a joinable std::thread terminates the program.
    stop = true;
    sender.join();

    ASSERT_TRUE(finished) << "server got " << atServer.Count() << ", client got " << atClient.Count() << " of "
                          << sentMessages << " after " << server.ReconnectHandshakes() << " drops";
    // More than planned is normal: the last batch can overshoot by up to 3, and sending goes on
    // while drops are outstanding.
    EXPECT_GE(sentMessages, run.messages);
    EXPECT_EQ(atServer.Failure(), "");
    EXPECT_EQ(atClient.Failure(), "");
    EXPECT_EQ(server.ReconnectHandshakes(), run.drops);
    EXPECT_EQ(events.reconnected, run.drops);
    EXPECT_EQ(events.errors, 0);
    EXPECT_EQ(server.ConnectHandshakes(), 1);
    // Both ends must agree on the stream length, so resent bytes may not be counted twice.
    EXPECT_EQ(server.ReceivedLength(1), socket->stableConnection()->sentLength);
}

// The soak case exists only when its macro is defined as nonzero. The last argument turns the name
// field into the test suffix, which GoogleTest requires to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Drops, TcpReliabilityTest,
                         ::testing::Values(ReliabilityCase{"FiftyDrops", 5000, 50, std::chrono::seconds(60)}
#if FOUNDATION_SOAK_TESTS
                                           ,
                                           ReliabilityCase{"Soak", 100000, 1000, std::chrono::seconds(900)}
#endif
                                           ),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Orvane::Network::Testing
