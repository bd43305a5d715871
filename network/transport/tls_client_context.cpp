/*
 * Sets up OpenSSL for client connections and explains failed handshakes. The constructor loads the
 * trusted roots and turns on peer verification once; PrepareConnection then adds the expected host
 * to each session before its handshake. OpenSSL checks the certificate during the handshake and
 * keeps the result in the session, where DescribeFailure reads it.
 */
#include "network/transport/tls_client_context.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/verify_context.hpp>

#include <openssl/x509v3.h>

#include <fmt/format.h>

namespace Orvane::Network {
namespace {

// Only parses the text, without a DNS lookup: "localhost" is a host name here, not an address.
bool IsIpLiteral(const std::string& host)
{
    boost::system::error_code error;
    boost::asio::ip::make_address(host, error);
    return !error;
}

// Accepts exactly what OpenSSL verified: the chain leads to a trusted root,
// every certificate is valid now and the leaf matches the target host.
bool ValidateServerCertificate(bool preverified, boost::asio::ssl::verify_context&) { return preverified; }

}  // namespace

TlsClientContext::TlsClientContext(const std::vector<std::string>& additionalRootsPem)
    : context_(boost::asio::ssl::context::tls_client)
{
    boost::system::error_code error;
    SSL_CTX_set_min_proto_version(context_.native_handle(), TLS1_2_VERSION);
    context_.set_default_verify_paths(error);
    if (error) {
        throw TlsException(fmt::format("The system's trusted roots cannot be loaded: {}", error.message()));
    }
    for (const std::string& pem : additionalRootsPem) {
        context_.add_certificate_authority(boost::asio::buffer(pem), error);
        if (error) {
            throw TlsException(fmt::format("An additional trusted root is not a PEM certificate: {}", error.message()));
        }
    }
    // With verify_peer a refused certificate makes the client handshake fail, instead of just
    // leaving a result to be queried.
    context_.set_verify_mode(boost::asio::ssl::verify_peer);
    context_.set_verify_callback(&ValidateServerCertificate);
}

void TlsClientContext::PrepareConnection(SSL* ssl, const std::string& targetHost)
{
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    if (IsIpLiteral(targetHost)) {
        // The address is compared with the certificate's IP entries. The return skips SNI, which
        // carries host names only.
        X509_VERIFY_PARAM_set1_ip_asc(param, targetHost.c_str());
        return;
    }
    SSL_set_tlsext_host_name(ssl, targetHost.c_str());
    // A wildcard must be a whole label: "*.example.com" can match, "w*.example.com" cannot.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // Without an expected name, a certificate issued for some other host by a trusted root would
    // pass.
    SSL_set1_host(ssl, targetHost.c_str());
}

std::string TlsClientContext::DescribeFailure(SSL* ssl, std::string_view targetHost,
                                              const boost::system::error_code& error)
{
    const long verifyResult = SSL_get_verify_result(ssl);
    // The result is also X509_V_OK when the handshake failed before a certificate was checked; the
    // TLS error then gives the reason.
    if (verifyResult != X509_V_OK) {
        return fmt::format("TLS handshake with {} failed: certificate refused: {}", targetHost,
                           X509_verify_cert_error_string(verifyResult));
    }
    return fmt::format("TLS handshake with {} failed: {}", targetHost, error.message());
}

}  // namespace Orvane::Network
