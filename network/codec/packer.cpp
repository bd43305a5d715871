/*
 * Builds frames at the tail of one buffer while a running payload length grows with each field
 * written. BeginPack saves the buffer length and the generator state, EndPack turns the written
 * bytes into a package view and fills in the header, and CancelPack returns to the saved state. A
 * frameStart_ of -1 means that no frame is open. Handle then hands buffer and package to the next
 * stage.
 */
#include "network/codec/packer.h"

#include <random>
#include <string>

#include "network/codec/const.h"
#include "network/codec/protocol_data.h"
#include "platform/core/exceptions.h"
#include "platform/core/utf8.h"

namespace Orvane::Network {

using ByteToolkit::Endianness;

Packer::Packer() : buffer(Const::COMMON_BUFFER_LEN, Endianness::Little) {}

Packer::Packer(uint8_t firstSequence) : Packer()
{
    firstSequence_ = firstSequence;
}

void Packer::BeginPack(int16_t ptoId)
{
    CancelPack();
    frameStart_ = buffer.length();
    rndAtFrameStart_ = rnd;
    length = 0;
    // The header is not counted in length, so the sequence byte and the id make it 3 before the
    // first field.
    FillHeader();
    PackSByte(NextSequence());
    PackShort(ptoId);
}

void Packer::EndPack()
{
    if (frameStart_ < 0) {
        throw Engine::InvalidOperationException("EndPack without BeginPack.");
    }
    if (length > Const::MAX_PAYLOAD_LENGTH) {
        CancelPack();
        throw Engine::InvalidOperationException("Frame payload exceeds the maximum length.");
    }
    package.CloneFrom(buffer);
    package.head = buffer.tail - length;
    // With 10 payload bytes, head is tail - 10 and the value 10 goes into the four bytes starting
    // at tail - 14.
    SetHeader(length);
    frameStart_ = -1;
}

void Packer::CancelPack()
{
    if (frameStart_ < 0) {
        return;
    }
    // Frames are only appended while one is open, so the open frame starts
    // frameStart_ bytes behind head even if the buffer moved meanwhile.
    buffer.tail = buffer.head + frameStart_;
    // If the cancelled frame was the first, this empties rnd again and NextSequence starts over.
    rnd = rndAtFrameStart_;
    length = 0;
    frameStart_ = -1;
}

void Packer::PackString(std::optional<std::string_view> v)
{
    if (!v || v->empty()) {
        length += VarInts::WriteInt(buffer, 0);
        return;
    }
    // The length prefix counts the bytes that will be written, which for
    // malformed input are those of its repaired form.
    std::string repaired;
    const std::string_view text = Engine::ValidUtf8(*v, repaired);
    // Tested before the size is narrowed to int32_t and before anything is written; the frame
    // stays open for the caller to cancel.
    if (text.size() > static_cast<size_t>(Const::MAX_PAYLOAD_LENGTH)) {
        throw Engine::InvalidOperationException("Frame payload exceeds the maximum length.");
    }
    length += VarInts::WriteInt(buffer, static_cast<int32_t>(text.size()));
    length += buffer.WriteUtf8(text);
}

void Packer::PackBigInteger(const ByteToolkit::BigInteger& v)
{
    length += VarInts::WriteInt(buffer, ByteToolkit::ByteBuffer::BigIntegerByteCount(v));
    length += buffer.WriteBigInteger(v);
}

void Packer::PackData(const ProtocolData* data)
{
    if (data == nullptr) {
        PackSByte(int8_t{0});
        return;
    }
    PackSByte(int8_t{1});
    data->Pack(*this);
}

void Packer::FillHeader()
{
    buffer.EnsureCapacity(Const::HEADER_SIZE);
    buffer.tail += Const::HEADER_SIZE;
}

void Packer::SetHeader(int32_t header)
{
    ByteToolkit::BytePrimitives::GetBytes(package.array.Span(), package.head - Const::HEADER_SIZE, header,
                                          Endianness::Little);
    package.header = header;
}

PackageContext& Packer::Handle(PackageContext& context)
{
    context.buffer = &buffer;
    context.package = &package;
    return PackagePipe::Handle(context);
}

int8_t Packer::NextSequence()
{
    if (rnd) {
        return rnd->NextSByte();
    }
    int32_t first = 0;
    if (firstSequence_) {
        first = *firstSequence_;
    } else {
        std::random_device entropy;
        first = std::uniform_int_distribution<int32_t>(0, 255)(entropy);
    }
    rnd.emplace(first);
    // The first value is sent as it is, and the generator built from it supplies the later ones;
    // 200 goes out as byte 0xC8, which is -56 here.
    return static_cast<int8_t>(static_cast<uint8_t>(first));
}

}  // namespace Orvane::Network
