// udp_server: our UDP session server on 127.0.0.1, echoing every message
// back to its client, until SIGINT or SIGTERM.
//
//   udp_server [--port N]
//
// Prints "listening on 127.0.0.1:<port>" once it accepts datagrams.

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "tests/support/udp_server/udp_test_server.h"

int main(int argc, char** argv)
{
    uint16_t port = 0;
    if (argc == 3 && std::string_view(argv[1]) == "--port") {
        port = static_cast<uint16_t>(std::strtoul(argv[2], nullptr, 10));
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: udp_server [--port N]\n");
        return 2;
    }
    try {
        Orvane::Network::Testing::UdpTestServer server({}, port);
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
