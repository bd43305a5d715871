#pragma once
// Optional receive stage before the unpacker: restores compressed frames
// (header bit 30 set) into one reused package of its own, and passes plain
// frames through untouched.
//
// The block is checked before anything is allocated: its uncompressed-length
// varint must lie within the payload and not exceed maxDecompressedSize,
// and before the stage's storage grows the whole block must be valid. Any
// failure throws DamagedDataException; the reader then skips the frame and
// the socket's receive path ends the connection.
//
// Thread safety: runs on the delivering thread; the restored package is
// valid until the next frame.

#include <cstdint>
#include <stdexcept>

#include "network/codec/const.h"
#include "network/codec/package.h"
#include "network/codec/package_pipe.h"

namespace Orvane::Network {

// A compressed payload that cannot be restored.
class DamagedDataException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Decompressor : public PackagePipe {
public:
    Decompressor();

    // True when bit 30 is set and bit 31 clear.
    static bool IsCompressed(int32_t header) { return header > 0x3FFFFFFF; }

    // The largest uncompressed length accepted (default 0x3FFFFFFF, the
    // largest payload a frame can carry). A negative value fails with an
    // out-of-range error naming "value".
    int32_t maxDecompressedSize() const { return maxDecompressedSize_; }
    void maxDecompressedSize(int32_t value);

    // The package itself when it is not compressed, else the stage's own
    // package holding the restored payload (with the input's header).
    Package& Decompress(Package& package);

    PackageContext& Handle(PackageContext& context) override;

private:
    Package decompressedPackage;
    int32_t maxDecompressedSize_ = Const::MAX_PAYLOAD_LENGTH;
};

}  // namespace Orvane::Network
