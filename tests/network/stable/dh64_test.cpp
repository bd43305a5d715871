/*
 * Checks 64-bit Diffie-Hellman arithmetic against reference functions that form the full product
 * in 128 bits before reducing it by p. Fixed examples pin the constants, and edge cases and seeded
 * random pairs then go through both versions. The other tests cover key agreement, the zero
 * exponent and building private keys from drawn bytes.
 */
#include "network/stable/dh64.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using u128 = unsigned __int128;

uint64_t ReferenceMulMod(uint64_t a, uint64_t b) { return static_cast<uint64_t>(u128{a} * b % DH64::p); }

// Takes b from its lowest bit and squares base at each step: for b = 5 the result takes a, skips
// a^2 and takes a^4.
uint64_t ReferencePowMod(uint64_t a, uint64_t b)
{
    uint64_t result = 1;
    uint64_t base = a % DH64::p;
    for (; b != 0; b >>= 1) {
        if ((b & 1) != 0) result = ReferenceMulMod(result, base);
        base = ReferenceMulMod(base, base);
    }
    return result;
}

TEST(DH64, WorkedExamples)
{
    EXPECT_EQ(DH64::p, 0xFFFFFFFFFFFFFFC5ULL);
    EXPECT_EQ(DH64::g, 5u);
    EXPECT_EQ(DH64::PublicKey(1), 5u);
    EXPECT_EQ(DH64::PublicKey(2), 25u);
    EXPECT_EQ(DH64::MulModP(DH64::p - 1, DH64::p - 1), 1u);
    EXPECT_EQ(DH64::PublicKey(0x0123456789ABCDEFULL), 0x445FEA74F4A7A181ULL);
}

TEST(DH64, MulAndPowMatchWideArithmetic)
{
    const uint64_t p = DH64::p;
    // Since p is odd, doubling p / 2 gives p - 1, which needs no reduction, while doubling p / 2 +
    // 1 gives p + 1, which must come out as 1.
    std::vector<std::pair<uint64_t, uint64_t>> cases = {
        {0, 0}, {0, p - 1}, {1, p - 1}, {p - 1, 2}, {p - 2, p - 2}, {p / 2, 3}, {p / 2 + 1, 2},
        {0x8000000000000000ULL, 0xFFFFFFFFFFFFFFFFULL}, {(uint64_t{1} << 63) - 30, 2},
    };
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 2000; ++i) {
        cases.emplace_back(random() % p, random());
    }
    for (const auto& [a, b] : cases) {
        ASSERT_EQ(DH64::MulModP(a, b), ReferenceMulMod(a, b)) << a << " * " << b;
        if (b != 0) {
            ASSERT_EQ(DH64::PowModP(a, b), ReferencePowMod(a, b)) << a << " ^ " << b;
        }
    }
}

TEST(DH64, BothSidesAgreeOnTheSecret)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 50; ++i) {
        // Setting the low bit rules out a zero exponent.
        const uint64_t client = random() | 1;
        const uint64_t server = random() | 1;
        EXPECT_EQ(DH64::Secret(client, DH64::PublicKey(server)), DH64::Secret(server, DH64::PublicKey(client)));
    }
}

TEST(DH64, ZeroExponentGivesOneInsteadOfRecursingForever)
{
    EXPECT_EQ(DH64::PowModP(12345, 0), 1u);
}

TEST(DH64, PrivateKeyReadsLittleEndianAndRedrawsZero)
{
    int draws = 0;
    // Two all-zero draws must be discarded, so the third supplies the key, its first byte lowest.
    const uint64_t key = DH64::PrivateKey([&draws] {
        ++draws;
        if (draws < 3) return std::array<uint8_t, 8>{};
        return std::array<uint8_t, 8>{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    });
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(key, 0x8807060504030201ULL);
}

TEST(DH64, SecureSourceGivesNonZeroKeys)
{
    EXPECT_NE(DH64::PrivateKey(), 0u);
    EXPECT_NE(DH64::PrivateKey(), DH64::PrivateKey());
}

}  // namespace
