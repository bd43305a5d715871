// Arbitrary bytes as a compressed payload for the decompressor stage, and
// as a plain payload that must survive compressor -> decompressor intact.
// Crashes, sanitizer reports and a round trip that changes the bytes are
// bugs; DamagedDataException on damaged input is the expected outcome.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "network/bytes/byte_buffer.h"
#include "network/bytes/shared_array.h"
#include "network/codec/compressor.h"
#include "network/codec/const.h"
#include "network/codec/decompressor.h"
#include "network/codec/package.h"

using namespace Orvane::Network;
using Orvane::ByteToolkit::SharedArray;

namespace {

Package PayloadOf(const uint8_t* data, size_t size, int32_t header)
{
    Package package(SharedArray<uint8_t>::CopyOf(std::span<const uint8_t>(data, size)), 0, static_cast<int32_t>(size));
    package.header = header;
    return package;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(Const::MAX_PAYLOAD_LENGTH)) {
        return 0;
    }
    const auto length = static_cast<int32_t>(size);

    // The stage runs as the reader runs it: through Handle, which resets its
    // package for every frame.
    Decompressor decompressor;
    decompressor.maxDecompressedSize(1 << 20);
    Orvane::ByteToolkit::ByteBuffer received(Const::COMMON_BUFFER_LEN);
    Package damaged = PayloadOf(data, size, length | Const::PACK_SIZE_MASK);
    PackageContext untrusted{&received, &damaged};
    try {
        decompressor.Handle(untrusted);
    } catch (const DamagedDataException&) {
    }

    Compressor compressor;
    compressor.minCompressSize(0);
    Package plain = PayloadOf(data, size, length);
    PackageContext roundTrip{&received, &compressor.Compress(plain)};
    const Package& restored = *decompressor.Handle(roundTrip).package;
    if (restored.length() != length ||
        (size > 0 && std::memcmp(restored.array.Data() + restored.head, data, size) != 0)) {
        std::abort();
    }
    return 0;
}
