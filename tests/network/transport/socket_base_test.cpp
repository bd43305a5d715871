/*
 * Tests the behaviour shared by all transports, through a fake one that opens no connection.
 * Connect takes an address string, checks the state, parses host and port and hands them to the
 * transport's own overload. A failure goes through OnError, which disposes the socket on the
 * calling thread and posts the report to the main context. That report runs only when a test calls
 * Drain, which lets the tests check the moment before and after it. Construction needs a current
 * dispatch context, so the fixture sets one first.
 */
#include "network/transport/socket_base.h"

#include <gtest/gtest.h>

#include <thread>

#include "network/transport/socket_error.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"

namespace Orvane::Network {
namespace {

using Orvane::ByteToolkit::ByteBuffer;
using Orvane::ByteToolkit::Endianness;
using EState = SocketBase::EState;

// The smallest transport: records what the base hands it.
class FakeSocket : public SocketBase {
public:
    using SocketBase::Connect;
    using SocketBase::OnConnectedCallback;
    using SocketBase::PostToMainThread;
    using SocketBase::SocketBase;

    // Disposing here lets the virtual OnDispose still reach this class; in the base destructor
    // this part of the object would already be gone.
    ~FakeSocket() override { Dispose(); }

    // The base's string overload ends up here after parsing. This override would hide it by name,
    // hence the using declaration for Connect above.
    void Connect(const Uri& uri) override
    {
        host = uri.Host();
        port = uri.Port();
        state(EState::Connecting);
    }
    // A purposeful close and a failure take the same path through OnError and differ only in the
    // flag and the inner error, Success or ConnectionReset.
    void Disconnect(bool isPurposely) override
    {
        OnError(std::make_shared<TcpException>(
            isPurposely, std::make_exception_ptr(SocketException(isPurposely ? SocketError::Success
                                                                             : SocketError::ConnectionReset))));
    }
    bool Send(ByteBuffer&) override { return !isDisposed(); }
    void Update() override {}

    int32_t MaxReceiveOneStep() const { return maxReceiveOneStep; }
    const ByteBuffer& ReceiveBuffer() const { return receiveBuffer; }
    void RaiseRead() { onRead.Invoke(receiveBuffer); }

    std::string host;
    int32_t port = -1;
    // Atomic because the concurrency test calls Disconnect from several threads.
    std::atomic<int> disposeCalls{0};
    bool failDispose = false;

protected:
    // The state is set before the throw, so a close that fails still leaves the socket
    // Disconnected.
    void OnDispose() override
    {
        ++disposeCalls;
        state(EState::Disconnected);
        if (failDispose) throw std::runtime_error("close failed");
    }
};

class SocketBaseTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::DispatchContext::SetCurrent(&mainContext); }
    // The context is a member of the fixture, so the current pointer is cleared before the object
    // it points to is destroyed.
    void TearDown() override { Engine::DispatchContext::SetCurrent(nullptr); }

    // The default id of 7 appears in the log texts that the tests expect.
    std::shared_ptr<FakeSocket> MakeSocket(int32_t id = 7) { return std::make_shared<FakeSocket>(id); }

    Engine::DispatchContext mainContext;
    Engine::LogCapture log;
};

TEST_F(SocketBaseTest, FreshSocketDefaults)
{
    auto socket = MakeSocket();
    EXPECT_EQ(socket->id(), 7);
    EXPECT_EQ(socket->state(), EState::None);
    EXPECT_FALSE(socket->isDisposed());
    EXPECT_EQ(socket->MaxReceiveOneStep(), 1024);
    EXPECT_EQ(socket->GetConnectTimeout(), 0.0f);
    EXPECT_EQ(socket->GetReceiveTimeout(), 0.0f);
    EXPECT_EQ(socket->ReceiveBuffer().array.Length(), 1024);
    EXPECT_EQ(socket->ReceiveBuffer().defaultEndianness(), Endianness::Little);

    socket->SetMaxReceiveOneStep(65536);
    socket->SetConnectTimeout(5.0f);
    socket->SetReceiveTimeout(1.5f);
    EXPECT_EQ(socket->MaxReceiveOneStep(), 65536);
    EXPECT_EQ(socket->GetConnectTimeout(), 5.0f);
    EXPECT_EQ(socket->GetReceiveTimeout(), 1.5f);
}

TEST_F(SocketBaseTest, ConstructionNeedsADispatchContext)
{
    // Takes away the context that SetUp installed, so the constructor finds none and throws.
    Engine::DispatchContext::SetCurrent(nullptr);
    EXPECT_THROW(FakeSocket(1), Engine::InvalidOperationException);
}

TEST_F(SocketBaseTest, ConnectTurnsTheAddressIntoHostAndPort)
{
    // An address without a port gets 80, and a scheme in front does not become part of the host.
    const std::tuple<std::string, std::string, int32_t> cases[] = {
        {"127.0.0.1:9000", "127.0.0.1", 9000},
        {"game-server:9000", "game-server", 9000},
        {"tcp://10.1.2.3:7777", "10.1.2.3", 7777},
        {"game-server", "game-server", 80},
    };
    for (const auto& [address, host, port] : cases) {
        auto socket = MakeSocket();
        socket->Connect(address);
        EXPECT_EQ(socket->host, host) << address;
        EXPECT_EQ(socket->port, port) << address;
    }
    EXPECT_EQ(log.Count(Engine::LogLevel::Info, "socket:7 address:127.0.0.1:9000 开始解析主机名和端口"), 1);
    // A space is not valid in a host name, so parsing throws and the transport's overload is not
    // reached.
    EXPECT_THROW(MakeSocket()->Connect(std::string("bad host:1")), Engine::ArgumentException);
}

TEST_F(SocketBaseTest, ConnectIsRefusedWhileConnectingOrConnected)
{
    for (EState refused : {EState::Connecting, EState::Connected}) {
        auto socket = MakeSocket(12);
        // The state is forced directly, so no real connect is needed to reach it.
        socket->state(refused);
        try {
            socket->Connect(std::string("127.0.0.1:9000"));
            FAIL() << "Connect allowed in " << SocketBase::StateName(refused);
        } catch (const Engine::InvalidOperationException& error) {
            EXPECT_EQ(std::string(error.what()),
                      "非法操作 FakeSocket 12 Connect state is " + SocketBase::StateName(refused));
        }
        // The state is checked before the address is handed on: the fake has recorded no host and
        // the state is unchanged.
        EXPECT_EQ(socket->host, "");
        EXPECT_EQ(socket->state(), refused);
    }
    // TryReconnect is among the allowed states, so a socket waiting for a reconnect can connect
    // again.
    for (EState allowed : {EState::None, EState::Disconnected, EState::TryReconnect}) {
        auto socket = MakeSocket();
        socket->state(allowed);
        socket->Connect(std::string("127.0.0.1:9000"));
        EXPECT_EQ(socket->state(), EState::Connecting) << SocketBase::StateName(allowed);
    }
}

TEST_F(SocketBaseTest, StateNames)
{
    EXPECT_EQ(SocketBase::StateName(EState::None), "None");
    EXPECT_EQ(SocketBase::StateName(EState::Disconnected), "Disconnected");
    EXPECT_EQ(SocketBase::StateName(EState::TryReconnect), "TryReconnect");
    EXPECT_EQ(SocketBase::StateName(EState::Connecting), "Connecting");
    EXPECT_EQ(SocketBase::StateName(EState::Connected), "Connected");
}

TEST_F(SocketBaseTest, OnErrorDisposesAtOnceAndReportsOnTheMainThreadOnce)
{
    auto socket = MakeSocket();
    int disposedHook = 0;
    socket->onDisposed = [&] { ++disposedHook; };
    std::vector<NetworkExceptionPtr> errors;
    // The slot is emptied before the call, so a handler may set a new onError without having it
    // wiped when it returns.
    socket->onError = [&](const NetworkExceptionPtr& e) {
        EXPECT_FALSE(socket->onError) << "onError is cleared before it is invoked";
        errors.push_back(e);
    };

    // Dispose and onDisposed run inside this call; only the error report waits for the drain.
    socket->Disconnect(false);
    EXPECT_TRUE(socket->isDisposed());
    EXPECT_EQ(socket->disposeCalls, 1);
    EXPECT_EQ(disposedHook, 1);
    EXPECT_TRUE(errors.empty()) << "posted, not invoked inline";

    // A second failure before and after the drain reaches no callback.
    socket->Disconnect(false);
    mainContext.Drain();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0]->isPurposely);
    EXPECT_EQ(errors[0]->ToString(), "Orvane::Network::SocketException: Connection reset by peer (10054)");
    // The socket is already disposed and the handler used up, so this call adds a log line but no
    // report.
    socket->Disconnect(true);
    mainContext.Drain();
    EXPECT_EQ(errors.size(), 1u);

    EXPECT_EQ(socket->disposeCalls, 1);
    EXPECT_EQ(disposedHook, 1);
    // Three Disconnect calls log three lines, although OnDispose and the hook each ran only once.
    EXPECT_EQ(log.Count(Engine::LogLevel::Info, "socket dispose id:7"), 3);
    ByteBuffer bytes(4, Endianness::Little);
    EXPECT_FALSE(socket->Send(bytes));
}

TEST_F(SocketBaseTest, ErrorCallbackSetAgainIsRaisedAgain)
{
    auto socket = MakeSocket();
    int calls = 0;
    socket->onError = [&](const NetworkExceptionPtr& e) {
        ++calls;
        EXPECT_TRUE(e->isPurposely);
    };
    socket->Disconnect(true);
    mainContext.Drain();
    // Handlers work once, so a new one must be set to hear of another error, even on a socket
    // already disposed.
    socket->onError = [&](const NetworkExceptionPtr& e) {
        ++calls;
        EXPECT_EQ(e, nullptr);
    };
    // A null error is passed to the handler unchanged, so handlers must be ready for it.
    socket->OnError(nullptr);
    mainContext.Drain();
    EXPECT_EQ(calls, 2);
}

TEST_F(SocketBaseTest, FailedCloseIsLoggedAndTheErrorStillPosted)
{
    auto socket = MakeSocket();
    // The exception thrown by OnDispose must not leave Disconnect. It is logged as an error, and
    // both the hook and the posted report still follow.
    socket->failDispose = true;
    int disposedHook = 0;
    socket->onDisposed = [&] { ++disposedHook; };
    int errors = 0;
    socket->onError = [&](const NetworkExceptionPtr&) { ++errors; };
    socket->Disconnect(false);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error, "close failed"), 1);
    EXPECT_EQ(disposedHook, 1);
    mainContext.Drain();
    EXPECT_EQ(errors, 1);
}

TEST_F(SocketBaseTest, ConnectedListenersAreTakenClearedAndRaisedOnce)
{
    auto socket = MakeSocket();
    std::vector<std::string> calls;
    socket->onConnected.AddListener([&] {
        calls.push_back("session");
        // The list is emptied before the raise, yet "game" still runs after "session", so the
        // raise works on a copy taken beforehand.
        EXPECT_EQ(socket->onConnected.ListenerCount(), 0) << "cleared before the raise";
    });
    socket->onConnected.AddListener([&] { calls.push_back("game"); });

    // The raw pointer keeps the posted work from owning the socket and so prolonging its life.
    socket->PostToMainThread([raw = socket.get()] { raw->OnConnectedCallback(); });
    EXPECT_TRUE(calls.empty());
    mainContext.Drain();
    EXPECT_EQ(calls, (std::vector<std::string>{"session", "game"}));

    // A reconnect raises nothing unless somebody set it again.
    socket->OnConnectedCallback();
    EXPECT_EQ(calls.size(), 2u);
    socket->onConnected.AddListener([&] { calls.push_back("again"); });
    socket->OnConnectedCallback();
    EXPECT_EQ(calls.back(), "again");
}

TEST_F(SocketBaseTest, PostedWorkIsDroppedOnceTheSocketIsGone)
{
    auto socket = MakeSocket();
    bool reported = false;
    socket->onError = [&](const NetworkExceptionPtr&) { reported = true; };
    socket->Disconnect(false);
    // Drops the last owner while the error report is still queued. The queued work must hold no
    // strong reference, or the socket would live on and the report would arrive.
    socket.reset();
    // The entry is still taken from the queue and counted as 1, but it does nothing.
    EXPECT_EQ(mainContext.Drain(), 1);
    EXPECT_FALSE(reported);
}

TEST_F(SocketBaseTest, ReadListenersRunInOrderAndTheirErrorsPropagate)
{
    auto socket = MakeSocket();
    std::vector<int> calls;
    // Held in a variable because removal is given the same listener that was added.
    const ReadEvent::Listener second = [&](ByteBuffer&) { calls.push_back(2); };
    socket->onRead.AddListener([&](ByteBuffer& buffer) {
        EXPECT_EQ(&buffer, &socket->ReceiveBuffer());
        calls.push_back(1);
    });
    socket->onRead.AddListener(second);
    // An empty listener is ignored, so the count stays at 2 and raising the event calls nothing
    // invalid.
    socket->onRead.AddListener(ReadEvent::Listener());
    EXPECT_EQ(socket->onRead.ListenerCount(), 2);
    socket->RaiseRead();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    EXPECT_TRUE(socket->onRead.RemoveListener(second));
    // The first removal took it out, so a second one finds nothing and returns false.
    EXPECT_FALSE(socket->onRead.RemoveListener(second));
    socket->onRead.AddListener([](ByteBuffer&) { throw std::runtime_error("bad frame"); });
    // The order is now 1, the throwing listener, 2. The raise adds another 1 and then stops, which
    // gives {1, 2, 1}.
    socket->onRead.AddListener(second);
    EXPECT_THROW(socket->RaiseRead(), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1})) << "listeners after the failing one do not run";
}

TEST_F(SocketBaseTest, ConcurrentFinalErrorsDisposeOnce)
{
    auto socket = MakeSocket();
    // The hook runs on whichever thread disposes first, so it is atomic. The reported counter
    // below is a plain int because it changes only during Drain on this thread.
    std::atomic<int> hook{0};
    socket->onDisposed = [&] { ++hook; };
    int reported = 0;
    socket->onError = [&](const NetworkExceptionPtr&) { ++reported; };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&socket] { socket->Disconnect(false); });
    }
    // All threads must finish first, so that every report is queued before the drain counts them.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(socket->disposeCalls, 1);
    EXPECT_EQ(hook, 1);
    // Each of the four failures posts its own entry. The first to run takes the handler and the
    // other three find it empty, so four are drained but one is reported.
    EXPECT_EQ(mainContext.Drain(), 4);
    EXPECT_EQ(reported, 1);
}

}  // namespace
}  // namespace Orvane::Network
