#pragma once
// Socket errors in the standard socket-error numbering, which the game code
// compares against (10054 connection lost, 10060 time-out, 0 purposeful
// close). OS error numbers are mapped once, here:
//
//   ECONNRESET, EPIPE, end of stream  -> 10054 ConnectionReset
//   ETIMEDOUT                         -> 10060 TimedOut
//   ECONNREFUSED                      -> 10061 ConnectionRefused
//   ENETUNREACH                       -> 10051 NetworkUnreachable
//   EHOSTUNREACH                      -> 10065 HostUnreachable
//   name resolution failure           -> 11001 HostNotFound
//   anything else                     -> -1 Unknown (the OS number is kept)
//
// Immutable value types; any thread.

#include <boost/system/error_code.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Orvane::Network {

enum class SocketError : int32_t {
    Unknown = -1,
    Success = 0,
    NetworkUnreachable = 10051,
    ConnectionReset = 10054,
    TimedOut = 10060,
    ConnectionRefused = 10061,
    HostUnreachable = 10065,
    HostNotFound = 11001,
};

// The standard number for an OS errno value.
SocketError SocketErrorFromErrno(int osError);
// The standard number for an error code of the socket library, resolver
// categories included.
SocketError SocketErrorFromErrorCode(const boost::system::error_code& error);

// A socket error carried as the inner error of TcpException and UdpException.
// what() is the error's text followed by its number in brackets,
// e.g. "Connection reset by peer (10054)".
class SocketException : public std::runtime_error {
public:
    // A mapped error with its fixed text.
    explicit SocketException(SocketError error);
    static SocketException FromErrno(int osError);
    static SocketException FromErrorCode(const boost::system::error_code& error);

    SocketError Error() const noexcept { return error_; }
    int32_t ErrorCode() const noexcept { return static_cast<int32_t>(error_); }
    // The OS or library number behind the error; 0 when built from a number.
    int32_t NativeErrorCode() const noexcept { return nativeErrorCode_; }

private:
    SocketException(SocketError error, int32_t nativeErrorCode, const std::string& nativeText);

    SocketError error_;
    int32_t nativeErrorCode_;
};

}  // namespace Orvane::Network
