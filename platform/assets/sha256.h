#pragma once
// Incremental SHA-256 (OpenSSL EVP) and hex helpers for file checks.
// Threading: one object per thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine::Assets {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void Update(const void* data, size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // 64 lowercase hex digits; the object starts over afterwards.
    std::string FinishHex();
    // Drops what was hashed so far and starts over.
    void Reset();

    static std::string HexOf(std::string_view bytes);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// Lowercase hex of bytes, and back (none for odd lengths or other digits).
std::string ToHex(std::string_view bytes);
std::optional<std::string> FromHex(std::string_view hex);

}  // namespace Engine::Assets
