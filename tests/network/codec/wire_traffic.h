#pragma once
// Steady traffic through a WirePair for the codec's allocation test and its
// benchmarks, so both measure the same thing: frames packed on the writer
// and handed straight to the reader through one reused buffer.

#include <cstdint>
#include <string>
#include <utility>

#include "network/bytes/byte_buffer.h"
#include "network/codec/const.h"
#include "tests/network/codec/wire_test_support.h"

namespace Orvane::Network::Testing {

// Packs one frame with `fields`, hands the writer's bytes to the "socket"
// and delivers them to the reader. Allocates nothing of its own.
class WireLoopback {
public:
    explicit WireLoopback(WirePair& wire) : wire_(wire) {}

    template <typename PackFields>
    void RoundTrip(int16_t ptoId, PackFields&& packFields)
    {
        wire_.packer->BeginPack(ptoId);
        std::forward<PackFields>(packFields)(*wire_.packer);
        wire_.packer->EndPack();
        wire_.writer.Execute();
        ByteToolkit::ByteBuffer& out = *wire_.writer.GetBuffer();
        received_.WriteFrom(out);
        out.Reset();
        wire_.reader.TryExecute(received_);
    }

private:
    WirePair& wire_;
    ByteToolkit::ByteBuffer received_{Const::COMMON_BUFFER_LEN};
};

// One record of ten fields of every cheap kind per frame, decoded the way a
// session's decoder reads it. Texts are short enough to live inside
// std::string itself.
class TenFieldTraffic {
public:
    // Takes over the wire's unpack callback.
    explicit TenFieldTraffic(WirePair& wire) : wire_(wire), loopback_(wire)
    {
        wire_.unpacker->onUnpack([this] { Decode(*wire_.unpacker); });
    }

    void RoundTrip(int32_t i)
    {
        loopback_.RoundTrip(12, [i](Packer& p) {
            p.PackInt(i);
            p.PackLong(int64_t{i} * 1000003);
            p.PackShort(int16_t{-7});
            p.PackByte(uint8_t{0x42});
            p.PackSByte(int8_t{-3});
            p.PackFloat(1.5f);
            p.PackDouble(-0.25);
            p.PackString("player");
            p.PackString("guild-name");
            p.PackInt(-i);
        });
    }

    // What the decoder read, so the work cannot be optimised away.
    int64_t sum = 0;
    std::string first;
    std::string second;

private:
    // The frames come straight from a packer, so each payload starts with
    // the sequence byte before the record.
    void Decode(Unpacker& u)
    {
        u.UnpackSByte();
        int16_t id = 0;
        while (u.TryGetPtoId(id)) {
            sum += u.UnpackInt();
            sum += u.UnpackLong();
            sum += u.UnpackShort();
            sum += u.UnpackByte();
            sum += u.UnpackSByte();
            sum += static_cast<int64_t>(u.UnpackFloat());
            sum += static_cast<int64_t>(u.UnpackDouble());
            first = u.UnpackString();
            second = u.UnpackString();
            sum += u.UnpackInt();
        }
    }

    WirePair& wire_;
    WireLoopback loopback_;
};

}  // namespace Orvane::Network::Testing
