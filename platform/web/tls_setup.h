#pragma once
// Internal to platform/web: how a transfer sets up TLS on its curl handle.

#include <curl/curl.h>

#include <memory>
#include <string>

namespace Engine {
class CertificateHandler;
}  // namespace Engine

namespace Engine::Detail {

// Peer and host verification on, trusting the system store plus the extra
// roots of WebTrust. Returns the first failing option's code.
CURLcode ApplyTrustedRoots(CURL* easy);

// What the TLS hook of one transfer works with. Owned by the transfer and
// kept until its curl handle is cleaned up.
struct CertificateHookTarget {
    std::shared_ptr<CertificateHandler> handler;
    std::string host;  // of the connection being set up
};

// Makes every TLS handshake of `easy` ask target.handler once the platform's
// own checks have passed; the transfer opens fresh connections that it does
// not leave for reuse, and never resumes a TLS session, so no certificate
// escapes the handler. Returns the first failing option's code.
CURLcode InstallCertificateHook(CURL* easy, CertificateHookTarget& target);

}  // namespace Engine::Detail
