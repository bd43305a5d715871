#pragma once
// Shared pieces of the frame codec tests: byte helpers, a nested record
// type, and a send/receive pair of pipelines wired like a session's.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "network/bytes/byte_buffer.h"
#include "network/codec/compressor.h"
#include "network/codec/decompressor.h"
#include "network/codec/packer.h"
#include "network/codec/protocol_data.h"
#include "network/codec/reader.h"
#include "network/codec/unpacker.h"
#include "network/codec/writer.h"

namespace Orvane::Network::Testing {

using Bytes = std::vector<uint8_t>;

inline Bytes Readable(const ByteToolkit::ByteBuffer& buffer)
{
    return {buffer.array.Data() + buffer.head, buffer.array.Data() + buffer.tail};
}

inline void Append(ByteToolkit::ByteBuffer& buffer, const Bytes& bytes)
{
    buffer.WriteFrom(std::span<const uint8_t>(bytes), 0, static_cast<int32_t>(bytes.size()));
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A frame of the given payload, header = payload length | flags.
inline Bytes Frame(const Bytes& payload, uint32_t flags = 0)
{
    const uint32_t header = static_cast<uint32_t>(payload.size()) | flags;
    Bytes frame{static_cast<uint8_t>(header), static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header >> 16),
                static_cast<uint8_t>(header >> 24)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// A nested record: a number, a text and optionally a child of its own kind.
class TestRecord final : public ProtocolData {
public:
    int32_t number = 0;
    std::string text;
    std::shared_ptr<TestRecord> child;

    void Pack(Packer& packer) const override
    {
        packer.PackInt(number);
        packer.PackString(text);
        packer.PackData(child.get());
    }
    void Unpack(Unpacker& unpacker) override
    {
        number = unpacker.UnpackInt();
        text = unpacker.UnpackString();
        child = unpacker.UnpackData<TestRecord>();
    }

protected:
    void BuildString(int, std::string&) const override {}
};

// The two directions of one connection, as a session builds them: writer =
// packer (+ compressor), reader = (decompressor +) unpacker.
struct WirePair {
    explicit WirePair(bool compressed, uint8_t firstSequence = 0x5A)
        : packer(std::make_shared<Packer>(firstSequence)), unpacker(std::make_shared<Unpacker>())
    {
        writer.AddHandler(packer);
        if (compressed) {
            compressor = std::make_shared<Compressor>();
            decompressor = std::make_shared<Decompressor>();
            writer.AddHandler(compressor);
            reader.AddHandler(decompressor);
        }
        reader.AddHandler(unpacker);
    }

    // Packs one frame and returns the bytes waiting in the writer's buffer.
    Bytes Send(int16_t ptoId, const std::function<void(Packer&)>& fields)
    {
        packer->BeginPack(ptoId);
        fields(*packer);
        packer->EndPack();
        writer.Execute();
        return Readable(*writer.GetBuffer());
    }

    std::shared_ptr<Packer> packer;
    std::shared_ptr<Compressor> compressor;
    Writer writer;
    std::shared_ptr<Decompressor> decompressor;
    std::shared_ptr<Unpacker> unpacker;
    Reader reader;
};

// Reads the records of each frame the way a session's decoder does, with a
// fixed schema: id 3 an int, 4 a text, 5 a nested record, 6 a big integer,
// 7 a long; any other id is an error. Each record is noted as "id:value".
class SchemaDecoder {
public:
    explicit SchemaDecoder(Unpacker& unpacker) : unpacker_(unpacker)
    {
        unpacker.onUnpack([this] { DecodeFrame(); });
    }

    std::vector<std::string> records;
    int frames = 0;

private:
    void DecodeFrame()
    {
        ++frames;
        int16_t id = 0;
        while (unpacker_.TryGetPtoId(id)) {
            const std::string prefix = std::to_string(id) + ":";
            switch (id) {
            case 3: records.push_back(prefix + std::to_string(unpacker_.UnpackInt())); break;
            case 4: records.push_back(prefix + unpacker_.UnpackString()); break;
            case 5: {
                const auto record = unpacker_.UnpackData<TestRecord>();
                records.push_back(prefix + (record ? std::to_string(record->number) : "none"));
                break;
            }
            case 6: records.push_back(prefix + unpacker_.UnpackBigInteger().str()); break;
            case 7: records.push_back(prefix + std::to_string(unpacker_.UnpackLong())); break;
            default: throw std::out_of_range("unknown message id " + std::to_string(id));
            }
        }
    }

    Unpacker& unpacker_;
};

}  // namespace Orvane::Network::Testing
