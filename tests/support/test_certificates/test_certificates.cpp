#include "tests/support/test_certificates/test_certificates.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

namespace Orvane::Network::Testing {
namespace {

std::filesystem::path MakeTemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "foundation-certs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    return pattern;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error(fmt::format("Cannot read {}", path.string()));
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TestCertificates::TestCertificates() : folder_(MakeTemporaryFolder())
{
    const std::string command = fmt::format("sh '{}' '{}'", FOUNDATION_MAKE_TEST_CERTS, folder_.string());
    if (std::system(command.c_str()) != 0) {
        std::filesystem::remove_all(folder_);
        throw std::runtime_error(fmt::format("Making the test certificates failed: {}", command));
    }
    caPem_ = ReadFile(folder_ / "ca.pem");
    otherCaPem_ = ReadFile(folder_ / "other_ca.pem");
}

TestCertificates::~TestCertificates()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

}  // namespace Orvane::Network::Testing
