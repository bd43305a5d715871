/*
 * Keeps one process-wide PEM text of extra root certificates and turns it, with the system store,
 * into the CA settings of a curl handle. AddTrustedRoots appends to the text and ApplyTrustedRoots
 * reads it at the moment of its call, so roots must be added before a handle is set up. With no
 * extra roots curl gets the system file's path; otherwise it gets both stores as one in-memory
 * bundle.
 */
#include "platform/web/web_trust.h"

#include <fstream>
#include <sstream>

#include "platform/engine/test_reset.h"
#include "platform/web/tls_setup.h"

namespace Engine {

namespace {

std::string& ExtraRoots()
{
    static std::string* roots = new std::string();  // never destroyed
    return *roots;
}

// The system store as PEM text, read once; "" when it cannot be read.
const std::string& SystemBundleText()
{
    static const std::string* text = [] {
        std::ifstream file{std::string(WebTrust::kSystemBundlePath), std::ios::binary};
        std::ostringstream content;
        content << file.rdbuf();
        return new std::string(content.str());
    }();
    return *text;
}

const bool kResetRegistered = [] {
    RegisterTestReset("platform_web.WebTrust", [] { WebTrust::ClearExtraTrustedRoots(); });
    return true;
}();

}  // namespace

void WebTrust::AddTrustedRoots(std::string_view pem)
{
    std::string& roots = ExtraRoots();
    // Without this break, a text ending in an END line would run into the next BEGIN line.
    if (!roots.empty() && roots.back() != '\n') roots += '\n';
    roots += pem;
}

const std::string& WebTrust::ExtraTrustedRoots() { return ExtraRoots(); }

void WebTrust::ClearExtraTrustedRoots() { ExtraRoots().clear(); }

namespace Detail {

CURLcode ApplyTrustedRoots(CURL* easy)
{
    CURLcode code = curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (code != CURLE_OK) return code;

    const std::string& extra = ExtraRoots();
    if (extra.empty()) {
        return curl_easy_setopt(easy, CURLOPT_CAINFO, WebTrust::kSystemBundlePath.data());
    }
    // A CA blob replaces the CA file, so it carries the system store too.
    std::string bundle = SystemBundleText();
    bundle += '\n';
    bundle += extra;
    // CURL_BLOB_COPY makes curl keep its own bytes, as bundle ends with this call.
    curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_COPY};
    return curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
}

}  // namespace Detail

}  // namespace Engine
