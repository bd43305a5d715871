#include "platform/kcp/session.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/kcp/kcp_test_support.h"

namespace Engine::Kcp::Testing {
namespace {

constexpr uint32_t Conversation = 1000;

// One session whose packets are recorded, driven by hand.
class KcpSessionTest : public ::testing::Test {
protected:
    Session& UdpLike()
    {
        ConfigureLikeUdpSession(session_);
        return session_;
    }
    std::vector<Command> CommandsOf(const std::vector<DecodedSegment>& segments)
    {
        std::vector<Command> commands;
        for (const auto& segment : segments) {
            commands.push_back(segment.header.command);
        }
        return commands;
    }
    std::string ReceiveText()
    {
        const int32_t size = session_.PeekSize();
        if (size < 0) {
            return "<none>";
        }
        Bytes buffer(static_cast<size_t>(size));
        EXPECT_EQ(session_.Recv(buffer), size);
        return {buffer.begin(), buffer.end()};
    }

    // Declared before the session because the sink keeps a pointer to this log; the session is
    // then destroyed first.
    PacketLog log_;
    Session session_{Conversation, log_.Sink()};
};

// ---------------------------------------------------------------- wire bytes

TEST_F(KcpSessionTest, ProducesTheGoldenSegments)
{
    struct Case {
        const char* name;
        std::function<void(Session&)> drive;
        const char* packet;
    };
    // Header fields in order: conversation (4 bytes), command, fragment, window (2), timestamp,
    // sequence, unacknowledged and length (4 each), all little-endian. For the first case e8 03 is
    // 1000, 51 is push, 80 00 a window of 128, 88 13 clock 5000, and 02 the length of "hi". In the
    // second, the window is 7f (127) because one message is unread, and 7e 13 echoes 4990.
    const Case cases[] = {
        {"push of hi at clock 5000",
         [](Session& s) {
             s.Update(5000);
             s.Send(BytesOf("hi"));
             s.Flush();
         },
         "e8 03 00 00 51 00 80 00 88 13 00 00 00 00 00 00 00 00 00 00 02 00 00 00 68 69"},
        {"ack echoing the push's timestamp, one segment unread",
         [](Session& s) {
             s.Update(5000);
             s.Input(Push(0, BytesOf("hi"), 0, 4990));
             s.Flush();
         },
         "e8 03 00 00 52 00 7f 00 7e 13 00 00 00 00 00 00 01 00 00 00 00 00 00 00"},
        {"window tell answering a window ask",
         [](Session& s) {
             s.Update(5000);
             s.Input(EncodeSegment(Header(Command::WindowAsk)));
             s.Flush();
         },
         "e8 03 00 00 54 00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"window ask 7 s after the peer's window closed",
         [](Session& s) {
             s.Update(0);
             s.Input(WindowTell(0));
             s.Flush();
             s.Update(7000);
         },
         "e8 03 00 00 53 00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        PacketLog log;
        Session session(Conversation, log.Sink());
        c.drive(session);
        // Compares the whole log, so a second packet from one of the updates would fail the case
        // as well.
        EXPECT_EQ(log.packets, std::vector<Bytes>{FromHex(c.packet)}) << c.name;
    }
}

TEST_F(KcpSessionTest, SendsNothingBeforeTheFirstUpdateAndStampsTheLastUpdateClock)
{
    session_.SetNoDelay(false, 100, 0, true);  // no congestion window: "b" may follow "a" at once
    session_.Send(BytesOf("a"));
    session_.Flush();
    EXPECT_TRUE(log_.packets.empty());

    // The first Update flushes at once, which releases the message queued before it.
    session_.Update(5000);
    auto segments = log_.Take();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].header.timestamp, 5000u);

    session_.Send(BytesOf("b"));
    session_.Update(5050);  // the next flush is due at 5100
    EXPECT_TRUE(log_.packets.empty());
    // An explicit Flush does not wait for the interval, and it stamps the clock of the last
    // Update, 5050, although that Update sent nothing.
    session_.Flush();
    segments = log_.Take();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].header.sequence, 1u);
    EXPECT_EQ(segments[0].header.timestamp, 5050u);
}

// ---------------------------------------------------------------- sending

TEST_F(KcpSessionTest, SplitsAMessageIntoFragmentsCountingDownToZero)
{
    UdpLike().Update(0);
    // With an MTU of 1200 and a 24-byte header, a segment carries 1176 bytes. 3 * 1176 - 1 = 3527
    // bytes therefore split into 1176, 1176 and 1175.
    ASSERT_EQ(session_.Send(Bytes(3 * 1176 - 1, 'x')), 0);
    session_.Flush();

    ASSERT_EQ(log_.packets.size(), 3u);
    const auto segments = log_.Segments();
    ASSERT_EQ(segments.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(segments[i].header.sequence, i);
        // The fragment field is the number of fragments still to follow: 2, 1, 0.
        EXPECT_EQ(segments[i].header.fragment, 2 - i);
        EXPECT_EQ(segments[i].header.length, i < 2 ? 1176u : 1175u);
        EXPECT_LE(log_.packets[i].size(), 1200u);
    }
}

TEST_F(KcpSessionTest, SendRefusesEmptyMessagesAndMoreThan127Fragments)
{
    struct Case {
        size_t size;
        int32_t result;
        size_t fragments;
    };
    // 100 * 1024 = 102400 bytes need 88 segments, as 87 hold 102312. The last two rows sit on
    // either side of the limit: 127 * 1176 = 149352 bytes fit, and one byte more would need a
    // 128th fragment.
    const Case cases[] = {
        {0, SendError::EmptyMessage, 0},
        {1, 0, 1},
        {1176, 0, 1},
        {1177, 0, 2},
        {100 * 1024, 0, 88},
        {127 * 1176, 0, 127},
        {127 * 1176 + 1, SendError::TooManyFragments, 0},
    };
    for (const Case& c : cases) {
        PacketLog log;
        Session session(Conversation, log.Sink());
        ConfigureLikeUdpSession(session);
        session.Update(0);
        EXPECT_EQ(session.Send(Bytes(c.size, 'm')), c.result) << c.size;
        // A refused message must leave nothing queued, not even the fragments that would have
        // fitted.
        EXPECT_EQ(session.WaitingSegments(), c.fragments) << c.size;
        session.Flush();
        const auto segments = log.Segments();
        ASSERT_EQ(segments.empty(), c.fragments == 0) << c.size;
        if (!segments.empty()) {
            // Checks just the front segment, because the send window of 32 keeps part of a long
            // message back. 88 fragments start at 87.
            EXPECT_EQ(segments.front().header.fragment, c.fragments - 1) << c.size;
        }
    }
}

// ---------------------------------------------------------------- receiving

TEST_F(KcpSessionTest, ReassemblesFragmentsArrivingOutOfOrder)
{
    session_.Update(0);
    // Sequence 1 arrives before 0, so it waits behind the gap and Recv sees no message at all.
    ASSERT_EQ(session_.Input(Push(1, BytesOf("bb"), 1)), 0);
    EXPECT_EQ(session_.PeekSize(), RecvError::NoMessage);
    Bytes buffer(16);
    EXPECT_EQ(session_.Recv(buffer), RecvError::NoMessage);

    ASSERT_EQ(session_.Input(Push(0, BytesOf("aa"), 2)), 0);
    EXPECT_EQ(session_.PeekSize(), RecvError::NoMessage);
    // Sequences 0 and 1 are now in order, but fragment number 2 announced three parts. Recv tells
    // this state apart from an empty queue, while PeekSize answers NoMessage for both.
    EXPECT_EQ(session_.Recv(buffer), RecvError::IncompleteMessage);

    ASSERT_EQ(session_.Input(Push(2, BytesOf("c"), 0)), 0);
    EXPECT_EQ(session_.PeekSize(), 5);
    Bytes small(4);
    // Too small by one byte. The refusal must not consume the message, which the next line still
    // reads whole.
    EXPECT_EQ(session_.Recv(small), RecvError::BufferTooSmall);
    EXPECT_EQ(ReceiveText(), "aabbc");
    EXPECT_EQ(session_.PeekSize(), RecvError::NoMessage);
}

TEST_F(KcpSessionTest, RefusesMalformedDatagramsWithoutApplyingAnyPart)
{
    // Marks the bad segments with a window of 5. A fresh session assumes 128, so a RemoteWindow of
    // 5 would show that a refused header had been applied.
    auto withWindow5 = [](SegmentHeader header) {
        header.window = 5;
        return header;
    };
    // Starts from a valid segment and lets the caller spoil one field, so each result can be
    // traced to that field.
    auto push = [&](auto change) {
        SegmentHeader header = withWindow5(Header(Command::Push));
        header.length = 2;
        change(header);
        return EncodeSegment(header, BytesOf("zz"));
    };
    struct Case {
        const char* name;
        Bytes datagram;
        int32_t result;
    };
    // A fragment number of 127 would mean 128 parts, one over the limit. Where a valid push comes
    // first, it must be discarded along with the bad segment after it. The last datagram is 65536
    // bytes including its header.
    const Case cases[] = {
        {"empty", {}, InputError::TooShort},
        {"one byte short of a header", Bytes(23, 0), InputError::TooShort},
        {"wrong conversation", push([](auto& h) { h.conversation = 1001; }), InputError::WrongConversation},
        {"length one beyond the data", push([](auto& h) { h.length = 3; }), InputError::LengthBeyondDatagram},
        {"length near 4 GiB", push([](auto& h) { h.length = 0xFFFFFFFFu; }), InputError::LengthBeyondDatagram},
        {"command 0", push([](auto& h) { h.command = Command{0}; }), InputError::UnknownCommand},
        {"command 80", push([](auto& h) { h.command = Command{80}; }), InputError::UnknownCommand},
        {"command 85", push([](auto& h) { h.command = Command{85}; }), InputError::UnknownCommand},
        {"fragment 127 (128 fragments)", push([](auto& h) { h.fragment = 127; }), InputError::FragmentOutOfRange},
        {"fragment 255", push([](auto& h) { h.fragment = 255; }), InputError::FragmentOutOfRange},
        {"valid push then a wrong conversation",
         Concat({Push(0, BytesOf("x")), push([](auto& h) { h.conversation = 7; })}),
         InputError::WrongConversation},
        {"valid push then a truncated segment",
         Concat({Push(0, BytesOf("x")), push([](auto& h) { h.length = 5; })}),
         InputError::LengthBeyondDatagram},
        {"longer than any datagram", Push(0, Bytes(65536 - HeaderSize, 'x')), InputError::TooLong},
    };
    for (const Case& c : cases) {
        PacketLog log;
        Session session(Conversation, log.Sink());
        session.Update(0);
        EXPECT_EQ(session.Input(c.datagram), c.result) << c.name;
        EXPECT_EQ(session.PeekSize(), RecvError::NoMessage) << c.name;
        EXPECT_EQ(session.RemoteWindow(), 128u) << c.name;
        session.Flush();
        EXPECT_TRUE(log.packets.empty()) << c.name << ": nothing may be acknowledged";
    }
}

TEST_F(KcpSessionTest, IgnoresTrailingBytesTooFewForAHeader)
{
    session_.Update(0);
    // 23 bytes are one short of a header. After a complete segment they are ignored, whereas a
    // datagram of just 23 bytes is refused as too short.
    EXPECT_EQ(session_.Input(Concat({Push(0, BytesOf("x")), Bytes(23, 0xEE)})), 0);
    EXPECT_EQ(ReceiveText(), "x");
}

TEST_F(KcpSessionTest, AcknowledgesOnlyAtTheNextFlush)
{
    UdpLike().Update(0);
    // Three segments in one datagram, with distinct timestamps so that each acknowledgement can be
    // matched to its push.
    ASSERT_EQ(session_.Input(Concat({Push(0, BytesOf("a"), 0, 100), Push(1, BytesOf("b"), 0, 101),
                                     Push(2, BytesOf("c"), 0, 102)})),
              0);
    EXPECT_TRUE(log_.packets.empty());
    session_.Update(5);  // interval 10: no flush yet
    EXPECT_TRUE(log_.packets.empty());

    // The flush at clock 0 set the next one for 10; it packs all three acknowledgements into one
    // packet.
    session_.Update(10);
    ASSERT_EQ(log_.packets.size(), 1u);
    const auto acks = log_.Segments();
    ASSERT_EQ(acks.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(acks[i].header.command, Command::Ack);
        EXPECT_EQ(acks[i].header.sequence, i);
        EXPECT_EQ(acks[i].header.timestamp, 100 + i);
        EXPECT_EQ(acks[i].header.unacknowledged, 3u);  // our next expected sequence number
        EXPECT_EQ(acks[i].header.window, 125u);        // three messages unread
    }
}

TEST_F(KcpSessionTest, AcknowledgesDuplicatesButNothingBeyondTheWindow)
{
    session_.Update(0);
    session_.Input(Push(0, BytesOf("a")));
    // The repeat is acknowledged again, as the peer would otherwise keep resending it, but it is
    // delivered once.
    session_.Input(Push(0, BytesOf("a")));  // our acknowledgement was lost
    session_.Input(Push(128, BytesOf("z")));  // receiveNext 1 + window 128 > 128: inside
    session_.Input(Push(129, BytesOf("y")));  // beyond the window
    session_.Flush();

    std::vector<uint32_t> acknowledged;
    for (const auto& segment : log_.Take()) {
        acknowledged.push_back(segment.header.sequence);
    }
    // 128 is acknowledged although it cannot be delivered before the gap from 1 to 127 is filled.
    // 129 gets no answer, so the peer has to send it again.
    EXPECT_EQ(acknowledged, (std::vector<uint32_t>{0, 0, 128}));
    EXPECT_EQ(ReceiveText(), "a");
    EXPECT_EQ(ReceiveText(), "<none>");
}

TEST_F(KcpSessionTest, PacketsCarryAcksThenWindowTellThenDataWithinTheMtu)
{
    // Sixty acknowledgements of 24 bytes take 1440 bytes, more than one packet holds: 50 fill the
    // first to exactly 1200. The other 10 and the window tell make 264 bytes, and a 1024-byte push
    // would bring that to 1288, so data starts a new packet. Two pushes do not fit together
    // either.
    UdpLike().Update(0);
    Bytes pushes;
    for (uint32_t sn = 0; sn < 60; ++sn) {
        pushes = Concat({pushes, Push(sn, BytesOf("p"))});
    }
    ASSERT_EQ(session_.Input(pushes), 0);
    ASSERT_EQ(session_.Input(EncodeSegment(Header(Command::WindowAsk))), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(session_.Send(Bytes(1000, 'd')), 0);
    }
    session_.Flush();

    std::vector<std::vector<Command>> packets;
    for (const Bytes& packet : log_.packets) {
        EXPECT_LE(packet.size(), 1200u);
        packets.push_back(CommandsOf(SegmentsOf(packet)));
    }
    std::vector<Command> secondPacket(10, Command::Ack);
    secondPacket.push_back(Command::WindowTell);
    EXPECT_EQ(packets, (std::vector<std::vector<Command>>{std::vector<Command>(50, Command::Ack),
                                                           secondPacket,
                                                           {Command::Push},
                                                           {Command::Push},
                                                           {Command::Push}}));
}

// Segments that fill a packet alone leave from their own storage; every
// transmission must still be exactly what packing would produce, with the
// header fields of that transmission and the data untouched.
TEST_F(KcpSessionTest, FullSizeSegmentsGoOutAloneWithTheHeaderOfEachTransmission)
{
    UdpLike().Update(0);
    ASSERT_EQ(session_.Input(Push(0, BytesOf("p"))), 0);  // an ACK waits, our una becomes 1
    const size_t mss = session_.Mss();
    Bytes message(2 * mss + 5);
    for (size_t i = 0; i < message.size(); ++i) {
        message[i] = static_cast<uint8_t>(i % 251);
    }
    ASSERT_EQ(session_.Send(message), 0);

    const auto expectedPushes = [&](uint32_t timestamp) {
        std::vector<Bytes> pushes;
        for (uint32_t sn = 0; sn < 3; ++sn) {
            SegmentHeader header = Header(Command::Push, sn, Conversation);
            header.fragment = static_cast<uint8_t>(2 - sn);
            header.window = 127;
            header.timestamp = timestamp;
            header.unacknowledged = 1;
            const auto from = message.begin() + static_cast<std::ptrdiff_t>(sn * mss);
            const Bytes data(from, sn < 2 ? from + static_cast<std::ptrdiff_t>(mss) : message.end());
            header.length = static_cast<uint32_t>(data.size());
            pushes.push_back(EncodeSegment(header, data));
        }
        return pushes;
    };

    session_.Flush();
    SegmentHeader ack = Header(Command::Ack, 0, Conversation);
    ack.window = 127;
    ack.unacknowledged = 1;
    std::vector<Bytes> expected{EncodeSegment(ack)};
    for (Bytes& push : expectedPushes(0)) {
        expected.push_back(std::move(push));
    }
    EXPECT_EQ(std::exchange(log_.packets, {}), expected);

    // Nothing acknowledged: the time-out resends all three, stamped anew.
    session_.Update(200);
    EXPECT_EQ(log_.packets, expectedPushes(200));
}

TEST_F(KcpSessionTest, DropsEmptyMessagesFromThePeerInsteadOfStalling)
{
    session_.Update(0);
    session_.Input(Push(0, {}));
    session_.Input(Push(1, BytesOf("x")));
    // Sequences 2 and 3 form one message of two empty fragments, which is dropped like the single
    // empty one. Recv reports a size, so an empty message left at the head of the queue could hold
    // up "y".
    session_.Input(Push(2, {}, 1));
    session_.Input(Push(3, {}, 0));
    session_.Input(Push(4, BytesOf("y")));
    EXPECT_EQ(ReceiveText(), "x");
    EXPECT_EQ(ReceiveText(), "y");
    EXPECT_EQ(ReceiveText(), "<none>");
}

TEST_F(KcpSessionTest, FragmentRunsThatNeverCountDownEndAfterTheAnnouncedCount)
{
    struct Fragment {
        uint8_t number;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Fragment> fragments;
        std::vector<std::string> messages;
    };
    // The first fragment's number fixes the most parts a message may have: 1 means two, so "a" and
    // "b" are joined although the second repeats the 1. A fragment numbered 0 ends the message
    // earlier, as after "b" in the last case, where six parts were announced.
    const Case cases[] = {
        {"well formed", {{2, "a"}, {1, "b"}, {0, "c"}}, {"abc"}},
        {"repeats its count", {{1, "a"}, {1, "b"}, {0, "c"}}, {"ab", "c"}},
        {"ends early", {{5, "a"}, {0, "b"}, {0, "c"}}, {"ab", "c"}},
    };
    for (const Case& c : cases) {
        PacketLog log;
        Session session(Conversation, log.Sink());
        session.Update(0);
        for (uint32_t sn = 0; sn < c.fragments.size(); ++sn) {
            ASSERT_EQ(session.Input(Push(sn, BytesOf(c.fragments[sn].text), c.fragments[sn].number)), 0);
        }
        std::vector<std::string> messages;
        Bytes buffer(16);
        for (int32_t size; (size = session.Recv(buffer)) > 0;) {
            messages.emplace_back(buffer.begin(), buffer.begin() + size);
        }
        EXPECT_EQ(messages, c.messages) << c.name;
    }
}

// ---------------------------------------------------------------- retransmission

TEST_F(KcpSessionTest, FastResendAfterTwoSkippingAcknowledgements)
{
    struct Case {
        const char* name;
        uint32_t fastResend;
        std::vector<Bytes> ackDatagrams;  // one per frame
        std::vector<uint32_t> resent;
    };
    // Sequences 0 to 3 are in flight. Ack(1) and Ack(2) each pass over 0, and the second skip
    // reaches the threshold of 2. Skips are counted per datagram, so both acknowledgements in one
    // datagram make one skip. Sequences 4 and 5 were never sent, so acknowledging them says
    // nothing about 0.
    const Case cases[] = {
        {"two separate skips", 2, {Ack(1), Ack(2)}, {0}},
        {"one skip", 2, {Ack(1)}, {}},
        {"two acks in one datagram count once", 2, {Concat({Ack(1), Ack(2)})}, {}},
        {"fast resend off", 0, {Ack(1), Ack(2), Ack(3)}, {}},
        {"acks of segments never sent", 2, {Ack(4), Ack(5)}, {}},
    };
    for (const Case& c : cases) {
        PacketLog log;
        Session session(Conversation, log.Sink());
        ConfigureLikeUdpSession(session);
        // Repeats the UDP settings with this case's threshold; 0 turns fast resend off.
        session.SetNoDelay(true, 10, c.fastResend, true);
        session.Update(0);
        for (int i = 0; i < 4; ++i) {
            session.Send(BytesOf("m"));
        }
        session.Flush();
        ASSERT_EQ(log.Take().size(), 4u);

        // Until the time-out (200 ms, no round trip measured yet) nothing but
        // a fast resend may go out.
        std::vector<uint32_t> resent;
        uint32_t now = 0;
        // Feeds at most one datagram before each 10 ms update and stops at 190, just short of the
        // first time-out.
        for (size_t frame = 0; now < 190; ++frame) {
            if (frame < c.ackDatagrams.size()) {
                ASSERT_EQ(session.Input(c.ackDatagrams[frame]), 0);
            }
            session.Update(now += 10);
            for (const auto& segment : log.Take()) {
                if (segment.header.command == Command::Push) {
                    resent.push_back(segment.header.sequence);
                }
            }
        }
        EXPECT_EQ(resent, c.resent) << c.name;
    }
}

TEST_F(KcpSessionTest, WaitingSegmentsLeavesOutThoseAcknowledgedAboveAGap)
{
    Session& session = UdpLike();
    session.SetWindowSize(2, 128);
    session.Update(0);
    for (int i = 0; i < 4; ++i) {
        session.Send(BytesOf("m"));
    }
    session.Flush();  // segments 0 and 1 in flight, 2 and 3 queued
    EXPECT_EQ(session.WaitingSegments(), 4u);

    struct Step {
        Bytes datagram;
        size_t waiting;
    };
    const Step steps[] = {
        {Ack(1), 3},  // above the gap at 0
        {Ack(1), 3},  // the same again changes nothing
        {Ack(0), 2},  // closes the gap: 0 and 1 leave, the flush sends 2 and 3
        {Ack(3), 1},  // above the gap at 2
        {Ack(2), 0},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(session.Input(step.datagram), 0);
        EXPECT_EQ(session.WaitingSegments(), step.waiting);
        session.Flush();
    }
}

TEST_F(KcpSessionTest, RetransmissionTimeoutGrowsByHalfWithNoDelayAndDoublesWithout)
{
    struct Case {
        bool noDelay;
        std::vector<uint32_t> sendTimes;
    };
    // Resends happen at the first 10 ms tick on or after their due time. With no-delay, 950 + 675
    // = 1625 goes out at 1630, and 1630 + 1012 = 2642 at 2650. Without it, 200 + 25 = 225 goes out
    // at 230, and the next follows 400 later at 630.
    const Case cases[] = {
        // RTO 200, then 300, 450, 675, 1012: each time-out adds half.
        {true, {0, 200, 500, 950, 1630, 2650}},
        // 200 plus an eighth as slack, then 400, 800, 1600.
        {false, {0, 230, 630, 1430, 3030}},
    };
    for (const Case& c : cases) {
        PacketLog log;
        Session session(Conversation, log.Sink());
        session.SetNoDelay(c.noDelay, 10, 0, true);
        session.Update(0);
        session.Send(BytesOf("x"));
        session.Flush();
        std::vector<uint32_t> times;
        // Tick 0 only collects the packet already flushed above; later ticks advance the clock
        // first.
        for (uint32_t t = 0; t <= 3100; t += 10) {
            if (t > 0) {
                session.Update(t);
            }
            if (!log.Take().empty()) {
                times.push_back(t);
            }
        }
        EXPECT_EQ(times, c.sendTimes) << "noDelay " << c.noDelay;
    }
}

TEST_F(KcpSessionTest, EstimatesTheTimeoutFromMeasuredRoundTrips)
{
    struct Case {
        const char* name;
        bool noDelay;
        std::optional<uint32_t> minRto;
        std::vector<int32_t> rtts;
        uint32_t rto;
    };
    // The first sample sets the average to 100 and the deviation to 50, giving 100 + 4 * 50 = 300.
    // The second, 140, moves the average to (7 * 100 + 140) / 8 = 105 and the deviation to (3 * 50
    // + 40) / 4 = 47 in integer division, giving 293. A sample of 50000 would come to 150000 and
    // is cut to 60000.
    const Case cases[] = {
        {"first sample: rtt + 4 * rtt/2", true, {}, {100}, 300},
        {"second sample smoothed", true, {}, {100, 140}, 105 + 4 * 47},
        {"clamped to the no-delay minimum", true, {}, {5}, 30},
        {"clamped to the normal minimum", false, {}, {20}, 100},
        {"explicit minimum", true, 50, {5}, 50},
        {"clamped to 60 s", true, {}, {50000}, 60000},
        {"echo from the future ignored", true, {}, {-5}, 200},
    };
    for (const Case& c : cases) {
        PacketLog log;
        Session session(Conversation, log.Sink());
        session.SetNoDelay(c.noDelay, 10, 0, true);
        if (c.minRto) {
            // Set after SetNoDelay, whose mode also decides the minimum (30 or 100 in the cases
            // above), so that the explicit value is the one in force.
            session.SetMinRto(*c.minRto);
        }
        session.Update(100000);
        for (int32_t rtt : c.rtts) {
            // The round trip is the clock minus the echoed timestamp, and it counts even though
            // sequence 99 was never sent. For -5 the echo is 100005, ahead of the clock, so the
            // initial 200 stays.
            ASSERT_EQ(session.Input(Ack(99, static_cast<uint32_t>(100000 - rtt))), 0);
        }
        EXPECT_EQ(session.Rto(), c.rto) << c.name;
    }
}

TEST_F(KcpSessionTest, CongestionWindowGrowsPerRoundTripAndRestartsAfterATimeout)
{
    // The last argument, false, switches the congestion window on; the UDP settings turn it off.
    UdpLike().SetNoDelay(true, 10, 2, false);
    for (int i = 0; i < 40; ++i) {
        session_.Send(BytesOf("c"));
    }
    uint32_t now = 0;
    // One flush, then everything in flight acknowledged through `una`.
    auto round = [&](bool acknowledge) {
        session_.Update(now);
        now += 10;
        std::vector<uint32_t> sequences;
        for (const auto& segment : log_.Take()) {
            sequences.push_back(segment.header.sequence);
        }
        if (acknowledge && !sequences.empty()) {
            // A window tell carries the unacknowledged field without echoing a timestamp, so no
            // round trip is measured and the time-out keeps its initial value.
            SegmentHeader header = Header(Command::WindowTell);
            header.unacknowledged = sequences.back() + 1;
            EXPECT_EQ(session_.Input(EncodeSegment(header)), 0);
        }
        return sequences;
    };

    std::vector<size_t> perRound;
    for (int i = 0; i < 5; ++i) {
        // The fifth round is left unacknowledged. By then 1 + 2 + 3 + 4 + 5 = 15 segments have
        // gone out, and 10 to 14 are still in flight.
        perRound.push_back(round(i < 4).size());
    }
    EXPECT_EQ(perRound, (std::vector<size_t>{1, 2, 3, 4, 5}));

    // The last five time out after 200 ms and go out again; the window
    // restarts at 1 with threshold 2 and grows over the five acknowledged.
    std::vector<uint32_t> resent;
    // Steps the clock by 10 ms a round until the time-out makes something go out; the rounds
    // before it are empty because the window is full.
    while (resent.empty()) {
        resent = round(true);
    }
    EXPECT_EQ(resent, (std::vector<uint32_t>{10, 11, 12, 13, 14}));
    EXPECT_EQ(round(false), (std::vector<uint32_t>{15, 16, 17}));
}

// ---------------------------------------------------------------- windows

TEST_F(KcpSessionTest, ProbesAClosedPeerWindowAtGrowingIntervals)
{
    UdpLike().Update(0);
    ASSERT_EQ(session_.Input(WindowTell(0)), 0);
    EXPECT_EQ(session_.RemoteWindow(), 0u);
    session_.Send(BytesOf("x"));

    // First probe 7 s after the window closed (seen at the 10 ms flush), then
    // 10.5 s and 15.75 s later; no data meanwhile.
    session_.Update(10);
    std::vector<uint32_t> probes;
    for (uint32_t t = 20; t <= 40000; t += 10) {
        // Each interval is one and a half times the last: 7010, then 10500 later 17510, then 15750
        // later 33260. The next would be 23625 after that, at 56885, past the end of this loop.
        session_.Update(t);
        for (const auto& segment : log_.Take()) {
            ASSERT_NE(segment.header.command, Command::Push) << t;
            if (segment.header.command == Command::WindowAsk) {
                probes.push_back(t);
            }
        }
    }
    EXPECT_EQ(probes, (std::vector<uint32_t>{7010, 17510, 33260}));

    // Once the window reopens, the held message leaves at the next flush, with no further probe
    // beside it.
    ASSERT_EQ(session_.Input(WindowTell(128)), 0);
    session_.Update(40010);
    EXPECT_EQ(CommandsOf(log_.Take()), std::vector<Command>{Command::Push});
}

TEST_F(KcpSessionTest, TellsItsWindowOnceAReadOpensAFullQueue)
{
    UdpLike().Update(0);
    for (uint32_t sn = 0; sn < 128; ++sn) {
        ASSERT_EQ(session_.Input(Push(sn, BytesOf("q"))), 0);
    }
    session_.Update(10);
    const auto acks = log_.Take();
    ASSERT_EQ(acks.size(), 128u);
    // 128 unread messages use up the whole receive window, so the peer is told 0 and stops
    // sending.
    EXPECT_EQ(acks.back().header.window, 0u);

    EXPECT_EQ(ReceiveText(), "q");
    session_.Update(20);
    const auto tell = log_.Take();
    // The session announces the reopened window unasked; otherwise the peer would learn of it only
    // by probing, which can take seconds.
    ASSERT_EQ(tell.size(), 1u);
    EXPECT_EQ(tell[0].header.command, Command::WindowTell);
    EXPECT_EQ(tell[0].header.window, 1u);

    EXPECT_EQ(ReceiveText(), "q");  // the queue was not full any more
    session_.Update(30);
    EXPECT_TRUE(log_.packets.empty());
}

// ---------------------------------------------------------------- clock and settings

TEST_F(KcpSessionTest, CheckAnswersWhenUpdateNextHasWork)
{
    struct Case {
        const char* name;
        uint32_t interval;
        bool sendFirst;
        uint32_t now;
        uint32_t next;
    };
    // Check returns a point in time, not a delay. An interval of 5000 moves the next flush out of
    // the way, so the resend due at 200 + 25 = 225 is the earlier event. When the work is already
    // overdue, as at 300, the answer is the current time.
    const Case cases[] = {
        {"idle: the next flush", 100, false, 50, 100},
        {"flush due", 100, false, 100, 100},
        {"a resend before the next flush", 5000, true, 50, 225},
        {"a resend due", 5000, true, 300, 300},
    };
    for (const Case& c : cases) {
        PacketLog log;
        Session session(Conversation, log.Sink());
        // Before the first Update there is no schedule yet, so Check answers that Update should be
        // called now.
        EXPECT_EQ(session.Check(123), 123u) << "before the first update";
        session.SetNoDelay(false, c.interval, 0, true);
        session.Update(0);
        if (c.sendFirst) {
            session.Send(BytesOf("x"));
            session.Flush();  // in flight: RTO 200 + 25 slack
        }
        EXPECT_EQ(session.Check(c.now), c.next) << c.name;
    }
}

TEST_F(KcpSessionTest, ValidatesAndClampsSettings)
{
    EXPECT_THROW(Session(1, nullptr), std::invalid_argument);
    // The smallest accepted MTU is at least 50 and the largest at most 65535. Values out of range
    // throw here, whereas the interval below is silently brought into 10 to 5000.
    EXPECT_THROW(session_.SetMtu(49), std::out_of_range);
    EXPECT_THROW(session_.SetMtu(65536), std::out_of_range);
    EXPECT_THROW(session_.SetWindowSize(0, 128), std::out_of_range);
    EXPECT_THROW(session_.SetWindowSize(32, 65536), std::out_of_range);
    EXPECT_THROW(session_.SetMinRto(60001), std::out_of_range);

    session_.SetMtu(1200);
    EXPECT_EQ(session_.Mss(), 1176u);
    session_.SetNoDelay(true, 1, 2, true);
    EXPECT_EQ(session_.Interval(), 10u);
    session_.SetNoDelay(true, 6000, 2, true);
    EXPECT_EQ(session_.Interval(), 5000u);

    // The raised receive window shows on the wire: the push below advertises 128 instead of 16.
    session_.SetWindowSize(32, 16);  // raised so that 127 fragments fit
    session_.Update(0);
    session_.Send(BytesOf("w"));
    session_.Flush();
    const auto segments = log_.Take();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].header.window, 128u);
}

TEST_F(KcpSessionTest, AMessageCutBeforeTheMtuShrankGoesOutAlone)
{
    session_.SetNoDelay(false, 100, 0, true);
    session_.SetMtu(1200);
    session_.Send(Bytes(1176, 'a'));
    // The first message was cut into a 1176-byte segment under the old MTU and is not cut again.
    // It leaves as a 1200-byte packet, over the new limit of 600, and the small message must not
    // be added to it.
    session_.SetMtu(600);
    session_.Send(Bytes(10, 'b'));
    session_.Update(0);

    ASSERT_EQ(log_.packets.size(), 2u);
    EXPECT_EQ(log_.packets[0].size(), 1200u);
    EXPECT_EQ(log_.packets[1].size(), HeaderSize + 10);
}

TEST_F(KcpSessionTest, RefusesCallsFromInsideItsOutputCallback)
{
    std::unique_ptr<Session> session;
    bool reenter = true;
    int packets = 0;
    // The callback reaches the session through the pointer declared above, which is filled in
    // before the first packet can be sent.
    session = std::make_unique<Session>(Conversation, [&](std::span<const uint8_t>) {
        ++packets;
        if (reenter) {
            session->Send(BytesOf("again"));
        }
    });
    session->SetNoDelay(false, 100, 0, true);
    session->Update(0);
    session->Send(BytesOf("x"));
    try {
        // The exception thrown by the inner Send travels out through the callback and Flush to the
        // caller.
        session->Flush();
        ADD_FAILURE() << "expected std::logic_error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(),
                     "Kcp::Session::Send called from inside the output callback; call it after the callback returns");
    }

    // Usable afterwards; the interrupted packet counts as lost and is resent.
    reenter = false;
    EXPECT_EQ(session->Send(BytesOf("y")), 0);
    session->Flush();
    // The clock is still 0, so "x" is not due for a resend yet and this flush sends just "y": one
    // packet before the exception, one now. Both segments stay waiting until they are
    // acknowledged.
    EXPECT_EQ(packets, 2);
    EXPECT_EQ(session->WaitingSegments(), 2u);
}

}  // namespace
}  // namespace Engine::Kcp::Testing
