/*
 * Builds the message texts of the network errors. The TCP and UDP errors fix theirs at
 * construction from the wrapped error, while WebException rebuilds its text through Describe
 * whenever close or error data is stored.
 */
#include "network/transport/network_exception.h"

#include <fmt/format.h>

#include "platform/core/exception_text.h"

namespace Orvane::Network {

std::string DescribeInnerException(const std::exception_ptr& error)
{
    if (!error) {
        return {};
    }
    try {
        // An exception_ptr can't be inspected directly, so it is rethrown to make the error
        // current for DescribeCurrentException.
        std::rethrow_exception(error);
    } catch (...) {
        return Engine::DescribeCurrentException();
    }
}

// The base is initialised first, so the text is read from the parameter before the member's
// initialiser moves it away.
TcpException::TcpException(bool isPurposely, std::exception_ptr innerException)
    : NetworkException(isPurposely, DescribeInnerException(innerException)), innerException(std::move(innerException))
{
}

UdpException::UdpException(bool isPurposely, std::exception_ptr innerException)
    : NetworkException(isPurposely, DescribeInnerException(innerException)), innerException(std::move(innerException))
{
}

WebException::WebException(bool isPurposely) : NetworkException(isPurposely)
{
    // Gives a fresh object the text "ErrorMessage: ." until data arrives.
    Describe();
}

void WebException::closeArgs(CloseEventArgs args)
{
    closeArgs_ = std::move(args);
    Describe();
}

void WebException::errorArgs(ErrorEventArgs args)
{
    errorArgs_ = std::move(args);
    Describe();
}

void WebException::Describe()
{
    if (closeArgs_) {
        SetText(fmt::format("CloseCode: {}, Reason: {}.", closeArgs_->code, closeArgs_->reason));
    } else if (errorArgs_ && errorArgs_->exception) {
        SetText(fmt::format("Error: {}.", DescribeInnerException(errorArgs_->exception)));
    } else {
        // Also when no error event was recorded (a time-out): an empty message.
        SetText(fmt::format("ErrorMessage: {}.", errorArgs_ ? errorArgs_->message : std::string()));
    }
}

}  // namespace Orvane::Network
