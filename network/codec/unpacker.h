#pragma once
// The last stage of the receive pipeline: hands each frame to the session's
// decoder (onUnpack), which reads the records with TryGetPtoId and the
// Unpack* field readers. Reads are bounded by the frame's payload: reading
// past its end fails with "Not enough data to read." and never touches the
// bytes of the next frame.
//
// Incoming payload: records back to back, each a message id (int16 LE) and
// that message's fields; records are read while at least 2 bytes remain.
//
// Thread safety: used by one delivering thread at a time. The frame is
// valid only during onUnpack.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "network/bytes/byte_buffer.h"
#include "network/codec/package.h"
#include "network/codec/package_pipe.h"
#include "network/codec/var_ints.h"
#include "platform/core/exceptions.h"

namespace Orvane::Network {

class ProtocolData;

class Unpacker : public PackagePipe {
public:
    static constexpr int16_t DEFAULT_PTO_ID = -1;
    // Nested records deeper than this fail to read: a peer must not be able
    // to exhaust the stack through a self-referencing record type.
    static constexpr int32_t MAX_NESTING_DEPTH = 100;

    Unpacker() = default;

    // The decoder Handle runs for each frame (invoked only when set).
    const std::function<void()>& onUnpack() const { return onUnpack_; }
    void onUnpack(std::function<void()> value) { onUnpack_ = std::move(value); }

    // Takes the context's package as the frame to read, runs onUnpack,
    // passes the context on.
    PackageContext& Handle(PackageContext& context) override;

    // With at least 2 bytes left, reads the next record's message id and
    // returns true; otherwise sets it to DEFAULT_PTO_ID and returns false.
    bool TryGetPtoId(int16_t& ptoId);

    uint8_t UnpackByte() { return package->ReadByte(); }
    int8_t UnpackSByte() { return static_cast<int8_t>(package->ReadByte()); }
    int16_t UnpackShort() { return package->ReadInt16(ByteToolkit::Endianness::Little); }
    float UnpackFloat() { return package->ReadSingle(ByteToolkit::Endianness::Little); }
    double UnpackDouble() { return package->ReadDouble(ByteToolkit::Endianness::Little); }
    int32_t UnpackInt() { return VarInts::ReadInt(*package); }
    int64_t UnpackLong() { return VarInts::ReadLong(*package); }
    // Length 0 yields ""; a negative length fails with "Length must be
    // greater than 0.".
    std::string UnpackString() { return package->ReadString(VarInts::ReadInt(*package)); }
    // A length of 0 or less fails with "Length must be greater than 0.".
    ByteToolkit::BigInteger UnpackBigInteger() { return package->ReadBigInteger(VarInts::ReadInt(*package)); }

    // Presence byte 0: none. Otherwise a new T reads its own fields.
    template <typename T>
        requires std::default_initializable<T>
    std::shared_ptr<T> UnpackData()
    {
        static_assert(std::is_base_of_v<ProtocolData, T>, "UnpackData reads records derived from ProtocolData");
        if (UnpackSByte() == 0) {
            return nullptr;
        }
        if (nestingDepth_ >= MAX_NESTING_DEPTH) {
            throw Engine::InvalidOperationException("Nested records are too deep.");
        }
        auto data = std::make_shared<T>();
        ++nestingDepth_;
        struct Leave {
            int32_t& depth;
            ~Leave() { --depth; }
        } leave{nestingDepth_};
        data->Unpack(*this);
        return data;
    }

private:
    // Read before any frame arrived: every read fails cleanly.
    Package noFrame_;
    Package* package = &noFrame_;
    std::function<void()> onUnpack_;
    int32_t nestingDepth_ = 0;
};

}  // namespace Orvane::Network
