/*
 * Checks how address text turns into scheme, host and port. FromAddress takes a loose form: it
 * trims blanks, puts http in front when no scheme is given, drops user info, and fills a missing
 * port from the scheme (80 for http and ws, 443 for https and wss). Parse and TryParse add no
 * scheme, so text without one is refused there: Parse throws, TryParse gives a false result.
 */
#include "network/transport/uri.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"

namespace Orvane::Network {
namespace {

TEST(Uri, AddressRules)
{
    struct Case {
        std::string_view address;
        std::string_view scheme;
        std::string_view host;
        int32_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:9000", "http", "127.0.0.1", 9000},
        {"localhost:9000", "http", "localhost", 9000},
        {"game.example.com:9000", "http", "game.example.com", 9000},
        {"game.example.com", "http", "game.example.com", 80},
        {"127.0.0.1", "http", "127.0.0.1", 80},
        {"  localhost:7 ", "http", "localhost", 7},
        {"http://host:8080/path?q=1", "http", "host", 8080},
        {"tcp://10.0.0.2:5000", "tcp", "10.0.0.2", 5000},
        {"HTTP://Host", "http", "Host", 80},
        {"https://secure.example.com", "https", "secure.example.com", 443},
        {"ws://socket.example.com", "ws", "socket.example.com", 80},
        {"wss://socket.example.com/game", "wss", "socket.example.com", 443},
        {"http://user:pw@host:81", "http", "host", 81},
        {"http://host:", "http", "host", 80},
    };
    for (const Case& c : cases) {
        const Uri uri = Uri::FromAddress(c.address);
        EXPECT_EQ(uri.Scheme(), c.scheme) << c.address;
        EXPECT_EQ(uri.Host(), c.host) << c.address;
        EXPECT_EQ(uri.Port(), c.port) << c.address;
    }
}

TEST(Uri, AddedSchemeShowsInTheTextForm)
{
    EXPECT_EQ(Uri::FromAddress("localhost:9000").ToString(), "http://localhost:9000");
    EXPECT_EQ(Uri::FromAddress("ws://a:1/x").ToString(), "ws://a:1/x");
}

TEST(Uri, ParseKeepsSchemeWithoutAuthority)
{
    const Uri uri = Uri::Parse("mailto:someone");
    EXPECT_EQ(uri.Scheme(), "mailto");
    EXPECT_EQ(uri.Host(), "");
    // -1 stands for a port that is neither written nor known from the scheme.
    EXPECT_EQ(uri.Port(), -1);
    EXPECT_EQ(Uri::Parse("custom://h").Port(), -1);
    EXPECT_FALSE(Uri::TryParse("127.0.0.1:9000"));
    EXPECT_FALSE(Uri::TryParse("host"));
}

TEST(Uri, RejectsAddressesWithoutUsableHostOrPort)
{
    // Bracketed IPv6 hosts are refused even with a valid port.
    for (std::string_view bad : {"", "host:99999", "host:12ab", "http://", "http://:80", "[::1]:80", "http://[::1]:80",
                                 "bad host:80", "host:-1"}) {
        EXPECT_THROW(Uri::FromAddress(bad), Engine::ArgumentException) << bad;
    }
    EXPECT_THROW(Uri::Parse("no scheme"), Engine::ArgumentException);
}

}  // namespace
}  // namespace Orvane::Network
