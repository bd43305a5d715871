// ws_server: our WebSocket server on 127.0.0.1 until SIGINT or SIGTERM.
// Plain, it echoes every message; with --stable it speaks the stable
// connection (through the gateway to a stable-connection server) and
// echoes every stream byte back to its session.
//
//   ws_server [--port N] [--cert chain.pem --key key.pem] [--stable]
//
// Prints "listening on <url>" once it accepts connections.

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "tests/support/ws_server/ws_stable_gateway.h"
#include "tests/support/ws_server/ws_test_server.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: ws_server [--port N] [--cert chain.pem --key key.pem] [--stable]\n");
    return 2;
}

void WaitForSignal()
{
    boost::asio::io_context signals;
    boost::asio::signal_set stop(signals, SIGINT, SIGTERM);
    stop.async_wait([](const boost::system::error_code&, int) {});
    signals.run();
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace Orvane::Network::Testing;
    WsServerOptions options;
    bool stable = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--stable") {
            stable = true;
            continue;
        }
        if (i + 1 >= argc) {
            return Usage();
        }
        const char* value = argv[++i];
        if (argument == "--port") {
            options.port = static_cast<uint16_t>(std::strtoul(value, nullptr, 10));
        } else if (argument == "--cert") {
            options.certificateChainFile = value;
        } else if (argument == "--key") {
            options.privateKeyFile = value;
        } else {
            return Usage();
        }
    }
    try {
        std::string url;
        std::unique_ptr<WsStableGateway> gateway;
        std::unique_ptr<WsTestServer> server;
        if (stable) {
            gateway = std::make_unique<WsStableGateway>(options);
            StableServer& backend = gateway->Backend();
            backend.SetStreamHandler(
                [&backend](int32_t sessionId, std::span<const uint8_t> bytes) { backend.Send(sessionId, bytes); });
            url = gateway->Url();
        } else {
            server = std::make_unique<WsTestServer>(options);
            url = server->Url();
        }
        std::printf("listening on %s\n", url.c_str());
        std::fflush(stdout);
        WaitForSignal();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ws_server: %s\n", error.what());
        return 1;
    }
    return 0;
}
