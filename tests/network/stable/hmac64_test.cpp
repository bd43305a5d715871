/*
 * Checks a keyed 64-bit hash against one known value, reached through different offsets and
 * repeated calls on one object, and then the ranges that the constructor and Compute must refuse.
 */
#include "network/stable/hmac64.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "platform/core/exceptions.h"

namespace {

// The span only views the text, so the text must outlive it; the literals used here do.
std::span<const uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

constexpr std::array<uint8_t, 8> Key = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(HMAC64, KnownValueOfKeyAndText)
{
    // MD5 of key|data|key|data|key|data, halves XORed (computed independently).
    HMAC64 hash(Key, 0, 8);
    EXPECT_EQ(hash.Compute(Bytes("abcdefgh"), 0, 8), 0xF2C58321B2EAAEECULL);
}

TEST(HMAC64, HonoursOffsetsAndComputesRepeatedly)
{
    // The 0xEE bytes around the key would change the result if the offset or length were ignored.
    const std::array<uint8_t, 10> paddedKey = {0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 0xEE};
    HMAC64 hash(paddedKey, 1, 8);
    EXPECT_EQ(hash.Compute(Bytes("xxabcdefghyy"), 2, 8), 0xF2C58321B2EAAEECULL);
    EXPECT_EQ(hash.Compute(Bytes("abcdefgh"), 0, 8), 0xF2C58321B2EAAEECULL);
    EXPECT_NE(hash.Compute(Bytes("abcdefgX"), 0, 8), 0xF2C58321B2EAAEECULL);
}

TEST(HMAC64, RejectsRangesThatWouldOverrunTheWorkArray)
{
    const std::array<uint8_t, 64> big{};
    EXPECT_THROW(HMAC64(big, 0, 49), Engine::ArgumentOutOfRangeException);
    EXPECT_THROW(HMAC64(Key, 4, 8), Engine::ArgumentOutOfRangeException);
    EXPECT_THROW(HMAC64(Key, -1, 2), Engine::ArgumentOutOfRangeException);
    EXPECT_NO_THROW(HMAC64(big, 0, 48));

    HMAC64 hash(Key, 0, 8);
    // Key and data share a limit of 48 bytes: an 8-byte key leaves 40 for data, so 41 must throw.
    EXPECT_THROW(hash.Compute(big, 0, 41), Engine::ArgumentOutOfRangeException);
    EXPECT_THROW(hash.Compute(Key, 1, 8), Engine::ArgumentOutOfRangeException);
    EXPECT_NO_THROW(hash.Compute(big, 0, 40));
}

}  // namespace
