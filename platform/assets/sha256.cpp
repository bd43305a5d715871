#include "platform/assets/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace Engine::Assets {

namespace {

// Fetched once: EVP_sha256() would make every initialisation look the
// algorithm up in the providers again.
const EVP_MD* Sha256Method()
{
    static const EVP_MD* method = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);  // never freed
    return method;
}

}  // namespace

struct Sha256::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
    void Reset()
    {
        if (md == nullptr || Sha256Method() == nullptr || EVP_DigestInit_ex(md, Sha256Method(), nullptr) != 1) {
            throw std::runtime_error("SHA-256 is not available");
        }
    }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) { context_->Reset(); }
// Defined here because unique_ptr needs the complete Context to delete it. A moved-from object
// holds no context and must be assigned to before further use.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Update(const void* data, size_t size)
{
    if (size > 0) EVP_DigestUpdate(context_->md, data, size);
}

void Sha256::Reset() { context_->Reset(); }

std::string Sha256::FinishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->md, digest, &length);
    context_->Reset();
    return ToHex({reinterpret_cast<const char*>(digest), length});
}

std::string Sha256::HexOf(std::string_view bytes)
{
    Sha256 hash;
    hash.Update(bytes);
    return hash.FinishHex();
}

std::string ToHex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

std::optional<std::string> FromHex(std::string_view hex)
{
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // "4f" gives 4 * 16 + 15 = 79, a single byte.
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

}  // namespace Engine::Assets
