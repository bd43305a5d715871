#pragma once
// The send pipeline: the packer, optionally followed by a compressor. After
// each run the context's buffer is where the frames wait for the socket.
//
// Thread safety: used by the one thread that packs (the session's send
// thread, or the main thread for WebSocket sessions).

#include "network/bytes/byte_buffer.h"
#include "network/codec/package_pipeline.h"

namespace Orvane::Network {

class Writer : public PackagePipeline {
public:
    using PackagePipeline::Execute;
    // Runs the stages and keeps the context that comes out as its own.
    PackageContext& Execute() override;

    // The buffer the last stage left in the context: the packer's frame
    // buffer, or the compressor's when one follows. None before the first run.
    ByteToolkit::ByteBuffer* GetBuffer() const { return context.buffer; }
};

}  // namespace Orvane::Network
