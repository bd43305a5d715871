/*
 * Turns OS errno values and Boost.Asio error codes into SocketError numbers and builds the
 * exceptions that carry them. Codes that merely wrap an OS number are handed on to the errno
 * mapping, so both routes agree. Both factories keep the native number beside the mapped error and
 * end in the private constructor, which composes the what() text.
 */
#include "network/transport/socket_error.h"

#include <boost/asio/error.hpp>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace Orvane::Network {
namespace {

const char* FixedText(SocketError error)
{
    switch (error) {
    case SocketError::Success: return "Success";
    case SocketError::NetworkUnreachable: return "Network is unreachable";
    case SocketError::ConnectionReset: return "Connection reset by peer";
    case SocketError::TimedOut: return "Connection timed out";
    case SocketError::ConnectionRefused: return "Connection refused";
    case SocketError::HostUnreachable: return "No route to host";
    case SocketError::HostNotFound: return "Host not found";
    case SocketError::Unknown: break;
    }
    // Reached for Unknown and for a value cast from outside the enum. With no default label above,
    // a compiler can warn about a new enumerator that has no text.
    return "Unknown socket error";
}

std::string Describe(SocketError error, const std::string& nativeText)
{
    // Native text stands in only where the mapping lost the meaning: EACCES maps to Unknown, so
    // what() is the system's message followed by "(-1)".
    const std::string text = error == SocketError::Unknown && !nativeText.empty() ? nativeText : FixedText(error);
    return fmt::format("{} ({})", text, static_cast<int32_t>(error));
}

}  // namespace

SocketError SocketErrorFromErrno(int osError)
{
    switch (osError) {
    case 0: return SocketError::Success;
    case ECONNRESET:
    case EPIPE: return SocketError::ConnectionReset;
    case ETIMEDOUT: return SocketError::TimedOut;
    case ECONNREFUSED: return SocketError::ConnectionRefused;
    case ENETUNREACH: return SocketError::NetworkUnreachable;
    case EHOSTUNREACH: return SocketError::HostUnreachable;
    default: return SocketError::Unknown;
    }
}

SocketError SocketErrorFromErrorCode(const boost::system::error_code& error)
{
    if (!error) {
        return SocketError::Success;
    }
    const boost::system::error_category& category = error.category();
    // The category is tested before the value because numbers overlap between categories; a
    // resolver code read as an errno would name an unrelated error.
    if (category == boost::asio::error::get_netdb_category() ||
        category == boost::asio::error::get_addrinfo_category()) {
        return SocketError::HostNotFound;
    }
    if (category == boost::asio::error::get_misc_category()) {
        // End of stream has no errno of its own, hence this special case.
        return error == boost::asio::error::eof ? SocketError::ConnectionReset : SocketError::Unknown;
    }
    if (category == boost::system::system_category() || category == boost::system::generic_category()) {
        return SocketErrorFromErrno(error.value());
    }
    return SocketError::Unknown;
}

SocketException::SocketException(SocketError error) : SocketException(error, 0, {}) {}

SocketException::SocketException(SocketError error, int32_t nativeErrorCode, const std::string& nativeText)
    : std::runtime_error(Describe(error, nativeText)), error_(error), nativeErrorCode_(nativeErrorCode)
{
}

SocketException SocketException::FromErrno(int osError)
{
    return SocketException(SocketErrorFromErrno(osError), osError, std::system_category().message(osError));
}

SocketException SocketException::FromErrorCode(const boost::system::error_code& error)
{
    return SocketException(SocketErrorFromErrorCode(error), error.value(), error.message());
}

}  // namespace Orvane::Network
