#pragma once
// The first stage of the send pipeline: writes each outgoing message as one
// frame into its buffer, in place (the header is reserved first and filled
// at the end, so no payload is copied). Frames accumulate back to back until
// the socket's send takes them all, or a compressor moves each one out.
//
// Per message, in this order: BeginPack(ptoId), the message's Pack (the
// Pack* field writers), EndPack(), then the writer's Execute(). When the
// message's Pack throws, call CancelPack(): it removes the unfinished frame
// and rewinds the sequence, so nothing of it ever reaches the wire.
//
// Payload: sequence byte, message id (int16 LE), the fields. Encodings are
// listed in docs/network-wire.md.
//
// Thread safety: used by one thread at a time (the session's send thread,
// or the main thread for WebSocket sessions).

#include <cstdint>
#include <optional>
#include <string_view>

#include "network/bytes/byte_buffer.h"
#include "network/codec/consistent_random.h"
#include "network/codec/package.h"
#include "network/codec/package_pipe.h"
#include "network/codec/var_ints.h"

namespace Orvane::Network {

class ProtocolData;

class Packer : public PackagePipe {
public:
    // The first frame's sequence value is drawn uniformly from 0..255.
    Packer();
    // The first frame's sequence value is `firstSequence` (for peers and
    // tests that need a known sequence).
    explicit Packer(uint8_t firstSequence);

    // Starts a frame: reserves the header, writes the sequence byte and the
    // message id. An unfinished frame still open is discarded first.
    void BeginPack(int16_t ptoId);
    // Closes the frame: fills its header with the payload length. Fails with
    // an invalid-operation error without an open frame, or (after discarding
    // the frame) when the payload exceeds Const::MAX_PAYLOAD_LENGTH.
    void EndPack();
    // Discards the open frame, if any: the buffer and the sequence generator
    // return to their state before BeginPack.
    void CancelPack();

    // Field writers; each appends one field to the open frame.
    void PackByte(uint8_t v) { length += buffer.WriteByte(v); }
    void PackSByte(int8_t v) { length += buffer.WriteByte(static_cast<uint8_t>(v)); }
    void PackShort(int16_t v) { length += buffer.WriteInt16(v, ByteToolkit::Endianness::Little); }
    void PackFloat(float v) { length += buffer.WriteSingle(v, ByteToolkit::Endianness::Little); }
    void PackDouble(double v) { length += buffer.WriteDouble(v, ByteToolkit::Endianness::Little); }
    void PackInt(int32_t v) { length += VarInts::WriteInt(buffer, v); }
    void PackLong(int64_t v) { length += VarInts::WriteLong(buffer, v); }
    // A missing or empty text writes the single byte 0.
    void PackString(std::optional<std::string_view> v);
    void PackBigInteger(const ByteToolkit::BigInteger& v);
    // Presence byte 0 for none, else 1 and the record's own fields.
    void PackData(const ProtocolData* data);

    // Exact argument types only (no silent narrowing of a field).
    template <typename V> void PackByte(V) = delete;
    template <typename V> void PackSByte(V) = delete;
    template <typename V> void PackShort(V) = delete;
    template <typename V> void PackFloat(V) = delete;
    template <typename V> void PackDouble(V) = delete;
    template <typename V> void PackInt(V) = delete;
    template <typename V> void PackLong(V) = delete;
    void PackString(std::nullptr_t) = delete;

    // The two steps BeginPack and EndPack use: reserve the 4 header bytes
    // at the buffer's tail; write `header` in the 4 bytes before the current
    // package's head and record it as the package's header.
    void FillHeader();
    void SetHeader(int32_t header);

    // Puts the frame buffer and the last frame into the context, passes it on.
    PackageContext& Handle(PackageContext& context) override;

private:
    int8_t NextSequence();

    ByteToolkit::ByteBuffer buffer;
    Package package;
    int32_t length = 0;
    std::optional<ConsistentRandom> rnd;

    std::optional<uint8_t> firstSequence_;
    // Bytes the buffer held before the open frame; -1 when none is open.
    int32_t frameStart_ = -1;
    // The generator as it was before the open frame drew its byte.
    std::optional<ConsistentRandom> rndAtFrameStart_;
};

}  // namespace Orvane::Network
