#include "platform/web/certificate_handler.h"

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/exception_text.h"
#include "platform/core/log.h"
#include "platform/web/tls_setup.h"

namespace Engine {

namespace Detail {

namespace {

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct StoreContextFree {
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};
struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};

bool IsIpAddress(const std::string& host)
{
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The host of the URL `easy` is connecting to. Redirects change it, and
// curl sets up a new TLS context for each new connection, so this is read
// when the context is set up. IPv6 literals lose their brackets.
std::string ConnectionHost(CURL* easy)
{
    char* effectiveUrl = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effectiveUrl) != CURLE_OK || effectiveUrl == nullptr) {
        return {};
    }
    std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, effectiveUrl, 0) != CURLUE_OK) return {};
    char* hostText = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &hostText, 0) != CURLUE_OK) return {};
    std::unique_ptr<char, CurlTextFree> owned(hostText);
    std::string host(hostText);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return host;
}

}  // namespace

// One server certificate under verification during a handshake: the trust
// store, the intermediates the server sent, and the connection's host.
class CertificateCheck {
public:
    CertificateCheck(X509_STORE* trust, STACK_OF(X509) * untrusted, const std::string& host)
        : trust_(trust), untrusted_(untrusted), host_(host)
    {
    }

    // OpenSSL's verify-callback contract: 1 accepts, 0 rejects with the
    // reason recorded on `storeContext`. The chain is verified first, as the
    // handshake would without a hook; only a chain that passes reaches the
    // handler.
    static int Run(X509_STORE_CTX* storeContext, CertificateHandler& handler, const std::string& host)
    {
        const int verdict = X509_verify_cert(storeContext);
        if (verdict != 1) return verdict;

        X509* leaf = X509_STORE_CTX_get0_cert(storeContext);
        const int length = i2d_X509(leaf, nullptr);
        if (length <= 0) return Reject(storeContext);
        std::vector<uint8_t> der(static_cast<size_t>(length));
        unsigned char* out = der.data();
        i2d_X509(leaf, &out);

        const CertificateCheck check(X509_STORE_CTX_get0_store(storeContext), X509_STORE_CTX_get0_untrusted(storeContext),
                                     host);
        bool accepted = false;
        handler.activeCheck_ = &check;
        try {
            accepted = handler.ValidateCertificate(der);
        } catch (...) {
            Log::Error("the certificate handler raised " + DescribeCurrentException());
        }
        handler.activeCheck_ = nullptr;
        return accepted ? 1 : Reject(storeContext);
    }

    bool Validate(std::span<const uint8_t> certificateData) const
    {
        if (host_.empty() || certificateData.empty()) return false;
        const unsigned char* in = certificateData.data();
        std::unique_ptr<X509, X509Free> certificate(d2i_X509(nullptr, &in, static_cast<long>(certificateData.size())));
        if (!certificate || in != certificateData.data() + certificateData.size()) return false;

        std::unique_ptr<X509_STORE_CTX, StoreContextFree> context(X509_STORE_CTX_new());
        if (!context || X509_STORE_CTX_init(context.get(), trust_, certificate.get(), untrusted_) != 1) return false;
        X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
        X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
        const int hostSet = IsIpAddress(host_) ? X509_VERIFY_PARAM_set1_ip_asc(parameters, host_.c_str())
                                               : X509_VERIFY_PARAM_set1_host(parameters, host_.c_str(), host_.size());
        return hostSet == 1 && X509_verify_cert(context.get()) == 1;
    }

private:
    static int Reject(X509_STORE_CTX* storeContext)
    {
        X509_STORE_CTX_set_error(storeContext, X509_V_ERR_APPLICATION_VERIFICATION);
        return 0;
    }

    X509_STORE* trust_;
    STACK_OF(X509) * untrusted_;
    const std::string& host_;
};

namespace {

int VerifyServerCertificate(X509_STORE_CTX* storeContext, void* userData)
{
    auto* target = static_cast<CertificateHookTarget*>(userData);
    // Held here: the handler may drop the transfer's own reference.
    std::shared_ptr<CertificateHandler> handler = target->handler;
    if (!handler) {  // the transfer was cancelled
        X509_STORE_CTX_set_error(storeContext, X509_V_ERR_APPLICATION_VERIFICATION);
        return 0;
    }
    try {
        return CertificateCheck::Run(storeContext, *handler, target->host);
    } catch (...) {
        Log::Error("certificate verification failed: " + DescribeCurrentException());
        X509_STORE_CTX_set_error(storeContext, X509_V_ERR_APPLICATION_VERIFICATION);
        return 0;
    }
}

CURLcode OnSslContext(CURL* easy, void* sslContext, void* userData)
{
    auto* target = static_cast<CertificateHookTarget*>(userData);
    try {
        target->host = ConnectionHost(easy);
    } catch (...) {
        return CURLE_ABORTED_BY_CALLBACK;
    }
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), &VerifyServerCertificate, target);
    return CURLE_OK;
}

}  // namespace

CURLcode InstallCertificateHook(CURL* easy, CertificateHookTarget& target)
{
    CURLcode code = curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &target);
    // A pooled connection was validated by someone else's rules, and one
    // left in the pool would carry this handler's verdict to others.
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    // A resumed session skips certificate verification.
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    return code;
}

}  // namespace Detail

bool CertificateHandler::ValidateWithPlatformRules(std::span<const uint8_t> certificateData) const
{
    return activeCheck_ != nullptr && activeCheck_->Validate(certificateData);
}

}  // namespace Engine
