#pragma once
// The pair handed from stage to stage of a frame pipeline: the byte buffer
// that holds the frames and the frame being handled. Both are non-owning
// and start as none; the stage or transport that owns each object sets it.
//
// Thread safety: belongs to its pipeline's thread.

#include "network/bytes/byte_buffer.h"
#include "network/codec/package.h"

namespace Orvane::Network {

struct PackageContext {
    ByteToolkit::ByteBuffer* buffer = nullptr;
    Package* package = nullptr;
};

}  // namespace Orvane::Network
