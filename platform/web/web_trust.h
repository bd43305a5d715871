#pragma once
// WebTrust: the root certificates that TLS connections of the web facility
// trust. By default that is the system's ca-certificates store; tests add
// their own test CA on top. There is no switch that turns validation off.
//
// Threading: main thread only. The extra roots apply to transfers started
// after the call; the engine's test reset removes them.

#include <string>
#include <string_view>

namespace Engine {

class WebTrust {
public:
    WebTrust() = delete;

    // The system store every connection trusts.
    static constexpr std::string_view kSystemBundlePath = "/etc/ssl/certs/ca-certificates.crt";

    // Adds PEM root certificates that every later transfer of the process
    // trusts besides the system store. For tests with their own CA: the
    // shipped app never calls it.
    static void AddTrustedRoots(std::string_view pem);
    // The extra roots added so far, as one PEM text ("" when none).
    static const std::string& ExtraTrustedRoots();
    static void ClearExtraTrustedRoots();
};

}  // namespace Engine
