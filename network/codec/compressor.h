#pragma once
// Optional send stage after the packer: moves each packed frame into its
// own buffer, compressing the payload (Snappy raw block) when its length
// lies in minCompressSize..maxCompressSize, else copying it as it is. A
// compressed frame's header is the block length with bit 30 set. The
// packer's buffer is emptied after each frame; the frames of one send pass
// collect back to back here, and the writer's GetBuffer() yields this buffer.
//
// Thread safety: runs on the thread that packs; minCompressSize is set
// before traffic starts.

#include <cstdint>

#include "network/bytes/byte_buffer.h"
#include "network/codec/package.h"
#include "network/codec/package_pipe.h"

namespace Orvane::Network {

class Compressor : public PackagePipe {
public:
    Compressor();

    int32_t minCompressSize() const { return _minCompressSize; }
    // A negative value fails with an out-of-range error naming "value"
    // ("minCompressSize cannot be less than 0.") and keeps the old one.
    void minCompressSize(int32_t value);
    // Payloads above this stay plain: compression stays one Snappy block.
    int32_t maxCompressSize() const { return 32767; }

    bool CanCompress(int32_t size) const { return size >= _minCompressSize && size <= maxCompressSize(); }

    // Appends the package's frame to the stage's buffer (compressed or
    // plain) and makes the package a view of it there. Returns the package.
    Package& Compress(Package& package);

    PackageContext& Handle(PackageContext& context) override;

private:
    int32_t _minCompressSize = 18;
    ByteToolkit::ByteBuffer buffer;
};

}  // namespace Orvane::Network
