#include "network/codec/consistent_random.h"

namespace Orvane::Network {

ConsistentRandom::ConsistentRandom(int64_t initialSeed) : seed(initialSeed) {}

int8_t ConsistentRandom::NextSByte()
{
    const uint64_t next = (static_cast<uint64_t>(seed) * MULTIPLIER + INCREMENT) % MODULUS;
    seed = static_cast<int64_t>(next);
    return static_cast<int8_t>(static_cast<uint8_t>(next & 0xFF));
}

}  // namespace Orvane::Network
