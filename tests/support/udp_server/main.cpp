// udp_server: our UDP session server on 127.0.0.1 until SIGINT or SIGTERM.
// It echoes every message back to its client, or with --frames answers each
// frame of a message session with one incoming record of that id carrying
// the frame's fields.
//
//   udp_server [--port N] [--frames ID]
//
// Prints "listening on 127.0.0.1:<port>" once it accepts datagrams.

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "tests/support/udp_server/udp_test_server.h"

namespace {

// A whole decimal number within [low, high].
bool ParseNumber(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv)
{
    uint16_t port = 0;
    Orvane::Network::Testing::UdpServerBehaviour behaviour;
    bool valid = argc % 2 == 1;  // options come in pairs
    for (int at = 1; valid && at < argc; at += 2) {
        const std::string_view option(argv[at]);
        long value = 0;
        if (option == "--port" && ParseNumber(argv[at + 1], 0, 65535, value)) {
            port = static_cast<uint16_t>(value);
        } else if (option == "--frames" && ParseNumber(argv[at + 1], INT16_MIN, INT16_MAX, value)) {
            behaviour.frameReplyId = static_cast<int16_t>(value);
        } else {
            valid = false;
        }
    }
    if (!valid) {
        std::fprintf(stderr, "usage: udp_server [--port N] [--frames ID]\n");
        return 2;
    }
    try {
        Orvane::Network::Testing::UdpTestServer server(behaviour, port);
        std::printf("listening on %s\n", server.Address().c_str());
        std::fflush(stdout);

        boost::asio::io_context signals;
        boost::asio::signal_set stop(signals, SIGINT, SIGTERM);
        stop.async_wait([](const boost::system::error_code&, int) {});
        signals.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "udp_server: %s\n", error.what());
        return 1;
    }
    return 0;
}
