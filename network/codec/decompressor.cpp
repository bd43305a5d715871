/*
 * Restores snappy-compressed frames for the stages that follow. Handle empties the stage's own
 * package, lets Decompress choose between that package and the incoming one, and stores the choice
 * in the context before forwarding it. Restored bytes are appended at the package's tail, so the
 * reset in Handle keeps one frame's payload from following the previous one's.
 */
#include "network/codec/decompressor.h"

#include <fmt/format.h>
#include <snappy.h>

#include "platform/core/exceptions.h"

namespace Orvane::Network {

Decompressor::Decompressor() : decompressedPackage(Const::COMMON_BUFFER_LEN) {}

void Decompressor::maxDecompressedSize(int32_t value)
{
    // Zero is accepted and admits only blocks that restore to nothing. A negative limit would turn
    // into a huge size_t in Decompress and let any claim pass.
    if (value < 0) {
        throw Engine::ArgumentOutOfRangeException("Specified argument was out of the range of valid values.",
                                                  "value");
    }
    maxDecompressedSize_ = value;
}

Package& Decompressor::Decompress(Package& package)
{
    if (!IsCompressed(package.header)) {
        return package;
    }
    const auto* block = reinterpret_cast<const char*>(package.array.Data() + package.head);
    const auto blockLength = static_cast<size_t>(package.length());
    size_t claimed = 0;
    if (!snappy::GetUncompressedLength(block, blockLength, &claimed)) {
        throw DamagedDataException("Compressed payload has no valid uncompressed length.");
    }
    if (claimed > static_cast<size_t>(maxDecompressedSize_)) {
        throw DamagedDataException(fmt::format("Compressed payload claims {0} bytes, more than the limit {1}.",
                                               claimed, maxDecompressedSize_));
    }
    const auto uncompressedLength = static_cast<int32_t>(claimed);
    // Growing the storage is the one allocation a peer can drive: only a
    // block that decompresses cleanly may cause it. Otherwise the storage
    // is already large enough and RawUncompress checks the block itself.
    const int64_t room = int64_t{decompressedPackage.array.Length()} - decompressedPackage.tail;
    if (room < uncompressedLength && !snappy::IsValidCompressedBuffer(block, blockLength)) {
        throw DamagedDataException("Compressed payload is damaged.");
    }
    decompressedPackage.EnsureCapacity(uncompressedLength);
    auto* out = reinterpret_cast<char*>(decompressedPackage.array.Data() + decompressedPackage.tail);
    if (!snappy::RawUncompress(block, blockLength, out)) {
        throw DamagedDataException("Compressed payload is damaged.");
    }
    // The copied header still carries bit 30 and the compressed length: with 0x40000064 the block
    // was 100 bytes, while the restored size follows from head and tail alone.
    decompressedPackage.header = package.header;
    decompressedPackage.tail += uncompressedLength;
    return decompressedPackage;
}

PackageContext& Decompressor::Handle(PackageContext& context)
{
    decompressedPackage.header = Package::DEFAULT_HEADER;
    decompressedPackage.Reset();
    context.package = &Decompress(*context.package);
    return PackagePipe::Handle(context);
}

}  // namespace Orvane::Network
