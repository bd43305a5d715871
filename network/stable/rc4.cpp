/*
 * Shuffles a 256-byte permutation with the key, then XORs data with the keystream drawn from it.
 * The position carries over between calls, so a stream may be split anywhere, but both ends must
 * process the same bytes in the same order.
 */
#include "network/stable/rc4.h"

#include <numeric>
#include <utility>

#include "platform/core/exceptions.h"

RC4::RC4(std::span<const uint8_t> key)
{
    if (key.empty() || key.size() > s_.size()) {
        throw Engine::ArgumentOutOfRangeException("The RC4 key must be 1 to 256 bytes long.", "key");
    }
    std::iota(s_.begin(), s_.end(), uint8_t{0});
    uint8_t j = 0;
    for (size_t i = 0; i < s_.size(); ++i) {
        // The cast wraps the sum modulo 256, which keeps j a valid index; a short key repeats.
        j = static_cast<uint8_t>(j + s_[i] + key[i % key.size()]);
        std::swap(s_[i], s_[j]);
    }
}

void RC4::Process(std::span<uint8_t> data)
{
    uint8_t i = i_;
    uint8_t j = j_;
    for (uint8_t& byte : data) {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + s_[i]);
        std::swap(s_[i], s_[j]);
        byte ^= s_[static_cast<uint8_t>(s_[i] + s_[j])];
    }
    i_ = i;
    j_ = j;
}
