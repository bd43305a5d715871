#include "network/codec/compressor.h"

#include <algorithm>

#include <snappy.h>

#include "network/codec/const.h"
#include "platform/core/exceptions.h"

namespace Orvane::Network {

using ByteToolkit::BytePrimitives;
using ByteToolkit::Endianness;

Compressor::Compressor() : buffer(Const::COMMON_BUFFER_LEN, Endianness::Little) {}

void Compressor::minCompressSize(int32_t value)
{
    if (value < 0) {
        throw Engine::ArgumentOutOfRangeException("minCompressSize cannot be less than 0.", "value");
    }
    _minCompressSize = value;
}

Package& Compressor::Compress(Package& package)
{
    const int32_t payloadLength = package.length();
    const bool compress = CanCompress(payloadLength);
    // Compressed: Snappy's worst case (32 + L + L/6) plus the 4 header bytes.
    buffer.EnsureCapacity(compress ? payloadLength + payloadLength / 6 + 36 : payloadLength + Const::HEADER_SIZE);
    const int32_t frameStart = buffer.tail;
    const uint8_t* source = package.array.Data() + package.head;
    uint8_t* target = buffer.array.Data() + frameStart + Const::HEADER_SIZE;
    int32_t header = package.header;
    int32_t written = payloadLength;
    if (compress) {
        // The raw block: the uncompressed length as a varint, then the
        // compressed elements.
        size_t blockLength = 0;
        snappy::RawCompress(reinterpret_cast<const char*>(source), static_cast<size_t>(payloadLength),
                            reinterpret_cast<char*>(target), &blockLength);
        written = static_cast<int32_t>(blockLength);
        header = written | Const::PACK_SIZE_MASK;
    } else {
        std::copy_n(source, payloadLength, target);
    }
    BytePrimitives::GetBytes(buffer.array.Span(), frameStart, header, Endianness::Little);
    buffer.tail = frameStart + Const::HEADER_SIZE + written;
    package.CloneFrom(buffer);
    package.head = frameStart + Const::HEADER_SIZE;
    package.header = header;
    return package;
}

PackageContext& Compressor::Handle(PackageContext& context)
{
    Compress(*context.package);
    context.buffer->Reset();
    context.buffer = &buffer;
    return PackagePipe::Handle(context);
}

}  // namespace Orvane::Network
