#pragma once
// The receive pipeline: cuts frames out of a received byte stream and runs
// the receive stages (an optional decompressor, then the unpacker) on each.
// Frames are decoded in place through views of the receive buffer; a frame
// that is not complete yet stays in the buffer for the next delivery.
//
// A header with bit 31 set, or a payload length above maxFrameSize, is a
// fatal framing error of the connection: TryExecute throws FramingException
// (the header stays consumed; the cursor never moves back) and the socket's
// receive path ends the connection.
//
// Thread safety: used by one delivering thread at a time.

#include <cstdint>
#include <stdexcept>

#include "network/bytes/byte_buffer.h"
#include "network/codec/const.h"
#include "network/codec/package.h"
#include "network/codec/package_pipeline.h"

namespace Orvane::Network {

// The byte stream does not hold frames of this format.
class FramingException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Reader : public PackagePipeline {
public:
    Reader() = default;

    // The largest payload length accepted, 1..Const::MAX_PAYLOAD_LENGTH
    // (the default: the format's own limit). Other values fail with an
    // out-of-range error naming "value".
    int32_t maxFrameSize() const { return maxFrameSize_; }
    void maxFrameSize(int32_t value);

    // Call after received bytes were appended to `buffer`: handles every
    // complete frame, consuming it from the buffer. An error raised by a
    // stage propagates after the frame was skipped and the reader reset.
    void TryExecute(ByteToolkit::ByteBuffer& buffer);

    static int32_t GetDataLengthByHeader(int32_t header) { return header & Const::UNPACK_SIZE_MASK; }

private:
    // Reads the next header when no frame is in progress and 4 bytes are there.
    void TryInitPackage();
    // Makes `package` the in-progress frame's payload once all of it is there.
    bool TryCompletePackage();
    bool TrySetPackage();

    ByteToolkit::ByteBuffer* buffer = nullptr;
    // The frame in progress; header 0 means none.
    Package package;
    int32_t maxFrameSize_ = Const::MAX_PAYLOAD_LENGTH;
};

}  // namespace Orvane::Network
