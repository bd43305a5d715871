#pragma once
// 64-bit Diffie-Hellman over the prime p = 2^64 - 59 with generator 5: the
// key exchange of the stable connection's connect handshake.
//
// This is obfuscation, not security: a 64-bit group is breakable. Sessions
// that need confidentiality run over TLS as well.
//
// Thread safety: every function is pure apart from the random source, which
// must itself be safe to call from the calling thread. No function logs.

#include <array>
#include <cstdint>
#include <functional>

class DH64 {
public:
    static constexpr uint64_t p = 0xFFFFFFFFFFFFFFC5ULL;
    static constexpr uint64_t g = 5;

    // Fills 8 bytes from a cryptographic source; throws when it cannot.
    using RandomSource = std::function<std::array<uint8_t, 8>()>;

    DH64() = delete;

    // The process's secure random source (OpenSSL's RAND_bytes).
    static std::array<uint8_t, 8> SecureRandomBytes();

    // A fresh private key: 8 random bytes read little-endian, drawn again
    // while they are all zero.
    static uint64_t PrivateKey();
    static uint64_t PrivateKey(const RandomSource& random);

    static uint64_t PublicKey(uint64_t privateKey);
    static uint64_t Secret(uint64_t privateKey, uint64_t anotherPublicKey);

    // a * b mod p by shift-and-add, without a 128-bit product; needs a < p.
    static uint64_t MulModP(uint64_t a, uint64_t b);
    // a^b mod p by square-and-multiply (at most 64 levels deep); needs a < p.
    static uint64_t PowModP(uint64_t a, uint64_t b);
};
