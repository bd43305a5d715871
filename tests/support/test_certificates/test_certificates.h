#pragma once
// Throw-away TLS material for tests, made by the openssl command line
// (tests/support/certs/make_test_certs.sh) in a fresh temporary folder that
// is removed again on destruction: a test CA, a server certificate for
// localhost and 127.0.0.1 signed by it, and an unrelated CA.
//
// Thread safety: immutable after construction.

#include <filesystem>
#include <string>

namespace Orvane::Network::Testing {

class TestCertificates {
public:
    // Throws std::runtime_error when the certificates cannot be made.
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // Files for the server (StableServerOptions).
    std::string ServerChainFile() const { return (folder_ / "server.pem").string(); }
    std::string ServerKeyFile() const { return (folder_ / "server.key").string(); }
    // PEM texts for a client's additional trusted roots.
    const std::string& CaPem() const noexcept { return caPem_; }
    const std::string& OtherCaPem() const noexcept { return otherCaPem_; }

private:
    std::filesystem::path folder_;
    std::string caPem_;
    std::string otherCaPem_;
};

}  // namespace Orvane::Network::Testing
