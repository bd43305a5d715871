/*
 * Splits a byte stream into frames and runs the stages once per complete frame. TryInitPackage
 * consumes a header and remembers it in package, TryCompletePackage checks that the payload has
 * arrived, and TryExecute repeats both until no further frame is ready. The remembered header
 * carries a half-received frame from one call to the next.
 */
#include "network/codec/reader.h"

#include <fmt/format.h>

#include "platform/core/exceptions.h"

namespace Orvane::Network {

void Reader::maxFrameSize(int32_t value)
{
    if (value < 1 || value > Const::MAX_PAYLOAD_LENGTH) {
        throw Engine::ArgumentOutOfRangeException("Specified argument was out of the range of valid values.",
                                                  "value");
    }
    maxFrameSize_ = value;
}

void Reader::TryExecute(ByteToolkit::ByteBuffer& received)
{
    buffer = &received;
    while (TrySetPackage()) {
        // The header is already consumed, so head is at the payload: head 4 and header 0x40000064
        // give an end of 104.
        const int32_t frameEnd = received.head + GetDataLengthByHeader(package.header);
        context.buffer = &received;
        context.package = &package;
        // Whatever the stages do, the frame counts as consumed afterwards.
        struct FinishFrame {
            ByteToolkit::ByteBuffer& buffer;
            Package& package;
            int32_t end;
            ~FinishFrame()
            {
                buffer.head = end;
                package.header = Package::DEFAULT_HEADER;
            }
        } finish{received, package, frameEnd};
        Execute();
    }
}

bool Reader::TrySetPackage()
{
    TryInitPackage();
    return TryCompletePackage();
}

void Reader::TryInitPackage()
{
    if (package.header != Package::DEFAULT_HEADER || buffer->length() < Const::HEADER_SIZE) {
        return;
    }
    const int32_t header = buffer->ReadInt32(ByteToolkit::Endianness::Little);
    // The length mask leaves bit 31 in place, so without this test such a header would give a
    // negative length and pass the limit below.
    if (header < 0) {
        throw FramingException(fmt::format("Frame header 0x{:08X} has bit 31 set.", static_cast<uint32_t>(header)));
    }
    const int32_t payloadLength = GetDataLengthByHeader(header);
    if (payloadLength > maxFrameSize_) {
        throw FramingException(
            fmt::format("Frame payload length {0} exceeds the limit {1}.", payloadLength, maxFrameSize_));
    }
    package.header = header;
}

bool Reader::TryCompletePackage()
{
    if (package.header == Package::DEFAULT_HEADER) {
        return false;
    }
    const int32_t payloadLength = GetDataLengthByHeader(package.header);
    // The header stays in package, so the next call resumes here instead of reading payload bytes
    // as a new header.
    if (buffer->length() < payloadLength) {
        return false;
    }
    // Rebuilt on every attempt: between deliveries the socket's appends may
    // have moved the unread bytes to the front or into new storage.
    package.CloneFrom(*buffer);
    package.tail = package.head + payloadLength;
    return true;
}

}  // namespace Orvane::Network
