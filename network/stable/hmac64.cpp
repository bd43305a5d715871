/*
 * Computes a keyed 64-bit hash by placing key and data in one work array, repeating its first 16
 * bytes and digesting the whole with MD5. The constructor places the key once, and each Compute
 * writes its data from index 8 on. With an 8-byte key and 8 bytes of data per call, nothing of an
 * earlier call remains in the digest.
 */
#include "network/stable/hmac64.h"

#include <openssl/evp.h>

#include <cstring>
#include <stdexcept>

#include "platform/core/exceptions.h"

namespace {

void CheckRange(std::span<const uint8_t> bytes, int32_t offset, int32_t length, int32_t maxLength,
                const char* paramName)
{
    // Subtracting the offset from the size avoids a sum that could overflow; the earlier
    // conditions keep the casts and the subtraction valid.
    if (offset < 0 || length < 0 || static_cast<size_t>(offset) > bytes.size() ||
        static_cast<size_t>(length) > bytes.size() - static_cast<size_t>(offset)) {
        throw Engine::ArgumentOutOfRangeException("Offset and length must lie inside the array.", paramName);
    }
    if (length > maxLength) {
        throw Engine::ArgumentOutOfRangeException("Length exceeds the hash work array.", paramName);
    }
}

uint64_t ReadLittleEndian64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

}  // namespace

HMAC64::HMAC64(std::span<const uint8_t> key, int32_t offset, int32_t length)
{
    CheckRange(key, offset, length, WorkSize, "length");
    if (length > 0) {
        std::memcpy(w.data(), key.data() + offset, static_cast<size_t>(length));
    }
}

uint64_t HMAC64::Compute(std::span<const uint8_t> data, int32_t offset, int32_t length)
{
    CheckRange(data, offset, length, MaxDataLength, "length");
    if (length > 0) {
        std::memcpy(w.data() + 8, data.data() + offset, static_cast<size_t>(length));
    }
    // Must follow the data copy, since the repeated block contains both key and data.
    std::memcpy(w.data() + 16, w.data(), 16);
    std::memcpy(w.data() + 32, w.data(), 16);

    std::array<uint8_t, 16> digest{};
    unsigned int digestLength = 0;
    if (EVP_Digest(w.data(), w.size(), digest.data(), &digestLength, EVP_md5(), nullptr) != 1 ||
        digestLength != digest.size()) {
        throw std::runtime_error("MD5 digest failed.");
    }
    return ReadLittleEndian64(digest.data()) ^ ReadLittleEndian64(digest.data() + 8);
}
