#pragma once
// TestCertificates: a throw-away PKI for TLS tests, made once per process
// with the openssl command line (run directly, no shell) in a temporary
// folder that is removed at exit: a test root CA and server identities.
//
//   const auto& pki = Engine::Testing::TestCertificates::Get();
//   Engine::WebTrust::AddTrustedRoots(pki.RootPem());
//   Engine::Testing::LoopbackHttpServer server(pki.Localhost().Tls());
//   ... server.Url("/", "localhost") ...
//
// Only the root goes into the trust store: the tests then see the platform's
// real validation at work. Keys are P-256, so making them takes milliseconds.
//
// Header-only, like the loopback server. Threading: Get() is safe from any
// thread; the files are read-only afterwards.

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/web/testing/loopback_http_server.h"

extern char** environ;

namespace Engine::Testing {

struct TestIdentity {
    std::string certificateFile;
    std::string privateKeyFile;

    LoopbackHttpServer::TlsIdentity Tls() const { return {certificateFile, privateKeyFile}; }

    // The certificate in DER, as a certificate handler receives it.
    std::vector<uint8_t> CertificateDer() const
    {
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(certificateFile.c_str(), "rb"), &std::fclose);
        if (!file) throw std::runtime_error("cannot read " + certificateFile);
        std::unique_ptr<X509, void (*)(X509*)> certificate(PEM_read_X509(file.get(), nullptr, nullptr, nullptr),
                                                           &X509_free);
        if (!certificate) throw std::runtime_error("no certificate in " + certificateFile);
        const int length = i2d_X509(certificate.get(), nullptr);
        std::vector<uint8_t> der(static_cast<size_t>(length));
        unsigned char* out = der.data();
        i2d_X509(certificate.get(), &out);
        return der;
    }
};

class TestCertificates {
public:
    // Generated on first use; throws std::runtime_error when openssl fails.
    static const TestCertificates& Get()
    {
        static const TestCertificates certificates;
        return certificates;
    }

    ~TestCertificates()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // The test root CA as PEM, for WebTrust::AddTrustedRoots.
    const std::string& RootPem() const { return rootPem_; }
    // Issued by the test CA for "localhost" (and no IP address).
    const TestIdentity& Localhost() const { return localhost_; }
    // Issued by the test CA for another host name.
    const TestIdentity& WrongHost() const { return wrongHost_; }
    // Issued by the test CA for "localhost", already past its validity.
    const TestIdentity& Expired() const { return expired_; }
    // Self-signed for "localhost": no trusted root vouches for it.
    const TestIdentity& Untrusted() const { return untrusted_; }

private:
    static constexpr const char* kCurve = "ec_paramgen_curve:prime256v1";

    TestCertificates()
    {
        char pattern[] = "/tmp/web-test-pki-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a folder for the test PKI");
        folder_ = pattern;
        try {
            Generate();
        } catch (...) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
            throw;
        }
    }

    void Generate()
    {
        const std::string rootKey = Path("root.key");
        const std::string rootCertificate = Path("root.pem");
        Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", kCurve, "-nodes", "-keyout", rootKey, "-out",
             rootCertificate, "-days", "2", "-subj", "/CN=Loopback Test Root", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        rootPem_ = ReadText(rootCertificate);

        localhost_ = Issue("localhost", "DNS:localhost", "2", 2);
        wrongHost_ = Issue("wrong-host", "DNS:wrong-host.invalid", "2", 3);
        expired_ = Issue("expired", "DNS:localhost", "-1", 4);

        untrusted_ = {Path("untrusted.pem"), Path("untrusted.key")};
        Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", kCurve, "-nodes", "-keyout",
             untrusted_.privateKeyFile, "-out", untrusted_.certificateFile, "-days", "2", "-subj", "/CN=localhost",
             "-addext", "subjectAltName=DNS:localhost"});
    }

    // A server identity signed by the test root. `days` may be negative:
    // the certificate then ends before it begins.
    TestIdentity Issue(const std::string& name, const std::string& subjectAltName, const std::string& days,
                       int serial) const
    {
        TestIdentity identity{Path(name + ".pem"), Path(name + ".key")};
        const std::string request = Path(name + ".csr");
        const std::string extensions = Path(name + ".ext");
        std::ofstream(extensions) << "subjectAltName=" << subjectAltName
                                  << "\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                     "extendedKeyUsage=serverAuth\n";
        Run({"openssl", "req", "-newkey", "ec", "-pkeyopt", kCurve, "-nodes", "-keyout", identity.privateKeyFile,
             "-out", request, "-subj", "/CN=" + name});
        Run({"openssl", "x509", "-req", "-in", request, "-CA", Path("root.pem"), "-CAkey", Path("root.key"),
             "-set_serial", std::to_string(serial), "-days", days, "-extfile", extensions, "-out",
             identity.certificateFile});
        return identity;
    }

    std::string Path(const std::string& file) const { return (folder_ / file).string(); }

    static std::string ReadText(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Runs the command with its output discarded; throws unless it exits 0.
    static void Run(std::initializer_list<std::string> command)
    {
        std::vector<std::string> arguments(command);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            throw std::runtime_error("openssl failed: " + arguments[1] + " for the test PKI");
        }
    }

    std::filesystem::path folder_;
    std::string rootPem_;
    TestIdentity localhost_;
    TestIdentity wrongHost_;
    TestIdentity expired_;
    TestIdentity untrusted_;
};

}  // namespace Engine::Testing
