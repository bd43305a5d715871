#pragma once
// The generator of the per-frame sequence byte. Client and server run the
// same fixed linear congruential generator from the same seed, so the
// server can predict every sequence byte:
//
//   state = (state * MULTIPLIER + INCREMENT) mod MODULUS
//   byte  = the low 8 bits of the new state, as a signed byte
//
// The constants are part of the wire contract (docs/network-wire.md).
// MODULUS is a power of two, so computing in uint64_t (which wraps modulo
// 2^64, a multiple of MODULUS) gives the exact result for any seed.
//
// Thread safety: none; it belongs to its packer.

#include <cstdint>

namespace Orvane::Network {

class ConsistentRandom {
public:
    static constexpr uint64_t MULTIPLIER = 1103515245;
    static constexpr uint64_t INCREMENT = 12345;
    static constexpr uint64_t MODULUS = uint64_t{1} << 31;

    explicit ConsistentRandom(int64_t seed);

    // Advances the state and returns the low 8 bits of the new state.
    int8_t NextSByte();

private:
    int64_t seed;
};

}  // namespace Orvane::Network
