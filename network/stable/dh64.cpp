/*
 * Computes Diffie-Hellman values in 64-bit arithmetic alone. Each side draws a PrivateKey, sends
 * its PublicKey and passes the other's to Secret; both arrive at g^(xy) mod p, because the order
 * of the exponents does not matter.
 */
#include "network/stable/dh64.h"

#include <openssl/rand.h>

#include <stdexcept>

std::array<uint8_t, 8> DH64::SecureRandomBytes()
{
    std::array<uint8_t, 8> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("The secure random source failed.");
    }
    return bytes;
}

uint64_t DH64::PrivateKey() { return PrivateKey(&SecureRandomBytes); }

uint64_t DH64::PrivateKey(const RandomSource& random)
{
    for (;;) {
        const std::array<uint8_t, 8> bytes = random();
        uint64_t key = 0;
        // Starts at the highest index so that bytes[0] ends up lowest: bytes 1, 2 and then zeros
        // give 0x0201.
        for (int i = 7; i >= 0; --i) {
            key = (key << 8) | bytes[static_cast<size_t>(i)];
        }
        if (key != 0) {
            return key;
        }
    }
}

uint64_t DH64::PublicKey(uint64_t privateKey) { return PowModP(g, privateKey); }

uint64_t DH64::Secret(uint64_t privateKey, uint64_t anotherPublicKey) { return PowModP(anotherPublicKey, privateKey); }

uint64_t DH64::MulModP(uint64_t a, uint64_t b)
{
    uint64_t r = 0;
    while (b != 0) {
        if ((b & 1) != 0) {
            // Comparing r with p - a avoids forming r + a, which could overflow. With 7 as p, r =
            // 5 and a = 4 give 5 - 3 = 2, which is 9 mod 7.
            r = r >= p - a ? r - (p - a) : r + a;
        }
        // 2a - p, when 2a >= p, equals (a << 1) + 59 taken modulo 2^64.
        a = a >= p - a ? (a << 1) + 59 : a << 1;
        b >>= 1;
    }
    return r;
}

uint64_t DH64::PowModP(uint64_t a, uint64_t b)
{
    // Keys are never 0, but a zero exponent must not recurse without end.
    if (b == 0) {
        return 1;
    }
    if (b == 1) {
        return a;
    }
    // Halving drops the lowest bit, which the last multiplication restores: exponent 13 goes
    // through 6, 3 and 1.
    uint64_t t = PowModP(a, b >> 1);
    t = MulModP(t, t);
    if ((b & 1) != 0) {
        t = MulModP(t, a);
    }
    return t;
}
