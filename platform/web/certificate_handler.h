#pragma once
// CertificateHandler: a request's own say over the server certificates of
// its TLS connections, on top of the platform's validation.
//
// The platform always validates a server certificate itself (chain to a
// trusted root, validity period, host name: see web_trust.h for the roots).
// A handler is asked only after those checks have passed and can only narrow
// them: returning false fails the request with a ConnectionError. There is no
// way to accept a certificate the platform rejected.
//
// A request with a handler always opens its own connections and never resumes
// a TLS session, so the handler sees every certificate the request relies on;
// a request without one may reuse pooled connections.
//
// Threading and lifetime: main thread only. ValidateCertificate runs inside
// the per-frame web pump, during the handshake; it must not dispose the
// request that owns it. The request owns its handler (one handler per
// request) and destroys it when the request is disposed. An exception
// leaving ValidateCertificate is logged and counts as a rejection.

#include <cstdint>
#include <span>

namespace Engine {

namespace Detail {
class CertificateCheck;
}  // namespace Detail

class CertificateHandler {
public:
    CertificateHandler() = default;
    virtual ~CertificateHandler() = default;
    CertificateHandler(const CertificateHandler&) = delete;
    CertificateHandler& operator=(const CertificateHandler&) = delete;

    // Asked once per TLS handshake with the server's certificate (DER bytes).
    // True accepts it.
    virtual bool ValidateCertificate(std::span<const uint8_t> certificateData) = 0;

protected:
    // The platform's standard validation of `certificateData` for the
    // handshake being checked: a chain through the intermediates the server
    // sent to a trusted root, every certificate inside its validity period,
    // usable for a TLS server, and issued for the host of the connection (DNS
    // name or IP address). Meaningful only inside ValidateCertificate; false
    // anywhere else and for bytes that are not one DER certificate.
    bool ValidateWithPlatformRules(std::span<const uint8_t> certificateData) const;

private:
    friend class Detail::CertificateCheck;
    const Detail::CertificateCheck* activeCheck_ = nullptr;  // set only during ValidateCertificate
};

}  // namespace Engine
