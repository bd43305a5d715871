// The session's threads at work together: the main thread re-parses the RPC
// description and queues messages while the send thread packs (id lookup)
// and a receiving thread decodes (factory lookup). Meant to run under
// ThreadSanitizer as well; the checks catch lost, reordered or misframed
// messages.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "session_test_support.h"

namespace Orvane::Network::Testing {
namespace {

// Both descriptions build Score (3); they send Ping under different ids.
std::string Description(int16_t pingId)
{
    return "function_id:3,flags:0,arg_count:1,module:game,function_name:Score\n"
           "arg_type:0,class_index:-1,array:0,arg_name:self\n"
           "function_id:" +
           std::to_string(pingId) +
           ",flags:0,arg_count:1,module:game,function_name:Ping\n"
           "arg_type:0,class_index:-1,array:0,arg_name:self\n";
}

std::vector<SentFrame> AllFrames(const std::vector<Bytes>& sends)
{
    std::vector<SentFrame> frames;
    for (const Bytes& write : sends) {
        for (SentFrame& frame : ParseFrames(write)) frames.push_back(std::move(frame));
    }
    return frames;
}

TEST_F(SessionTest, DescriptionReparseDuringTrafficLosesNothing)
{
    constexpr int32_t kReceived = 3000;
    constexpr int32_t kSent = 3000;
    auto session = ConnectedSession();
    session->UpdateRpc(Description(60));
    std::vector<int32_t> scores;
    session->Listen<Protocols::Score>(3, [&](const Protocols::Score& m) { scores.push_back(m.value); });

    std::atomic<bool> receiverDone{false};
    std::thread receiver([&] {
        for (int32_t i = 0; i < kReceived; ++i) session->transport().Deliver(RecordWriter().Id(3).Int(i).Frame());
        receiverDone = true;
    });

    int32_t queued = 0;
    for (int round = 0; !receiverDone.load() || queued < kSent; ++round) {
        session->UpdateRpc(Description(round % 2 == 0 ? 61 : 60));
        for (int i = 0; i < 10 && queued < kSent; ++i) session->Add2SendQueue(std::make_shared<Protocols::Ping>(queued++));
        mainContext.Drain();
    }
    receiver.join();
    mainContext.Drain();

    std::vector<int32_t> expected(kReceived);
    for (int32_t i = 0; i < kReceived; ++i) expected[static_cast<size_t>(i)] = i;
    EXPECT_EQ(scores, expected) << "every received message, in order";

    // Wait for a send beyond the ones the frames were read from: the last
    // one may arrive between reading them and waiting.
    std::vector<Bytes> sends = session->transport().Sends();
    std::vector<SentFrame> frames = AllFrames(sends);
    while (frames.size() < static_cast<size_t>(kSent)) {
        ASSERT_TRUE(session->transport().WaitForSends(sends.size() + 1));
        sends = session->transport().Sends();
        frames = AllFrames(sends);
    }
    ASSERT_EQ(frames.size(), static_cast<size_t>(kSent));
    for (int32_t i = 0; i < kSent; ++i) {
        const SentFrame& frame = frames[static_cast<size_t>(i)];
        ASSERT_EQ(IntFields(frame.fields), std::vector<int32_t>{i}) << "frame " << i;
        ASSERT_TRUE(frame.ptoId == 60 || frame.ptoId == 61) << "frame " << i << " id " << frame.ptoId;
    }
}

// Destroying a session while its receiving thread delivers and its send
// thread writes: destruction waits for the delivery in progress, the send
// thread ends, and nothing runs in the dead session.
TEST_F(SessionTest, DestructionDuringTrafficIsClean)
{
    auto session = ConnectedSession();
    std::shared_ptr<SocketBase> socket = session->client();
    auto& transport = static_cast<FakeTransport&>(*socket);
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        for (int32_t i = 0; !stop.load(); ++i) transport.Deliver(RecordWriter().Id(3).Int(i).Frame());
    });
    for (int32_t i = 0; i < 200; ++i) session->Add2SendQueue(std::make_shared<Protocols::Ping>(i));

    session.reset();
    stop = true;
    receiver.join();
    mainContext.Drain();
    EXPECT_TRUE(socket->isDisposed());
    EXPECT_EQ(log.Count(Engine::LogLevel::Info, " 结束执行"), 1);
}

}  // namespace
}  // namespace Orvane::Network::Testing
