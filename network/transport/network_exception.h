#pragma once
// The error type of the network library. A NetworkException is never thrown:
// it travels to a socket's onError and to the stable connection's callbacks,
// held by NetworkExceptionPtr, and says why a connection ended.
//
// what() and ToString() give the text form: empty for the base,
// the inner error's "<type>: <what>" for TcpException and UdpException, the
// close or error text for WebException.
//
// Thread safety: TcpException and UdpException are immutable. A
// WebException is completed by its WebSocket transport on the main thread
// (close and error data) and read there.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace Orvane::Network {

class NetworkException : public std::exception {
public:
    explicit NetworkException(bool isPurposely = false) : isPurposely(isPurposely) {}

    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& ToString() const noexcept { return text_; }

    // True when the caller asked for the disconnect; false for every failure
    // and time-out.
    const bool isPurposely;

protected:
    NetworkException(bool isPurposely, std::string text) : isPurposely(isPurposely), text_(std::move(text)) {}
    void SetText(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

using NetworkExceptionPtr = std::shared_ptr<NetworkException>;

// "<demangled type>: <what()>" of a held error; empty when there is none or
// it describes itself as nothing.
std::string DescribeInnerException(const std::exception_ptr& error);

class TcpException : public NetworkException {
public:
    explicit TcpException(bool isPurposely = false, std::exception_ptr innerException = nullptr);

    // The underlying error, usually a SocketException; may be empty.
    const std::exception_ptr innerException;
};

class UdpException : public NetworkException {
public:
    explicit UdpException(bool isPurposely = false, std::exception_ptr innerException = nullptr);

    const std::exception_ptr innerException;
};

// The WebSocket client's close event.
struct CloseEventArgs {
    uint16_t code = 0;
    std::string reason;
};

// The WebSocket client's error event.
struct ErrorEventArgs {
    std::string message;
    std::exception_ptr exception;
};

class WebException : public NetworkException {
public:
    explicit WebException(bool isPurposely = false);

    // Set when the connection closed; the close text wins over the error.
    const std::optional<CloseEventArgs>& closeArgs() const noexcept { return closeArgs_; }
    void closeArgs(CloseEventArgs args);
    // Set when the client reported an error.
    const std::optional<ErrorEventArgs>& errorArgs() const noexcept { return errorArgs_; }
    void errorArgs(ErrorEventArgs args);

private:
    void Describe();

    std::optional<CloseEventArgs> closeArgs_;
    std::optional<ErrorEventArgs> errorArgs_;
};

}  // namespace Orvane::Network
