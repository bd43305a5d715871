#pragma once
// Shared pieces of the message session tests: a scripted in-memory
// transport, a session subclass wired to it, frame builders and readers,
// and a log sink a test can wait on. The message classes are in
// test_messages.h.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "network/bytes/byte_buffer.h"
#include "network/codec/client2_server.h"
#include "network/codec/consistent_random.h"
#include "network/session/message_session.h"
#include "network/transport/network_exception.h"
#include "network/codec/packer.h"
#include "network/codec/server2_client.h"
#include "network/transport/socket_base.h"
#include "network/transport/socket_error.h"
#include "network/codec/unpacker.h"
#include "network/codec/var_ints.h"
#include "test_messages.h"
#include "platform/core/dispatch_context.h"
#include "platform/core/log.h"
#include "platform/engine/type.h"


namespace Orvane::Network::Testing {

using Bytes = std::vector<uint8_t>;
using ByteToolkit::ByteBuffer;
using ByteToolkit::Endianness;

// Generous upper bound for waits on other threads: a hang guard, not timing.
inline constexpr std::chrono::seconds kHangGuard{20};

// A transport that keeps everything in memory. The test plays the network:
// it completes the connect, delivers bytes (on whatever thread it calls
// from, as a receiving thread would), and fails the socket. Each Send is
// recorded as one write; sends can be held to let messages pile up.
class FakeTransport final : public SocketBase {
public:
    using SocketBase::SocketBase;
    using SocketBase::Connect;

    ~FakeTransport() override { Dispose(); }

    // --- what the session calls ---
    void Connect(const Uri& uri) override
    {
        connectAddress = uri.Host() + ":" + std::to_string(uri.Port());
        state(EState::Connecting);
    }
    // TCP semantics: purposeful ends the socket with inner error 0, else the
    // connection is lost (10054) and, without a stable connection, ends too.
    void Disconnect(bool isPurposely) override
    {
        ++disconnectCalls;
        const SocketError error = isPurposely ? SocketError::Success : SocketError::ConnectionReset;
        OnError(std::make_shared<TcpException>(isPurposely, std::make_exception_ptr(SocketException(error))));
    }
    bool Send(ByteBuffer& buffer) override
    {
        if (isDisposed()) {
            buffer.Reset();
            return false;
        }
        if (buffer.length() == 0) return false;
        std::unique_lock lock(mutex_);
        sends_.emplace_back(buffer.array.Data() + buffer.head, buffer.array.Data() + buffer.tail);
        changed_.notify_all();
        changed_.wait(lock, [this] { return !holdSends_ || isDisposed(); });
        if (failSends_) throw std::runtime_error("write failed");
        buffer.Reset();
        return true;
    }
    void Update() override { ++updateCalls; }

    // --- what the test calls ---
    int32_t MaxReceiveOneStep() const { return maxReceiveOneStep; }

    // The transport is ready: posts onConnected to the main thread.
    void CompleteConnect()
    {
        state(EState::Connected);
        PostToMainThread([this] { OnConnectedCallback(); });
    }
    // Appends the bytes to the receive buffer and raises onRead on the
    // calling thread.
    void Deliver(const Bytes& bytes)
    {
        receiveBuffer.WriteFrom(std::span<const uint8_t>(bytes), 0, static_cast<int32_t>(bytes.size()));
        onRead.Invoke(receiveBuffer);
    }
    // A final error of the transport, as from its own threads.
    void FailFinally() { OnError(std::make_shared<TcpException>(false, std::make_exception_ptr(SocketException(SocketError::ConnectionReset)))); }

    // Sends block (after being recorded) until ReleaseSends or dispose.
    void HoldSends()
    {
        std::lock_guard lock(mutex_);
        holdSends_ = true;
    }
    void ReleaseSends()
    {
        {
            std::lock_guard lock(mutex_);
            holdSends_ = false;
        }
        changed_.notify_all();
    }
    // Every later Send throws after recording its bytes.
    void FailSends()
    {
        std::lock_guard lock(mutex_);
        failSends_ = true;
    }

    std::vector<Bytes> Sends() const
    {
        std::lock_guard lock(mutex_);
        return sends_;
    }
    // Waits until at least `count` sends were recorded.
    bool WaitForSends(size_t count) const
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kHangGuard, [&] { return sends_.size() >= count; });
    }

    std::string connectAddress;
    std::atomic<int> disconnectCalls{0};
    std::atomic<int> updateCalls{0};

protected:
    void OnDispose() override
    {
        state(EState::Disconnected);
        // Under the lock, so a held Send cannot miss the change.
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Bytes> sends_;
    bool holdSends_ = false;
    bool failSends_ = false;
};

// A game session over the fake transport. Its factory table has
// `tableSize` entries: 3 Score, 4 Notice, 8 Faulty (when the table is that
// long).
class TestSession : public Session {
public:
    explicit TestSession(int32_t id, int32_t tableSize = 10) : Session(id), tableSize_(tableSize) {}

    using Session::Add2SendQueue;
    using Session::s2cListener;

    FakeTransport& transport() const { return static_cast<FakeTransport&>(*client()); }

    template <class T>
    void Listen(int16_t ptoId, std::function<void(const T&)> listener)
    {
        s2cListener->at(static_cast<size_t>(ptoId)) = std::move(listener);
    }
    size_t FactoryCount()
    {
        std::lock_guard lock(descriptionLock);
        return s2cConstructors.size();
    }

protected:
    void InitPtoIdType() override
    {
        s2cConstructors.resize(static_cast<size_t>(tableSize_));
        SetFactory<Protocols::Score>(3);
        SetFactory<Protocols::Notice>(4);
        SetFactory<Protocols::Faulty>(8);
    }
    std::shared_ptr<SocketBase> CreateSocket(OrvaneProtocolType) override
    {
        return std::make_shared<FakeTransport>(id());
    }

private:
    template <class T>
    void SetFactory(size_t index)
    {
        if (index < s2cConstructors.size()) s2cConstructors[index] = [] { return std::make_shared<T>(); };
    }

    const int32_t tableSize_;
};

// Builds the payload of an incoming frame: records back to back, each an
// int16 id and its fields.
class RecordWriter {
public:
    RecordWriter& Id(int16_t id)
    {
        buffer_.WriteInt16(id, Endianness::Little);
        return *this;
    }
    RecordWriter& Int(int32_t value)
    {
        VarInts::WriteInt(buffer_, value);
        return *this;
    }
    RecordWriter& Text(std::string_view text)
    {
        VarInts::WriteInt(buffer_, static_cast<int32_t>(text.size()));
        if (!text.empty()) buffer_.WriteString(text);
        return *this;
    }
    // The whole frame: 4-byte little-endian length header, then the payload.
    Bytes Frame() const
    {
        const auto length = static_cast<uint32_t>(buffer_.length());
        Bytes frame(4 + length);
        for (int i = 0; i < 4; ++i) frame[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
        std::copy_n(buffer_.array.Data() + buffer_.head, length, frame.begin() + 4);
        return frame;
    }

private:
    ByteBuffer buffer_{64, Endianness::Little};
};

// One outgoing frame as the packer wrote it.
struct SentFrame {
    uint8_t sequence = 0;
    int16_t ptoId = 0;
    Bytes fields;
};

// Cuts one socket write into its frames; fails the test on a malformed one.
inline std::vector<SentFrame> ParseFrames(const Bytes& write)
{
    std::vector<SentFrame> frames;
    size_t at = 0;
    while (at < write.size()) {
        EXPECT_GE(write.size() - at, 7u) << "truncated frame at " << at;
        if (write.size() - at < 7) break;
        const uint32_t length = write[at] | (write[at + 1] << 8) | (write[at + 2] << 16) | (uint32_t{write[at + 3]} << 24);
        EXPECT_LE(at + 4 + length, write.size()) << "frame at " << at << " runs past the write";
        if (at + 4 + length > write.size()) break;
        SentFrame frame;
        frame.sequence = write[at + 4];
        frame.ptoId = static_cast<int16_t>(write[at + 5] | (write[at + 6] << 8));
        frame.fields.assign(write.begin() + static_cast<std::ptrdiff_t>(at + 7),
                            write.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
        frames.push_back(std::move(frame));
        at += 4 + length;
    }
    return frames;
}

// The sequence byte of a packer's second frame, given its first: the
// generator the server runs too, seeded with the first byte.
inline uint8_t SecondSequence(uint8_t first)
{
    ConsistentRandom generator(first);
    return static_cast<uint8_t>(generator.NextSByte());
}

// Reads the zig-zag varint int32 fields of an outgoing frame.
inline std::vector<int32_t> IntFields(const Bytes& fields)
{
    ByteBuffer buffer(static_cast<int32_t>(fields.size() + 1), Endianness::Little);
    buffer.WriteFrom(std::span<const uint8_t>(fields), 0, static_cast<int32_t>(fields.size()));
    std::vector<int32_t> values;
    while (buffer.length() > 0) values.push_back(VarInts::ReadInt(buffer));
    return values;
}

// A log sink a test can wait on for a record written by another thread.
class LogWaiter {
public:
    LogWaiter() : sink_(std::make_shared<Sink>()), sinkId_(Engine::Log::AddSink(sink_)) {}
    ~LogWaiter() { Engine::Log::RemoveSink(sinkId_); }
    LogWaiter(const LogWaiter&) = delete;
    LogWaiter& operator=(const LogWaiter&) = delete;

    // Waits until `count` records containing the text were written.
    bool WaitFor(std::string_view containing, int count = 1) const
    {
        std::unique_lock lock(sink_->mutex);
        return sink_->written.wait_for(lock, kHangGuard, [&] {
            int seen = 0;
            for (const std::string& message : sink_->messages) {
                if (message.find(containing) != std::string::npos) ++seen;
            }
            return seen >= count;
        });
    }

private:
    struct Sink final : Engine::LogSink {
        void Write(Engine::LogLevel, std::string_view message) override
        {
            {
                std::lock_guard lock(mutex);
                messages.emplace_back(message);
            }
            written.notify_all();
        }
        std::mutex mutex;
        std::condition_variable written;
        std::vector<std::string> messages;
    };

    std::shared_ptr<Sink> sink_;
    int sinkId_;
};

// Installs a dispatch context as the test thread's main-thread context.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::Log::SetConsoleEnabled(false);
        Engine::DispatchContext::SetCurrent(&mainContext);
    }
    void TearDown() override { Engine::DispatchContext::SetCurrent(nullptr); }

    // A connected TCP-style session over the fake transport: Init, Connect,
    // the transport's connect completion and the drain that starts the send
    // thread.
    std::shared_ptr<TestSession> ConnectedSession(int32_t id = 7, OrvaneProtocolType type = OrvaneProtocolType::Tcp)
    {
        auto session = Session::Create<TestSession>(id);
        session->Init(type);
        session->Connect("127.0.0.1:9000");
        session->transport().CompleteConnect();
        mainContext.Drain();
        return session;
    }

    Engine::DispatchContext mainContext;
    Engine::LogCapture log;
};

}  // namespace Orvane::Network::Testing
