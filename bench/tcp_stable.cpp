// Send throughput over loopback TCP, one buffer per write, for the same
// buffer sizes:
//   RawTcpSend     a blocking socket writing to a peer that discards;
//   StableTcpSend  TcpSocket::Send on a stable connection (RC4, resend
//                  buffer, counters, the write) to our stable-connection
//                  server, which decrypts and counts;
//   Rc4Process     the cipher alone, the bound of the stable path.
// The figures and their ratio are recorded in docs/tcp.md.

#include <benchmark/benchmark.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "network/bytes/byte_buffer.h"
#include "network/transport/tcp_socket.h"
#include "network/stable/rc4.h"
#include "network/stable/stable_connection.h"
#include "platform/core/dispatch_context.h"
#include "platform/core/log.h"
#include "demo/stable_server/stable_server.h"

namespace {

namespace asio = boost::asio;
using Tcp = asio::ip::tcp;
using Orvane::ByteToolkit::ByteBuffer;
using Orvane::ByteToolkit::Endianness;

std::vector<uint8_t> Payload(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The product wraps modulo 256: index 20 gives 260, stored as 4. As 13 is odd, the pattern
    // repeats only after 256 bytes.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13);
    return bytes;
}

// Accepts one connection on 127.0.0.1 and reads everything it sends.
class DiscardingPeer {
public:
    // Port 0 lets the system pick a free port, which Endpoint() then reports. The acceptor already
    // listens once constructed, so a client may connect before the thread reaches accept.
    DiscardingPeer() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0})
    {
        thread_ = std::thread([this] {
            Tcp::socket socket = acceptor_.accept();
            std::vector<uint8_t> buffer(64 * 1024);
            // With an error code, read_some reports the client's close as an error that ends the
            // loop; the throwing overload would let an exception escape the thread and terminate
            // the program.
            boost::system::error_code error;
            while (!error) socket.read_some(asio::buffer(buffer), error);
        });
    }
    // Blocks until the client has connected and closed, so the client's socket must be gone before
    // the peer is destroyed.
    ~DiscardingPeer() { thread_.join(); }
    Tcp::endpoint Endpoint() const { return acceptor_.local_endpoint(); }

private:
    asio::io_context io_;
    Tcp::acceptor acceptor_;
    std::thread thread_;
};

void RawTcpSend(benchmark::State& state)
{
    const std::vector<uint8_t> payload = Payload(static_cast<size_t>(state.range(0)));
    DiscardingPeer peer;
    asio::io_context io;
    {
        Tcp::socket socket(io);
        socket.connect(peer.Endpoint());
        // Turns off Nagle's algorithm, which could otherwise hold back small writes such as the
        // 64-byte case.
        socket.set_option(Tcp::no_delay(true));
        for (auto _ : state) {
            asio::write(socket, asio::buffer(payload));
        }
    }  // closing ends the peer's loop
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A stable connection over a TcpSocket, handshaken with our server.
class StableClient {
public:
    StableClient()
    {
        Engine::Log::SetConsoleEnabled(false);
        Engine::DispatchContext::SetCurrent(&mainContext_);
        socket_ = std::make_shared<Orvane::Network::TcpSocket>(1);
        socket_->stableConnection(std::make_shared<StableConnection>("bench", 0, 1 << 20));
        bool connected = false;
        // Registered before Connect so the event cannot be missed. The flag is a plain bool, which
        // relies on the listener running on this thread, from Drain.
        socket_->onConnected.AddListener([&connected] { connected = true; });
        socket_->Connect(server_.Address());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!connected && std::chrono::steady_clock::now() < deadline) {
            mainContext_.Drain();
            std::this_thread::yield();
        }
        if (!connected) throw std::runtime_error("The stable connection did not come up.");
    }
    ~StableClient()
    {
        // The order matters: dispose first, then run what is still queued, and only then withdraw
        // the context, which is destroyed with this object.
        socket_->Dispose();
        mainContext_.Drain();
        Engine::DispatchContext::SetCurrent(nullptr);
    }

    Orvane::Network::TcpSocket& Socket() { return *socket_; }

private:
    // Declared first, so the server is up before the constructor body asks for its address and
    // outlives the socket and the context.
    Orvane::Network::Testing::StableServer server_;
    Engine::DispatchContext mainContext_;
    std::shared_ptr<Orvane::Network::TcpSocket> socket_;
};

void StableTcpSend(benchmark::State& state)
{
    const std::vector<uint8_t> payload = Payload(static_cast<size_t>(state.range(0)));
    const auto size = static_cast<int32_t>(payload.size());
    StableClient client;
    ByteBuffer buffer(size, Endianness::Little);
    for (auto _ : state) {
        // Send leaves the buffer empty, so each pass refills it; this copy is part of the measured
        // time.
        buffer.WriteFrom(payload, 0, size);
        client.Socket().Send(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void Rc4Process(benchmark::State& state)
{
    std::vector<uint8_t> payload = Payload(static_cast<size_t>(state.range(0)));
    const std::array<uint8_t, 32> key = StableConnection::GenerateRC4Key(0x0123456789ABCDEFull);
    RC4 cipher(key);
    for (auto _ : state) {
        // Works in place, so each pass processes the previous pass's output while the key stream
        // runs on. Key setup stays outside the timing.
        cipher.Process(payload);
        benchmark::DoNotOptimize(payload.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Sizes run 64, 256, 1024, 4096, 16384, 65536. Wall time sets the rate, because CPU time would
// miss waiting on the socket.
BENCHMARK(RawTcpSend)->RangeMultiplier(4)->Range(64, 64 << 10)->UseRealTime();
BENCHMARK(StableTcpSend)->RangeMultiplier(4)->Range(64, 64 << 10)->UseRealTime();
BENCHMARK(Rc4Process)->RangeMultiplier(4)->Range(64, 64 << 10);

}  // namespace
