// stable_server: our stable-connection server on 127.0.0.1, echoing every
// client stream byte back to its session, until SIGINT or SIGTERM.
//
//   stable_server [--port N] [--cert chain.pem --key key.pem]
//
// Prints "listening on 127.0.0.1:<port>" once it accepts connections.

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "demo/stable_server/stable_server.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: stable_server [--port N] [--cert chain.pem --key key.pem]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Orvane::Network::Testing::StableServerOptions options;
    // Options come in pairs: the flag is read here and its value is taken by advancing i inside
    // the loop. A flag at the end of the line has no value and gets the usage text, even if its
    // name is known.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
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
        Orvane::Network::Testing::StableServer server(options);
        // The echo goes through Send, so it is encrypted, counted and kept for a resend like other
        // server output.
        server.SetStreamHandler([&server](int32_t sessionId, std::span<const uint8_t> bytes) {
            server.Send(sessionId, bytes);
        });
        std::printf("listening on %s\n", server.Address().c_str());
        // When stdout is a pipe the line would otherwise sit in the buffer while run() blocks
        // below.
        std::fflush(stdout);

        boost::asio::io_context signals;
        boost::asio::signal_set stop(signals, SIGINT, SIGTERM);
        stop.async_wait([](const boost::system::error_code&, int) {});
        // The signal wait is this context's only work, so run() returns after the first signal;
        // leaving the block then destroys the server, which joins its thread.
        signals.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "stable_server: %s\n", error.what());
        return 1;
    }
    return 0;
}
