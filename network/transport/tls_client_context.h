#pragma once
// The TLS client side of a TCP transport: an OpenSSL context that trusts
// the system roots plus any roots the application adds, verifies the peer
// (chain, validity and host name) and speaks TLS 1.2 or later.
//
// There is deliberately no way to accept a certificate that fails
// validation: an application (or a test) with a root of its own adds it as
// an additional trusted root.
//
// Thread safety: build a context on any thread; afterwards it is only read
// (by the network I/O thread) and may be shared by the streams of a socket.

#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>

#include <openssl/ssl.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Orvane::Network {

// A TLS handshake that failed, usually because the server's certificate did
// not validate; the text names the host and the reason. Carried as the
// inner error of a TcpException.
class TlsException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TlsClientContext {
public:
    // Throws TlsException when a root is not a valid PEM certificate or the
    // system roots cannot be located.
    explicit TlsClientContext(const std::vector<std::string>& additionalRootsPem);

    boost::asio::ssl::context& Native() noexcept { return context_; }

    // Prepares one connection: sends `targetHost` as the server name (SNI,
    // not for IP literals) and makes the certificate check match it as a
    // host name or an IP address.
    static void PrepareConnection(SSL* ssl, const std::string& targetHost);
    // The text of a failed handshake: the verification result when the
    // certificate was refused, else the TLS error.
    static std::string DescribeFailure(SSL* ssl, std::string_view targetHost, const boost::system::error_code& error);

private:
    boost::asio::ssl::context context_;
};

}  // namespace Orvane::Network
