// WebSocket messages per second on loopback, round trip: the transport
// sends a batch of binary messages from the main thread and runs frames
// (Update polls the client) until every echo came back through onRead.
//   WebSocketEcho        plain ws:// to our Beast server, which echoes;
//   WebSocketStableEcho  the stable connection (RC4 both ways, resend
//                        buffer) through the gateway to the stable server,
//                        which echoes; one relay hop more than plain;
//   WebSocketTlsEcho     wss:// to our Beast server with the test CA.
// The figures are recorded in docs/websocket.md.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "network/bytes/byte_buffer.h"
#include "network/transport/web_socket.h"
#include "network/stable/stable_connection.h"
#include "platform/core/dispatch_context.h"
#include "platform/core/log.h"
#include "tests/support/test_certificates/test_certificates.h"
#include "tests/support/ws_server/ws_stable_gateway.h"
#include "tests/support/ws_server/ws_test_server.h"

namespace {

using Orvane::ByteToolkit::ByteBuffer;
using Orvane::ByteToolkit::Endianness;
using Orvane::Network::WebSocket;
using namespace Orvane::Network::Testing;

constexpr int BatchMessages = 100;

// One WebSocket transport on this thread as main thread, connected to `url`.
class Client {
public:
    explicit Client(const std::string& url, std::shared_ptr<StableConnection> stable = nullptr,
                    std::vector<std::string> roots = {})
    {
        Engine::Log::SetConsoleEnabled(false);
        Engine::DispatchContext::SetCurrent(&mainContext_);
        socket_ = std::make_shared<WebSocket>(1);
        socket_->SetFrameTimeSource([] { return 0.0f; });
        socket_->sslAdditionalTrustedRoots = std::move(roots);
        socket_->stableConnection(std::move(stable));
        socket_->onConnected.AddListener([this] { connected_ = true; });
        socket_->onRead.AddListener([this](ByteBuffer& buffer) {
            received_ += buffer.length();
            buffer.Reset();
        });
        socket_->Connect(url);
        if (!RunUntil([this] { return connected_; })) throw std::runtime_error("The WebSocket did not connect.");
    }
    ~Client()
    {
        socket_->Dispose();
        Engine::DispatchContext::SetCurrent(nullptr);
    }

    // Sends `count` messages of the payload and runs frames until their
    // echoes arrived.
    void RoundTrip(const std::vector<uint8_t>& payload, int count)
    {
        const int64_t expected = received_ + static_cast<int64_t>(payload.size()) * count;
        for (int i = 0; i < count; ++i) {
            buffer_.WriteFrom(payload, 0, static_cast<int32_t>(payload.size()));
            socket_->Send(buffer_);
        }
        if (!RunUntil([&] { return received_ >= expected; })) throw std::runtime_error("The echoes did not arrive.");
    }

private:
    template <class Done>
    bool RunUntil(const Done& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            mainContext_.Drain();
            socket_->Update();
        }
        return done();
    }

    Engine::DispatchContext mainContext_;
    std::shared_ptr<WebSocket> socket_;
    ByteBuffer buffer_{1024, Endianness::Little};
    bool connected_ = false;
    int64_t received_ = 0;
};

std::vector<uint8_t> Payload(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13);
    return bytes;
}

void Measure(benchmark::State& state, Client& client)
{
    const std::vector<uint8_t> payload = Payload(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        client.RoundTrip(payload, BatchMessages);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * BatchMessages);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * BatchMessages * state.range(0));
}

void WebSocketEcho(benchmark::State& state)
{
    WsTestServer server;
    Client client(server.Url());
    Measure(state, client);
}

void WebSocketStableEcho(benchmark::State& state)
{
    WsStableGateway gateway;
    StableServer& backend = gateway.Backend();
    backend.SetStreamHandler(
        [&backend](int32_t sessionId, std::span<const uint8_t> bytes) { backend.Send(sessionId, bytes); });
    Client client(gateway.Url(), std::make_shared<StableConnection>("bench", 0, 1 << 20));
    Measure(state, client);
}

void WebSocketTlsEcho(benchmark::State& state)
{
    static const TestCertificates certificates;
    WsServerOptions options;
    options.certificateChainFile = certificates.ServerChainFile();
    options.privateKeyFile = certificates.ServerKeyFile();
    WsTestServer server(options);
    Client client(server.Url("localhost"), nullptr, {certificates.CaPem()});
    Measure(state, client);
}

BENCHMARK(WebSocketEcho)->RangeMultiplier(16)->Range(64, 16 << 10)->UseRealTime();
BENCHMARK(WebSocketStableEcho)->RangeMultiplier(16)->Range(64, 16 << 10)->UseRealTime();
BENCHMARK(WebSocketTlsEcho)->RangeMultiplier(16)->Range(64, 16 << 10)->UseRealTime();

}  // namespace
