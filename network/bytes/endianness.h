#pragma once
// Byte order of typed reads and writes. The value 0 (no name) means "the
// buffer's own default" and is the default argument of every typed
// ByteBuffer operation; Default means the library default, which is always
// little-endian, whatever a buffer's own default is.

#include <cstdint>

namespace Orvane::ByteToolkit {

enum class Endianness : int32_t {
    Default = 1,
    Little = 2,
    Big = 3,
};

}  // namespace Orvane::ByteToolkit
