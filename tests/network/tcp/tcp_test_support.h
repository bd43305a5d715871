#pragma once
// Shared pieces of the TCP transport tests: the test thread as main thread
// (with its dispatch context), sockets with fixed clocks, pumping until a
// condition holds (bounded by a deadline, never a sleep), what a socket
// reported, and a raw loopback peer.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/transport/network_threads.h"
#include "network/transport/socket_error.h"
#include "network/transport/tcp_socket.h"
#include "network/stable/stable_connection.h"
#include "platform/core/dispatch_context.h"
#include "platform/core/log.h"

namespace Orvane::Network::Testing {

// Returns once the network I/O thread has finished what it was running.
inline void SettleIoThread()
{
    std::promise<void> settled;
    boost::asio::post(NetworkThreads::Instance().Io(), [&settled] { settled.set_value(); });
    settled.get_future().wait();
}

// What the game sees of one socket: its callbacks on the main thread and the
// bytes onRead consumed (on the I/O thread). Declare it before what its
// socket's handlers use: its destruction disposes the socket and waits until
// no handler runs any more.
struct SocketEvents {
    SocketEvents() = default;
    SocketEvents(const SocketEvents&) = delete;
    SocketEvents& operator=(const SocketEvents&) = delete;
    ~SocketEvents()
    {
        if (const auto alive = socket.lock()) alive->Dispose();
        SettleIoThread();
    }

    std::weak_ptr<TcpSocket> socket;
    int connected = 0;
    int errors = 0;
    NetworkExceptionPtr error;
    int reconnected = 0;
    int tryReconnect = 0;
    std::vector<NetworkExceptionPtr> tryReconnectCauses;

    mutable std::mutex receivedMutex;
    std::vector<uint8_t> received;

    std::vector<uint8_t> Received() const
    {
        std::lock_guard lock(receivedMutex);
        return received;
    }
    size_t ReceivedCount() const
    {
        std::lock_guard lock(receivedMutex);
        return received.size();
    }
};

// The socket error number inside a TcpException, or -2 when there is none.
inline int32_t InnerSocketError(const NetworkExceptionPtr& error)
{
    const auto* tcp = dynamic_cast<const TcpException*>(error.get());
    if (tcp == nullptr || !tcp->innerException) return -2;
    try {
        std::rethrow_exception(tcp->innerException);
    } catch (const SocketException& socketError) {
        return socketError.ErrorCode();
    } catch (...) {
        return -2;
    }
}

inline std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

class TcpTest : public ::testing::Test {
protected:
    static constexpr float StopwatchSeconds = 3.5f;

    void SetUp() override { Engine::DispatchContext::SetCurrent(&mainContext); }
    void TearDown() override
    {
        for (const auto& socket : sockets_) socket->Dispose();
        // Let posted work run (or be dropped) while the context still exists.
        mainContext.Drain();
        Engine::DispatchContext::SetCurrent(nullptr);
    }

    // A socket whose log prefix is "3.5 socket id:{id}", whose frames last
    // `frameSeconds`, and whose callbacks (and, with recordReads, the bytes
    // it reads) land in `events`.
    std::shared_ptr<TcpSocket> MakeSocket(SocketEvents& events, int32_t id = 7, bool recordReads = true)
    {
        auto socket = std::make_shared<TcpSocket>(id);
        events.socket = socket;
        socket->SetStopwatch([] { return StopwatchSeconds; });
        socket->SetFrameTimeSource([this] { return frameSeconds; });
        socket->onConnected.AddListener([&events] { ++events.connected; });
        socket->onError = [&events](const NetworkExceptionPtr& error) {
            ++events.errors;
            events.error = error;
        };
        if (recordReads) {
            socket->onRead.AddListener([&events](Orvane::ByteToolkit::ByteBuffer& buffer) {
                std::lock_guard lock(events.receivedMutex);
                events.received.insert(events.received.end(), buffer.array.Data() + buffer.head,
                                       buffer.array.Data() + buffer.tail);
                buffer.Reset();
            });
        }
        sockets_.push_back(socket);
        return socket;
    }

    static std::shared_ptr<StableConnection> MakeStable(SocketEvents& events, int32_t resendCapacity = 1 << 20)
    {
        auto stable = std::make_shared<StableConnection>("gs", 1, resendCapacity);
        stable->onReconnected = [&events](IStableConnectionSocket&) { ++events.reconnected; };
        stable->onTryReconnect = [&events](IStableConnectionSocket&, const NetworkExceptionPtr& cause) {
            ++events.tryReconnect;
            events.tryReconnectCauses.push_back(cause);
        };
        return stable;
    }

    // Drains the main thread and, with runFrames, runs one Update of every
    // socket per round, until `done` holds or the deadline passes.
    bool PumpUntil(const std::function<bool()>& done, bool runFrames = false,
                   std::chrono::seconds limit = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            mainContext.Drain();
            if (done()) return true;
            if (runFrames) {
                for (const auto& socket : sockets_) socket->Update();
            }
            std::this_thread::yield();
        }
        mainContext.Drain();
        return done();
    }

    static bool Send(TcpSocket& socket, const std::vector<uint8_t>& bytes)
    {
        Orvane::ByteToolkit::ByteBuffer buffer(static_cast<int32_t>(bytes.size()) + 1,
                                               Orvane::ByteToolkit::Endianness::Little);
        buffer.WriteFrom(bytes, 0, static_cast<int32_t>(bytes.size()));
        return socket.Send(buffer);
    }

    int LogCount(Engine::LogLevel level, std::string_view text) const { return log.Count(level, text); }

    Engine::DispatchContext mainContext;
    Engine::LogCapture log;
    float frameSeconds = 0.5f;

private:
    std::vector<std::shared_ptr<TcpSocket>> sockets_;
};

// A plain TCP listener on 127.0.0.1 that accepts connections, records what
// the latest one sends, and writes or closes on request. Own I/O thread.
class RawPeer {
public:
    RawPeer() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0})
    {
        Accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~RawPeer()
    {
        boost::asio::post(io_, [this] {
            boost::system::error_code ignored;
            acceptor_.close(ignored);
            if (socket_) socket_->close(ignored);
        });
        thread_.join();
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
    uint16_t Port() const { return acceptor_.local_endpoint().port(); }
    int Accepted() const { return accepted_.load(); }
    std::vector<uint8_t> Received() const
    {
        std::lock_guard lock(mutex_);
        return received_;
    }
    void Write(std::vector<uint8_t> bytes)
    {
        boost::asio::post(io_, [this, bytes = std::make_shared<std::vector<uint8_t>>(std::move(bytes))] {
            if (!socket_) return;
            boost::system::error_code ignored;
            boost::asio::write(*socket_, boost::asio::buffer(*bytes), ignored);
        });
    }
    void CloseConnection()
    {
        boost::asio::post(io_, [this] {
            boost::system::error_code ignored;
            if (socket_) socket_->close(ignored);
        });
    }

private:
    void Accept()
    {
        acceptor_.async_accept([this](const boost::system::error_code& error, boost::asio::ip::tcp::socket socket) {
            if (error) return;
            socket_ = std::make_unique<boost::asio::ip::tcp::socket>(std::move(socket));
            ++accepted_;
            Read(socket_.get());
            Accept();
        });
    }
    void Read(boost::asio::ip::tcp::socket* socket)
    {
        socket->async_read_some(boost::asio::buffer(buffer_),
                                [this, socket](const boost::system::error_code& error, size_t n) {
                                    if (error || socket != socket_.get()) return;
                                    {
                                        std::lock_guard lock(mutex_);
                                        received_.insert(received_.end(), buffer_.begin(), buffer_.begin() + n);
                                    }
                                    Read(socket);
                                });
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::unique_ptr<boost::asio::ip::tcp::socket> socket_;  // I/O thread only
    std::array<uint8_t, 4096> buffer_{};
    mutable std::mutex mutex_;
    std::vector<uint8_t> received_;
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

}  // namespace Orvane::Network::Testing
