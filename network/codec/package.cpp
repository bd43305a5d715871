/*
 * Each constructor passes its storage arguments on to ByteBuffer and fixes the byte order to
 * little-endian, so a caller cannot choose another order when creating a package.
 */
#include "network/codec/package.h"

namespace Orvane::Network {

using ByteToolkit::Endianness;

Package::Package() : ByteBuffer(Endianness::Little) {}

Package::Package(const ByteToolkit::ArrayExpandableSegment<uint8_t>& source) : ByteBuffer(source, Endianness::Little)
{
}

Package::Package(int32_t growth) : ByteBuffer(growth, Endianness::Little) {}

Package::Package(ByteToolkit::SharedArray<uint8_t> storage, int32_t first, int32_t end, int32_t growth)
    : ByteBuffer(std::move(storage), first, end, growth, Endianness::Little)
{
}

}  // namespace Orvane::Network
