#pragma once
// RC4 stream cipher state (key schedule and keystream), our own few lines:
// the stable connection encrypts each direction of its byte stream with one.
// Encryption and decryption are the same operation.
//
// Thread safety: a state is used by one thread at a time (the stable
// connection keeps its two states under the socket's connection lock).
// The state is key material: never log it.

#include <array>
#include <cstdint>
#include <span>

class RC4 {
public:
    // Runs the key schedule; the key is 1 to 256 bytes, else
    // ArgumentOutOfRangeException.
    explicit RC4(std::span<const uint8_t> key);

    // XORs the next keystream bytes into `data`, in place.
    void Process(std::span<uint8_t> data);

private:
    std::array<uint8_t, 256> s_{};
    uint8_t i_ = 0;
    uint8_t j_ = 0;
};
