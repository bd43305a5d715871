// Arbitrary bytes as a received stream, through the receive pipeline a
// session builds (decompressor, unpacker) with a decoder that reads every
// field kind. The first input byte chooses how the stream is cut into
// deliveries, so frame reassembly is exercised too. Any crash, sanitizer
// report or read outside the stream is a bug; codec exceptions are not.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "network/bytes/byte_buffer.h"
#include "network/codec/const.h"
#include "network/codec/decompressor.h"
#include "network/codec/protocol_data.h"
#include "network/codec/reader.h"
#include "network/codec/unpacker.h"

namespace {

using namespace Orvane::Network;

class Node final : public ProtocolData {
public:
    void Pack(Packer&) const override {}
    void Unpack(Unpacker& unpacker) override
    {
        value = unpacker.UnpackLong();
        label = unpacker.UnpackString();
        next = unpacker.UnpackData<Node>();
    }

protected:
    void BuildString(int, std::string&) const override {}

private:
    int64_t value = 0;
    std::string label;
    std::shared_ptr<Node> next;
};

// Reads each record by the id's low 3 bits, so every field reader is hit.
void DecodeFrame(Unpacker& u)
{
    int16_t id = 0;
    while (u.TryGetPtoId(id)) {
        switch (id & 7) {
        case 0: u.UnpackByte(); u.UnpackSByte(); u.UnpackShort(); break;
        case 1: u.UnpackInt(); break;
        case 2: u.UnpackLong(); break;
        case 3: u.UnpackFloat(); u.UnpackDouble(); break;
        case 4: u.UnpackString(); break;
        case 5: u.UnpackBigInteger(); break;
        case 6: u.UnpackData<Node>(); break;
        default: throw std::out_of_range("unknown message id");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const size_t deliverySize = size_t{data[0]} + 1;
    const std::span<const uint8_t> stream(data + 1, size - 1);

    auto unpacker = std::make_shared<Unpacker>();
    unpacker->onUnpack([&] { DecodeFrame(*unpacker); });
    Reader reader;
    reader.AddHandler(std::make_shared<Decompressor>());
    reader.AddHandler(unpacker);
    Orvane::ByteToolkit::ByteBuffer received(16);

    for (size_t offset = 0; offset < stream.size(); offset += deliverySize) {
        const size_t n = std::min(deliverySize, stream.size() - offset);
        received.WriteFrom(stream, static_cast<int32_t>(offset), static_cast<int32_t>(n));
        // A failed frame is skipped; keep cutting until the delivery is used
        // up. A framing error ends the connection, as the socket would.
        for (;;) {
            try {
                reader.TryExecute(received);
                break;
            } catch (const FramingException&) {
                return 0;
            } catch (const std::exception&) {
            }
        }
    }
    return 0;
}
