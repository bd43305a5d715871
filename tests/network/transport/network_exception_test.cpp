/*
 * Checks how network failures are turned into text and into one set of error numbers. The
 * exception tests build each exception around an inner error, or none, and compare ToString() with
 * what(). The web exception tests add close and error details step by step to show which one
 * decides the text. The socket error tests feed errno values and Boost.Asio codes through the
 * conversions and expect the same number for the same failure, with -1 for a code that has no
 * counterpart.
 */
#include "network/transport/network_exception.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

#include <cerrno>

#include "network/transport/socket_error.h"

namespace Orvane::Network {
namespace {

TEST(NetworkException, CarriesTheFlagAndNoText)
{
    EXPECT_TRUE(NetworkException(true).isPurposely);
    EXPECT_FALSE(NetworkException().isPurposely);
    EXPECT_EQ(NetworkException().ToString(), "");
    EXPECT_STREQ(NetworkException().what(), "");
}

TEST(NetworkException, TcpAndUdpTextIsTheInnerErrorsText)
{
    EXPECT_EQ(TcpException().ToString(), "");
    EXPECT_EQ(UdpException(true).ToString(), "");

    // The inner error is printed as its type name, a colon and its what() text, which itself ends
    // in the number in parentheses.
    const TcpException tcp(false, std::make_exception_ptr(SocketException(SocketError::ConnectionReset)));
    EXPECT_FALSE(tcp.isPurposely);
    EXPECT_EQ(tcp.ToString(), "Orvane::Network::SocketException: Connection reset by peer (10054)");
    EXPECT_STREQ(tcp.what(), tcp.ToString().c_str());

    const UdpException udp(false, std::make_exception_ptr(SocketException(SocketError::TimedOut)));
    EXPECT_EQ(udp.ToString(), "Orvane::Network::SocketException: Connection timed out (10060)");

    // An int is no std::exception and has neither message nor usable type name, so a fixed text
    // stands in.
    const TcpException other(false, std::make_exception_ptr(42));
    EXPECT_EQ(other.ToString(), "unknown exception");
}

TEST(NetworkException, InnerSocketErrorKeepsItsNumber)
{
    // A purposeful close can still carry an inner error; Success has the number 0, which must
    // survive the trip through exception_ptr.
    const TcpException purposeful(true, std::make_exception_ptr(SocketException(SocketError::Success)));
    try {
        std::rethrow_exception(purposeful.innerException);
    } catch (const SocketException& error) {
        EXPECT_EQ(error.ErrorCode(), 0);
    }
}

TEST(NetworkException, WebTextPrefersCloseThenErrorExceptionThenMessage)
{
    WebException closed;
    // An empty reason is printed as nothing, which leaves "Reason: ." with the full stop.
    closed.closeArgs({1006, ""});
    EXPECT_EQ(closed.ToString(), "CloseCode: 1006, Reason: .");

    WebException errored;
    // With both a message and an exception present, "socket failed" is left out and the
    // exception's type and text are used.
    errored.errorArgs({"socket failed", std::make_exception_ptr(std::runtime_error("boom"))});
    EXPECT_EQ(errored.ToString(), "Error: std::runtime_error: boom.");
    // The same object now holds both kinds of details. The close details win, and what() follows
    // them, so the text is not frozen by the earlier ToString() call.
    errored.closeArgs({1000, "bye"});
    EXPECT_EQ(errored.ToString(), "CloseCode: 1000, Reason: bye.");
    EXPECT_STREQ(errored.what(), "CloseCode: 1000, Reason: bye.");

    WebException messageOnly;
    messageOnly.errorArgs({"no route", nullptr});
    EXPECT_EQ(messageOnly.ToString(), "ErrorMessage: no route.");

    // A time-out without any client event still has a text.
    EXPECT_EQ(WebException().ToString(), "ErrorMessage: .");
}

TEST(SocketError, OsNumbersMapToTheStandardNumbering)
{
    // ECONNRESET and EPIPE share 10054, so the mapping cannot be reversed. EACCES shows the
    // fallback of -1.
    const std::pair<int, int32_t> cases[] = {
        {0, 0},          {ECONNRESET, 10054},   {EPIPE, 10054},  {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061}, {ENETUNREACH, 10051}, {EHOSTUNREACH, 10065}, {EACCES, -1},
    };
    for (const auto& [osError, number] : cases) {
        EXPECT_EQ(static_cast<int32_t>(SocketErrorFromErrno(osError)), number) << osError;
        const SocketException fromErrno = SocketException::FromErrno(osError);
        EXPECT_EQ(fromErrno.ErrorCode(), number);
        // The original errno is kept beside the mapped number, so EPIPE and ECONNRESET can still
        // be told apart.
        EXPECT_EQ(fromErrno.NativeErrorCode(), osError);
        const boost::system::error_code code(osError, boost::system::system_category());
        EXPECT_EQ(static_cast<int32_t>(SocketErrorFromErrorCode(code)), number) << osError;
    }
}

TEST(SocketError, LibraryCodesMapResolverFailuresAndEndOfStream)
{
    namespace error = boost::asio::error;
    // Asio's resolver and end-of-stream codes belong to categories other than the system one, so
    // the conversion cannot go by the bare value. An orderly end of stream counts as a reset,
    // 10054, and a default code means success.
    const std::pair<boost::system::error_code, int32_t> cases[] = {
        {error::host_not_found, 11001},
        {error::host_not_found_try_again, 11001},
        {error::service_not_found, 11001},
        {error::eof, 10054},
        {error::connection_reset, 10054},
        {error::broken_pipe, 10054},
        {error::timed_out, 10060},
        {error::connection_refused, 10061},
        {error::network_unreachable, 10051},
        {error::host_unreachable, 10065},
        {error::operation_aborted, -1},
        {{}, 0},
    };
    for (const auto& [code, number] : cases) {
        EXPECT_EQ(SocketException::FromErrorCode(code).ErrorCode(), number) << code.message();
    }
}

TEST(SocketError, TextNamesTheErrorAndItsNumber)
{
    EXPECT_STREQ(SocketException(SocketError::HostNotFound).what(), "Host not found (11001)");
    // The system's wording may differ, so only the ending is fixed. The ending with its leading
    // space is 5 characters, so a longer text must also hold a description.
    const std::string unknown = SocketException::FromErrno(EACCES).what();
    EXPECT_TRUE(unknown.ends_with("(-1)")) << unknown;
    EXPECT_GT(unknown.size(), 5u);
}

}  // namespace
}  // namespace Orvane::Network
