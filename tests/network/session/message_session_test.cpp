/*
 * Drives a session over a fake socket that records its writes and lets the test play the peer.
 * Outgoing messages go through Add2SendQueue and come back from Sends, where ParseFrames splits
 * each write into frames; incoming frames are built with RecordWriter and pushed in through
 * Deliver. Outside Web sessions a separate thread does the writing, so tests wait with
 * WaitForSends or a LogWaiter before they look, and listeners run when mainContext is drained. Web
 * sessions do both on the calling thread and need neither step. The fixture's log is the second
 * channel of evidence, so many checks count exact log lines.
 */
#include "network/session/message_session.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "network/codec/reader.h"
#include "platform/core/exceptions.h"
#include "session_test_support.h"

namespace Orvane::Network::Testing {
namespace {

using Engine::LogLevel;
using EState = SocketBase::EState;

// Kernel id of the calling thread as decimal text, to be compared with the id cut out of a log
// line. gettid is specific to Linux.
std::string ThreadId() { return std::to_string(::gettid()); }

// --- creation and Init ---------------------------------------------------

TEST_F(SessionTest, CreateRunsInitPtoIdTypeAndSizesTheListenerTable)
{
    // The second argument comes back as FactoryCount, and the listener table takes the same
    // length, so with 12 its slots run from 0 to 11.
    auto session = Session::Create<TestSession>(7, 12);
    EXPECT_EQ(session->id(), 7);
    EXPECT_EQ(session->FactoryCount(), 12u);
    EXPECT_EQ(session->s2cListener->size(), 12u);
    // Create fills the tables but makes no socket; that is left to Init.
    EXPECT_EQ(session->client(), nullptr);
    EXPECT_TRUE(session->websocketSendImmediately);
    EXPECT_TRUE(session->isEnabledDump.load());
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(SessionTest, EmptyFactoryTableWarnsAndGivesAnEmptyListenerTable)
{
    // An empty factory table is a warning and not an error: the session is still created and
    // usable as an object.
    auto session = Session::Create<TestSession>(7, 0);
    EXPECT_EQ(session->s2cListener->size(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Warning, "InitPtoIdType set no message factories"), 1);
}

TEST_F(SessionTest, CreationWithoutDispatchContextFails)
{
    // Creation depends on a current dispatch context, so one has to be set before Create is
    // called; otherwise it throws instead of returning a session.
    Engine::DispatchContext::SetCurrent(nullptr);
    EXPECT_THROW(Session::Create<TestSession>(7), Engine::InvalidOperationException);
}

TEST_F(SessionTest, InitMakesOneSocketPerTransportWithItsReadSize)
{
    struct Case {
        OrvaneProtocolType type;
        int32_t readSize;
        bool hasSendQueue;
    };
    for (const Case& c : {Case{OrvaneProtocolType::Tcp, 1024, true}, Case{OrvaneProtocolType::Udp, 65536, true},
                          Case{OrvaneProtocolType::Web, SocketBase::DefaultMaxReceiveOneStep, false}}) {
        SCOPED_TRACE(Engine::EnumName(c.type));
        // The rounds share one log, so it is cleared to keep each count to the lines of its own
        // round.
        log.Clear();
        auto session = Session::Create<TestSession>(7);
        session->Init(c.type);
        ASSERT_NE(session->client(), nullptr);
        EXPECT_EQ(session->client()->id(), 7);
        EXPECT_EQ(session->orvaneProtocolType(), c.type);
        EXPECT_EQ(session->transport().MaxReceiveOneStep(), c.readSize);
        EXPECT_NE(session->writer(), nullptr);
        EXPECT_NE(session->reader(), nullptr);
        EXPECT_NE(session->packer(), nullptr);
        EXPECT_NE(session->unpacker(), nullptr);
        // A dumper is in place after Init although the test installed none. One set before Init is
        // kept, as DumpCanBeSwitchedOffOrReplaced relies on.
        EXPECT_TRUE(static_cast<bool>(session->dumper));
        // identityNumber is looked up at run time because it is separate from the socket id, which
        // is 7 in each round.
        EXPECT_EQ(log.Count(LogLevel::Info, "Session " + std::to_string(session->identityNumber()) +
                                                " initialize. socketId:7 protocolType:" + Engine::EnumName(c.type)),
                  1);
    }
}

TEST_F(SessionTest, SecondInitWarnsAndKeepsTheFirstSocket)
{
    auto session = Session::Create<TestSession>(7);
    session->Init(OrvaneProtocolType::Udp);
    const std::shared_ptr<SocketBase> first = session->client();

    // A different protocol is requested on purpose: comparing both the socket pointer and the type
    // shows that neither was replaced.
    session->Init(OrvaneProtocolType::Tcp);
    EXPECT_EQ(session->client(), first);
    EXPECT_EQ(session->orvaneProtocolType(), OrvaneProtocolType::Udp);
    // The warning names the protocol in use, Udp, and not the Tcp that was just asked for.
    EXPECT_EQ(log.Count(LogLevel::Warning, "Session " + std::to_string(session->identityNumber()) +
                                               " already initialized. socketId:7 protocolType:Udp"),
              1);
}

TEST_F(SessionTest, UnknownProtocolTypeFailsWithoutASocket)
{
    auto session = Session::Create<TestSession>(7);
    // A try block instead of EXPECT_THROW, because the exception's text is checked too. FAIL
    // returns from the test, so the checks after the block run only when Init has thrown.
    try {
        session->Init(static_cast<OrvaneProtocolType>(5));
        FAIL() << "Init accepted protocol type 5";
    } catch (const Engine::ArgumentException& error) {
        EXPECT_STREQ(error.what(), "Invalid protocol type.");
    }
    EXPECT_EQ(session->client(), nullptr);
    // After the failed Init there is still no socket, and Connect reports that by throwing.
    EXPECT_THROW(session->Connect("127.0.0.1:9000"), Engine::InvalidOperationException);
}

// The first Connect puts the unpacker last in the receive pipeline; a second
// one keeps the stage and logs the pipeline's duplicate warning.
TEST_F(SessionTest, ConnectCompletesTheReceivePipelineOnce)
{
    auto session = Session::Create<TestSession>(7);
    session->Init();
    session->Connect("127.0.0.1:9000");
    EXPECT_EQ(session->transport().connectAddress, "127.0.0.1:9000");
    EXPECT_EQ(session->transport().state(), EState::Connecting);

    // The first Connect left the fake socket in Connecting and nothing completed it, so the state
    // is set back by hand before connecting again.
    session->transport().state(EState::Disconnected);
    session->Connect("127.0.0.1:9001");
    // Two Connect calls give one warning: the first adds the unpacker silently, the second finds
    // it already there.
    EXPECT_EQ(log.Count(LogLevel::Warning, "pipeline 重复添加了 Unpacker 实例"), 1);
}

// --- send path -------------------------------------------------------------

TEST_F(SessionTest, MessagesQueuedBeforeTheConnectionLeaveInOneWrite)
{
    auto session = Session::Create<TestSession>(7);
    session->Init();
    session->Connect("127.0.0.1:9000");
    session->Add2SendQueue(std::make_shared<Protocols::Login>("abc", 3));
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(41));
    EXPECT_TRUE(session->transport().Sends().empty()) << "nothing leaves before onConnected";

    // The order matters: work posted to the main thread runs in Drain, so the connection is
    // completed first and the context drained afterwards. After that the queued messages may
    // leave.
    session->transport().CompleteConnect();
    mainContext.Drain();
    ASSERT_TRUE(session->transport().WaitForSends(1));

    const std::vector<Bytes> sends = session->transport().Sends();
    ASSERT_EQ(sends.size(), 1u);
    const std::vector<SentFrame> frames = ParseFrames(sends[0]);
    ASSERT_EQ(frames.size(), 2u);
    // Login has id 5 and Ping id 6, so the two frames also show that the queue order is kept
    // inside a single write.
    EXPECT_EQ(frames[0].ptoId, 5);
    EXPECT_EQ(frames[1].ptoId, 6);
    EXPECT_EQ(IntFields(frames[1].fields), std::vector<int32_t>{41});
    // The second sequence value is derived from the first instead of being a constant, so the test
    // does not depend on where the sequence starts.
    EXPECT_EQ(frames[1].sequence, SecondSequence(frames[0].sequence)) << "one sequence byte per frame";
}

// While the send thread is inside a write, new messages wait; the next pass
// takes all of them into one write.
TEST_F(SessionTest, MessagesQueuedDuringAWriteLeaveTogetherInTheNext)
{
    auto session = ConnectedSession();
    FakeTransport& transport = session->transport();
    // The send thread is held inside its write. A held write is already recorded, so
    // WaitForSends(1) returning proves that message 1 was taken alone; without that wait the first
    // pass could pick up later messages too, and the sizes 1 and 3 below would not be certain.
    transport.HoldSends();
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(1));
    ASSERT_TRUE(transport.WaitForSends(1));

    for (int32_t serial = 2; serial <= 4; ++serial) session->Add2SendQueue(std::make_shared<Protocols::Ping>(serial));
    transport.ReleaseSends();
    ASSERT_TRUE(transport.WaitForSends(2));

    const std::vector<Bytes> sends = transport.Sends();
    ASSERT_EQ(sends.size(), 2u);
    ASSERT_EQ(ParseFrames(sends[0]).size(), 1u);
    const std::vector<SentFrame> second = ParseFrames(sends[1]);
    ASSERT_EQ(second.size(), 3u);
    for (size_t i = 0; i < second.size(); ++i) {
        // The second write starts at serial 2, so index 0 must hold 2, index 1 holds 3 and index 2
        // holds 4.
        EXPECT_EQ(IntFields(second[i].fields), std::vector<int32_t>{static_cast<int32_t>(i + 2)});
    }
}

TEST_F(SessionTest, DescriptionIdOfTheClassNameReplacesTheOwnId)
{
    auto session = ConnectedSession();
    // The description gives Login the id 77 in place of its own 5; the match is made by class
    // name.
    session->UpdateRpc("function_id:77,flags:0,arg_count:1,module:login,function_name:Login\n"
                       "arg_type:0,class_index:-1,array:0,arg_name:self\n");
    const auto login = std::make_shared<Protocols::Login>("abc", 3);
    session->Add2SendQueue(login);
    // Waiting after each message keeps one frame in each write, which the sends[0] to sends[2]
    // checks need. It also makes sure the send thread has looked up the id before the description
    // changes again.
    ASSERT_TRUE(session->transport().WaitForSends(1));
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(1));
    ASSERT_TRUE(session->transport().WaitForSends(2));

    // A text without functions empties the description: own ids again.
    session->UpdateRpc("nothing here\n");
    // The same Login object is sent a second time, so getting 5 now shows that the earlier 77 was
    // not stored in the message.
    session->Add2SendQueue(login);
    ASSERT_TRUE(session->transport().WaitForSends(3));

    const std::vector<Bytes> sends = session->transport().Sends();
    EXPECT_EQ(ParseFrames(sends[0]).at(0).ptoId, 77);
    EXPECT_EQ(ParseFrames(sends[1]).at(0).ptoId, 6) << "a class the description does not list keeps its id";
    EXPECT_EQ(ParseFrames(sends[2]).at(0).ptoId, 5);
    EXPECT_EQ(login->ptoId(), 5) << "the message's own id is not changed";
}

TEST_F(SessionTest, SendErrorEndsTheSendThreadAndLaterMessagesStayUnsent)
{
    // Created before the session, so that it is already in place when the send thread writes its
    // first log line.
    LogWaiter waiter;
    auto session = ConnectedSession();
    session->transport().FailSends();
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(1));
    ASSERT_TRUE(waiter.WaitFor("TrySend 线程 "));
    ASSERT_TRUE(waiter.WaitFor(" 结束执行"));
    EXPECT_EQ(log.Count(LogLevel::Error, "std::runtime_error: write failed"), 1);

    session->Add2SendQueue(std::make_shared<Protocols::Ping>(2));
    EXPECT_FALSE(session->client()->isDisposed()) << "the socket stays open";
    // The one recorded write is the failed attempt for message 1. Message 2 is accepted without an
    // error, but no thread is left to send it.
    EXPECT_EQ(session->transport().Sends().size(), 1u);
}

TEST_F(SessionTest, PackErrorEndsTheSendThreadWithoutAWrite)
{
    LogWaiter waiter;
    auto session = ConnectedSession();
    // Add2SendQueue returns normally here, because packing happens later on the send thread; the
    // error therefore shows up in the log and not at the caller. Web sessions differ, see
    // WebPackErrorReachesTheCallerAndLeavesNoPartialFrame.
    session->Add2SendQueue(std::make_shared<Protocols::BrokenRequest>());
    ASSERT_TRUE(waiter.WaitFor(" 结束执行"));
    EXPECT_EQ(log.Count(LogLevel::Error, "cannot pack BrokenRequest"), 1);
    EXPECT_TRUE(session->transport().Sends().empty());
}

TEST_F(SessionTest, SendThreadLogsItsStartAndEndWithItsThreadId)
{
    LogWaiter waiter;
    auto session = ConnectedSession();
    // Without this wait Disconnect could come before the thread has logged its start, and there
    // would be no first line to take the id from.
    ASSERT_TRUE(waiter.WaitFor(" 开始执行"));
    session->Disconnect();
    ASSERT_TRUE(waiter.WaitFor(" 结束执行"));

    const std::vector<std::string> lines = log.Messages(LogLevel::Info);
    std::string started;
    std::string ended;
    for (const std::string& line : lines) {
        // rfind with position 0 can match only at the start of the line, so it works as a prefix
        // test that does not scan the rest.
        if (line.rfind("TrySend 线程 ", 0) == 0 && line.ends_with(" 开始执行")) started = line;
        if (line.rfind("TrySend 线程 ", 0) == 0 && line.ends_with(" 结束执行")) ended = line;
    }
    ASSERT_FALSE(started.empty());
    // Cuts the id out from between the fixed prefix and suffix. Lengths are in bytes: in UTF-8 the
    // prefix takes 15 and the suffix 13, so a 30-byte line leaves 30 - 15 - 13 = 2 characters, for
    // example "41".
    const std::string threadId = started.substr(std::string("TrySend 线程 ").size(),
                                                started.size() - std::string("TrySend 线程 ").size() -
                                                    std::string(" 开始执行").size());
    EXPECT_NE(threadId, ThreadId()) << "the loop runs on its own thread";
    // The same id in both lines shows that one thread ran the loop from start to end.
    EXPECT_EQ(ended, "TrySend 线程 " + threadId + " 结束执行");
}

// --- receive path ----------------------------------------------------------

// Frames delivered on a receiving thread are decoded there; the listeners
// run on the main thread, in arrival order, when it drains.
TEST_F(SessionTest, ListenersRunOnTheMainThreadInArrivalOrder)
{
    auto session = ConnectedSession();
    // No lock is needed on calls and allOnMain: the receiver is joined before they are read, and
    // the listeners are expected to run on this thread.
    std::vector<std::string> calls;
    const std::thread::id mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    session->Listen<Protocols::Score>(3, [&](const Protocols::Score& m) {
        allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
        calls.push_back("score " + std::to_string(m.value));
    });
    session->Listen<Protocols::Notice>(4, [&](const Protocols::Notice& m) {
        allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
        calls.push_back("notice " + m.text);
    });

    const Bytes first = RecordWriter().Id(3).Int(1).Id(4).Text("a").Frame();
    const Bytes second = RecordWriter().Id(3).Int(2).Frame();
    const Bytes split = RecordWriter().Id(3).Int(3).Frame();
    std::thread receiver([&] {
        session->transport().Deliver(first);
        session->transport().Deliver(second);
        // Cut after five bytes, so neither delivery holds the whole frame and the session has to
        // keep the first piece until the second arrives.
        session->transport().Deliver(Bytes(split.begin(), split.begin() + 5));
        session->transport().Deliver(Bytes(split.begin() + 5, split.end()));
    });
    receiver.join();
    EXPECT_TRUE(calls.empty()) << "listeners wait for the main thread";

    mainContext.Drain();
    EXPECT_EQ(calls, (std::vector<std::string>{"score 1", "notice a", "score 2", "score 3"}));
    EXPECT_TRUE(allOnMain);
}

// Each bad record is logged and drops the rest of its frame; the next frame
// decodes again.
TEST_F(SessionTest, DecoderErrorsAreLoggedAndDropTheRestOfTheFrame)
{
    // dispatched lists the scores heard before the bad record; error is the exact text of the one
    // error line expected.
    struct Case {
        const char* name;
        Bytes frame;
        std::vector<int32_t> dispatched;
        std::string error;
    };
    // The table has slots 0 to 9, so 99 and -2 fail the range check, while 7 is in range but has
    // no factory. The error text carries name: only once a message object exists, as for Faulty
    // and Score. In the case with id 7, score 1 comes before the bad record and is heard, score 2
    // comes after it and is lost.
    const std::vector<Case> cases = {
        {"id beyond the table", RecordWriter().Id(3).Int(1).Id(99).Int(2).Frame(), {1},
         "ptoId:99 error:ptoId:99 超出范围, 最大值:9 \n Engine::ArgumentOutOfRangeException"},
        {"negative id", RecordWriter().Id(-2).Id(3).Int(1).Frame(), {},
         "ptoId:-2 error:ptoId:-2 超出范围, 最大值:9 \n Engine::ArgumentOutOfRangeException"},
        {"id without a factory", RecordWriter().Id(3).Int(1).Id(7).Id(3).Int(2).Frame(), {1},
         "ptoId:7 error:ptoId:7 没有对应的协议类 \n Engine::InvalidOperationException"},
        {"unpack error", RecordWriter().Id(8).Id(3).Int(1).Frame(), {},
         "ptoId:8 name:Faulty error:bad Faulty field \n std::runtime_error"},
        {"truncated record", RecordWriter().Id(3).Frame(), {},
         "ptoId:3 name:Score error:Not enough data to read. \n Engine::InvalidOperationException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        auto session = ConnectedSession();
        std::vector<int32_t> scores;
        session->Listen<Protocols::Score>(3, [&](const Protocols::Score& m) { scores.push_back(m.value); });

        session->transport().Deliver(c.frame);
        session->transport().Deliver(RecordWriter().Id(3).Int(50).Frame());
        mainContext.Drain();

        // 50 comes from the good frame sent after the bad one: the first case expects {1, 50}, the
        // negative id expects {50}.
        std::vector<int32_t> expected = c.dispatched;
        expected.push_back(50);
        EXPECT_EQ(scores, expected);
        // The whole list of errors is compared, so a second error line for the same frame would
        // fail the test as well.
        EXPECT_EQ(log.Messages(LogLevel::Error), std::vector<std::string>{c.error});
    }
}

TEST_F(SessionTest, MessageWithoutListenerIsDecodedDumpedAndDroppedSilently)
{
    auto session = ConnectedSession();
    session->transport().Deliver(RecordWriter().Id(4).Text("hello").Frame());
    mainContext.Drain();
    EXPECT_EQ(log.Count(LogLevel::Info, "[7][S->C]: Notice{"), 1);
    // Id 4 lies inside the ten-slot listener table, and an empty slot there is silent. An id
    // beyond the table does warn, as 100 does in UpdateRpcBuildsTheFactoryTableFromMessageClasses.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// A framing error is the connection's, not one message's: it reaches the
// transport, which ends or resumes the connection.
TEST_F(SessionTest, FramingErrorsPropagateToTheTransport)
{
    auto session = ConnectedSession();
    // The exception leaves Deliver on the delivering thread, unlike a bad record, which is logged
    // inside the session and goes no further.
    EXPECT_THROW(session->transport().Deliver(Bytes{0x00, 0x00, 0x00, 0x80}), FramingException);
}

TEST_F(SessionTest, SharedListenerTableIsSeenByBothSessions)
{
    auto first = ConnectedSession(7);
    auto second = Session::Create<TestSession>(8);
    // Despite its name this shares the table instead of copying its entries: afterwards both
    // sessions hold the same one, so a later Listen on either changes both.
    first->CopyAllClientListenerTo(*second);
    EXPECT_EQ(first->s2cListener, second->s2cListener);

    int32_t seen = 0;
    second->Listen<Protocols::Score>(3, [&](const Protocols::Score& m) { seen = m.value; });
    first->transport().Deliver(RecordWriter().Id(3).Int(9).Frame());
    mainContext.Drain();
    EXPECT_EQ(seen, 9) << "a listener stored through the new session serves the old one";
}

// --- RPC description --------------------------------------------------------

// Score (3) and LateReply (100) are registered message classes; Missing (50)
// names none; rpc_server_Query (120) goes the other way.
constexpr std::string_view kDescription =
    "function_id:3,flags:0,arg_count:1,module:game,function_name:Score\n"
    "arg_type:0,class_index:-1,array:0,arg_name:self\n"
    "function_id:50,flags:0,arg_count:1,module:game,function_name:Missing\n"
    "arg_type:0,class_index:-1,array:0,arg_name:self\n"
    "function_id:100,flags:0,arg_count:1,module:game,function_name:LateReply\n"
    "arg_type:0,class_index:-1,array:0,arg_name:self\n"
    "function_id:120,flags:0,arg_count:1,module:game,function_name:rpc_server_Query\n"
    "arg_type:0,class_index:-1,array:0,arg_name:self\n";

// The table grows to the description's largest id + 1; the listener table
// keeps its length, so a message whose own id lies beyond it is decoded
// but reaches no listener.
TEST_F(SessionTest, UpdateRpcBuildsTheFactoryTableFromMessageClasses)
{
    auto session = ConnectedSession();
    std::vector<int32_t> scores;
    session->Listen<Protocols::Score>(3, [&](const Protocols::Score& m) { scores.push_back(m.value); });

    session->UpdateRpc(kDescription);
    // FactoryCount is the length of the table and not the number of classes in it: the largest id
    // 120 gives 121 slots, though only 3 and 100 have a factory.
    EXPECT_EQ(session->FactoryCount(), 121u);
    EXPECT_EQ(session->s2cListener->size(), 10u);

    session->transport().Deliver(RecordWriter().Id(3).Int(5).Id(100).Int(7).Frame());
    mainContext.Drain();
    EXPECT_EQ(scores, std::vector<int32_t>{5});
    EXPECT_EQ(log.Count(LogLevel::Info, "[7][S->C]: LateReply{"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "获取协议监听业务逻辑失败:"), 1);

    // The old table is gone: Faulty (8) was only there; Missing has no class.
    for (const int16_t id : {int16_t{8}, int16_t{50}, int16_t{120}}) {
        log.Clear();
        session->transport().Deliver(RecordWriter().Id(id).Frame());
        // No Drain comes before this check, because decoding and its error line happen inside
        // Deliver.
        EXPECT_EQ(log.Count(LogLevel::Error, "ptoId:" + std::to_string(id) + " 没有对应的协议类"), 1) << id;
    }
}

TEST_F(SessionTest, UpdateRpcKeepsTheFactoryTableWhenNothingIsRead)
{
    auto session = ConnectedSession();
    // Gives the table 121 slots first, a length that differs from the initial ten, so that a kept
    // table can be told from a reset one.
    session->UpdateRpc(kDescription);

    // The two lookups behave differently for such a text: the ids by class name are emptied, as
    // DescriptionIdOfTheClassNameReplacesTheOwnId shows, while the factory table stays.
    session->UpdateRpc("field_count:0,size:0,class_name=OnlyARecord\n");
    EXPECT_EQ(session->FactoryCount(), 121u) << "a text without functions keeps the table";

    // Message ids are 16-bit signed, so 99999 is beyond their maximum of 32767. The exception
    // comes before the table is replaced.
    EXPECT_THROW(session->UpdateRpc("function_id:99999,flags:0,arg_count:1,module:game,function_name:Score\n"),
                 Engine::OverflowException);
    EXPECT_EQ(session->FactoryCount(), 121u) << "a parse error keeps the table";
}

// A module name limits the search to the classes that module registered;
// the test's classes belong to the built-in libraries ("").
TEST_F(SessionTest, UpdateRpcSearchesOnlyTheGivenModule)
{
    auto session = ConnectedSession();
    // No class is found under this module, yet the description still replaces the factory table,
    // so id 3, which decoded before, now has no factory.
    session->UpdateRpc(kDescription, std::string("Game.Patch"));
    session->transport().Deliver(RecordWriter().Id(3).Int(1).Frame());
    EXPECT_EQ(log.Count(LogLevel::Error, "ptoId:3 没有对应的协议类"), 1);

    session->UpdateRpc(kDescription, std::string());
    int32_t seen = 0;
    session->Listen<Protocols::Score>(3, [&](const Protocols::Score& m) { seen = m.value; });
    session->transport().Deliver(RecordWriter().Id(3).Int(2).Frame());
    mainContext.Drain();
    EXPECT_EQ(seen, 2);
}

// --- dump ------------------------------------------------------------------

TEST_F(SessionTest, SentAndReceivedMessagesAreDumpedInTheIndentedForm)
{
    auto session = ConnectedSession(7);
    session->Add2SendQueue(std::make_shared<Protocols::Login>("abc", 3));
    // The wait ensures that the send thread has already dumped Login when the log is read. Score
    // needs none, since Deliver dumps it on this thread.
    ASSERT_TRUE(session->transport().WaitForSends(1));
    session->transport().Deliver(RecordWriter().Id(3).Int(42).Frame());

    const std::vector<std::string> lines = log.Messages(LogLevel::Info);
    // The whole entry is compared, so the layout is part of the contract: four spaces of
    // indentation, quoted field names, unquoted values, one field per line.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[7][C->S]: Login{\n    \"account\":abc,\n    \"level\":3\n}"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[7][S->C]: Score{\n    \"value\":42\n}"), lines.end());
}

TEST_F(SessionTest, DumpCanBeSwitchedOffOrReplaced)
{
    auto quiet = Session::Create<TestSession>(7);
    // Set before Init, so the flag is already off when the send thread and the delivery handle
    // their first messages.
    quiet->isEnabledDump = false;
    quiet->Init();
    quiet->Connect("127.0.0.1:9000");
    quiet->transport().CompleteConnect();
    mainContext.Drain();
    quiet->Add2SendQueue(std::make_shared<Protocols::Ping>(1));
    ASSERT_TRUE(quiet->transport().WaitForSends(1));
    quiet->transport().Deliver(RecordWriter().Id(3).Int(1).Frame());
    // The prefix without a direction covers both sent and received entries.
    EXPECT_EQ(log.Count(LogLevel::Info, "[7]"), 0);

    // A masking dumper, as a game with secret fields would install.
    auto masked = Session::Create<TestSession>(8);
    std::vector<std::string> dumped;
    std::mutex dumpedMutex;
    // Called on the send thread for Login and on the delivering thread for Score, so the vector
    // needs a lock.
    masked->dumper = [&](Session& session, const RpcProtocolBase& pto) {
        std::lock_guard lock(dumpedMutex);
        dumped.push_back(std::to_string(session.id()) + " " + pto.ClassName());
    };
    masked->Init();
    masked->Connect("127.0.0.1:9000");
    masked->transport().CompleteConnect();
    mainContext.Drain();
    masked->Add2SendQueue(std::make_shared<Protocols::Login>("secret", 1));
    ASSERT_TRUE(masked->transport().WaitForSends(1));
    masked->transport().Deliver(RecordWriter().Id(3).Int(1).Frame());

    std::lock_guard lock(dumpedMutex);
    EXPECT_EQ(dumped, (std::vector<std::string>{"8 Login", "8 Score"}));
    // The custom dumper stands in for the default one instead of running beside it, so the account
    // value passed to Login does not reach the log.
    EXPECT_EQ(log.Count(LogLevel::Info, "secret"), 0);
}

// --- disconnect, dispose and errors ----------------------------------------

TEST_F(SessionTest, DisconnectDisposesTheSocketAndEndsTheSendThread)
{
    LogWaiter waiter;
    auto session = ConnectedSession();
    FakeTransport& transport = session->transport();
    transport.HoldSends();
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(1));
    ASSERT_TRUE(transport.WaitForSends(1));
    // Queued while the send thread is held in the write of message 1, so it is still waiting when
    // the session disconnects.
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(2));

    // ReleaseSends is not called, so disconnecting alone has to get the thread out of its held
    // write and end it.
    session->Disconnect();
    EXPECT_TRUE(transport.isDisposed()) << "a purposeful disconnect disposes the socket";
    ASSERT_TRUE(waiter.WaitFor(" 结束执行"));
    EXPECT_EQ(transport.Sends().size(), 1u) << "the message still queued is not sent";

    session->Disconnect();
    EXPECT_EQ(transport.disconnectCalls.load(), 1) << "a disposed socket is left alone";
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(3));
    // Queueing on a disposed socket drops the message with a warning instead of throwing, so
    // callers get no error to handle.
    EXPECT_EQ(log.Count(LogLevel::Warning, "TestSession Add2SendQueue client 不可用"), 1);
}

// The socket's own final error disposes it on its thread; the disposal hook
// wakes the waiting send thread, which ends.
TEST_F(SessionTest, FinalSocketErrorEndsTheWaitingSendThread)
{
    LogWaiter waiter;
    auto session = ConnectedSession();
    ASSERT_TRUE(waiter.WaitFor(" 开始执行"));
    // Nothing has been queued, so it is the disposal, and no message, that has to wake the loop.
    std::thread transportThread([&] { session->transport().FailFinally(); });
    transportThread.join();
    EXPECT_TRUE(waiter.WaitFor(" 结束执行"));
}

// The session leaves onError to the game: final errors and purposeful
// disconnects both reach it on the main thread.
TEST_F(SessionTest, SocketErrorsReachTheGamesErrorCallback)
{
    for (const bool purposeful : {false, true}) {
        SCOPED_TRACE(purposeful ? "purposeful disconnect" : "final error");
        auto session = ConnectedSession();
        std::vector<NetworkExceptionPtr> errors;
        // The callback is set on the socket and not on the session, so it must be set after Init
        // has made the socket.
        session->client()->onError = [&](const NetworkExceptionPtr& e) { errors.push_back(e); };

        if (purposeful) {
            session->Disconnect();
        } else {
            std::thread transportThread([&] { session->transport().FailFinally(); });
            transportThread.join();
        }
        EXPECT_TRUE(errors.empty()) << "posted, not raised on the failing thread";
        mainContext.Drain();

        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]->isPurposely, purposeful);
        // Both cases arrive as a TcpException around a SocketException. isPurposely tells them
        // apart, and the inner code is 0 for a purposeful disconnect.
        const auto tcp = std::dynamic_pointer_cast<TcpException>(errors[0]);
        ASSERT_NE(tcp, nullptr);
        try {
            // An exception_ptr cannot be inspected directly, so it is rethrown to reach the code.
            // An inner exception of another type would not be caught here and would fail the test.
            std::rethrow_exception(tcp->innerException);
        } catch (const SocketException& inner) {
            EXPECT_EQ(inner.ErrorCode(), purposeful ? 0 : 10054);
        }
    }
}

// Destruction disposes the socket, ends and joins the send thread; work the
// receiving thread posted before does nothing afterwards.
TEST_F(SessionTest, DestructionJoinsTheSendThreadAndDropsPostedWork)
{
    auto session = ConnectedSession();
    // A weak reference, so that the test itself does not keep the socket alive and expired can
    // show that the session let it go.
    std::weak_ptr<SocketBase> socket = session->client();
    bool called = false;
    session->Listen<Protocols::Score>(3, [&](const Protocols::Score&) { called = true; });
    // Not drained yet on purpose: the listener call stays posted on the main context and outlives
    // the session.
    session->transport().Deliver(RecordWriter().Id(3).Int(1).Frame());

    session.reset();
    // No LogWaiter is needed: the line can be counted at once because the destructor has joined
    // the thread that writes it.
    EXPECT_EQ(log.Count(LogLevel::Info, " 结束执行"), 1) << "joined before destruction returned";
    EXPECT_TRUE(socket.expired());
    mainContext.Drain();
    EXPECT_FALSE(called);
}

// --- WebSocket sessions ----------------------------------------------------

TEST_F(SessionTest, WebSessionSendsEachMessageAtOnceWithoutASendThread)
{
    auto session = ConnectedSession(7, OrvaneProtocolType::Web);
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(1));
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(2));

    // Read without WaitForSends, since each write has finished by the time Add2SendQueue returns.
    const std::vector<Bytes> sends = session->transport().Sends();
    ASSERT_EQ(sends.size(), 2u) << "one write per message, on the calling thread";
    EXPECT_EQ(ParseFrames(sends[0]).size(), 1u);
    EXPECT_EQ(ParseFrames(sends[1]).size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Info, "TrySend"), 0);
}

TEST_F(SessionTest, WebSessionWithoutImmediateSendingSendsOncePerUpdate)
{
    auto session = ConnectedSession(7, OrvaneProtocolType::Web);
    session->websocketSendImmediately = false;
    FakeTransport& transport = session->transport();
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(1));
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(2));
    EXPECT_TRUE(transport.Sends().empty());

    // With immediate sending off, the packed frames collect until Update, which sends both in one
    // write.
    session->Update();
    ASSERT_EQ(transport.Sends().size(), 1u);
    EXPECT_EQ(ParseFrames(transport.Sends()[0]).size(), 2u);
    EXPECT_EQ(transport.updateCalls.load(), 1);

    session->Update();
    // An Update with nothing collected makes no empty write, yet the socket still gets its own
    // update, so the counter moves to 2.
    EXPECT_EQ(transport.Sends().size(), 1u) << "nothing collected, nothing sent";
    EXPECT_EQ(transport.updateCalls.load(), 2);

    // A failed send still lets the socket update, then propagates.
    transport.FailSends();
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(3));
    EXPECT_THROW(session->Update(), std::runtime_error);
    // The counter reaches 3 although the send threw, so the socket's update is not skipped by the
    // exception.
    EXPECT_EQ(transport.updateCalls.load(), 3);
}

// A message whose Pack fails leaves no partial frame behind for the next
// send.
TEST_F(SessionTest, WebPackErrorReachesTheCallerAndLeavesNoPartialFrame)
{
    auto session = ConnectedSession(7, OrvaneProtocolType::Web);
    session->websocketSendImmediately = false;
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(1));
    // Here packing runs inside the call, so its error reaches the caller. Whatever was written for
    // the failed message has to be withdrawn without touching the frame of message 1 collected
    // before it.
    EXPECT_THROW(session->Add2SendQueue(std::make_shared<Protocols::BrokenRequest>()), std::runtime_error);
    session->Add2SendQueue(std::make_shared<Protocols::Ping>(2));
    session->Update();

    const std::vector<SentFrame> frames = ParseFrames(session->transport().Sends().at(0));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(IntFields(frames[0].fields), std::vector<int32_t>{1});
    EXPECT_EQ(IntFields(frames[1].fields), std::vector<int32_t>{2});
    EXPECT_EQ(frames[1].sequence, SecondSequence(frames[0].sequence)) << "the failed frame gave its sequence back";
}

// WebSocket deliveries arrive on the main thread and dispatch at once; a
// listener's error is logged like a decoder error.
TEST_F(SessionTest, WebSessionDispatchesAtOnceAndLogsListenerErrors)
{
    auto session = ConnectedSession(7, OrvaneProtocolType::Web);
    std::vector<int32_t> scores;
    session->Listen<Protocols::Score>(3, [&](const Protocols::Score& m) {
        if (m.value < 0) throw std::runtime_error("listener failed");
        scores.push_back(m.value);
    });
    // Three records in one frame: 1 is heard, -1 makes the listener throw, and 2 is dropped with
    // the rest of the frame. The exception is logged and does not leave Deliver.
    session->transport().Deliver(RecordWriter().Id(3).Int(1).Id(3).Int(-1).Id(3).Int(2).Frame());
    EXPECT_EQ(scores, std::vector<int32_t>{1});
    EXPECT_EQ(log.Messages(LogLevel::Error),
              std::vector<std::string>{"ptoId:3 name:Score error:listener failed \n std::runtime_error"});
}

// A listener may drop the game's last reference to its session while the
// session is delivering on the main thread.
TEST_F(SessionTest, WebListenerMayReleaseItsSession)
{
    auto session = ConnectedSession(7, OrvaneProtocolType::Web);
    std::weak_ptr<TestSession> weak = session;
    // Holds the socket through the delivery: the listener destroys the session, which would
    // otherwise release the object whose Deliver is still running.
    std::shared_ptr<SocketBase> socket = session->client();
    session->Listen<Protocols::Score>(3, [&](const Protocols::Score&) { session.reset(); });
    // Called through socket because session is null once the listener has run.
    static_cast<FakeTransport&>(*socket).Deliver(RecordWriter().Id(3).Int(1).Id(3).Int(2).Frame());
    // Shows that the session is really destroyed by then and that no pending work still holds a
    // reference to it.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(socket->isDisposed());
}

}  // namespace
}  // namespace Orvane::Network::Testing
