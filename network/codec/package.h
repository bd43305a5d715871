#pragma once
// A view of one frame's payload: head is the first payload byte, tail one
// past the last, `header` the frame's header value (DEFAULT_HEADER 0: no
// frame). When the packer or the compressor made the package, the 4 header
// bytes lie just before head in the same storage. Always little-endian.
//
// Thread safety: none; a package belongs to the pipeline that handles it.

#include <cstdint>

#include "network/bytes/byte_buffer.h"

namespace Orvane::Network {

class Package : public ByteToolkit::ByteBuffer {
public:
    static constexpr int32_t DEFAULT_HEADER = 0;

    int32_t header = DEFAULT_HEADER;

    // A view without storage, to be filled by CloneFrom.
    Package();
    explicit Package(const ByteToolkit::ArrayExpandableSegment<uint8_t>& source);
    // Own storage of `expansion` bytes, growing by that step.
    explicit Package(int32_t expansion);
    explicit Package(ByteToolkit::SharedArray<uint8_t> array, int32_t head = 0, int32_t tail = 0,
                     int32_t expansion = DEFAULT_EXPANSION);
};

}  // namespace Orvane::Network
