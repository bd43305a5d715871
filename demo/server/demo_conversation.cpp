#include "demo/server/demo_conversation.h"

#include <fmt/format.h>

#include <exception>

#include "demo/protocol/demo_protocol.h"
#include "network/bytes/byte_buffer.h"
#include "network/codec/var_ints.h"

namespace Demo {

namespace {

using Orvane::ByteToolkit::ByteBuffer;
using Orvane::ByteToolkit::Endianness;
using Orvane::ByteToolkit::SharedArray;
using Orvane::Network::VarInts;
using Protocol::MessageId;

constexpr size_t kHeaderLength = 4;
constexpr uint32_t kLengthMask = 0x3FFFFFFFu;
constexpr uint32_t kCompressedBit = 0x40000000u;
constexpr uint32_t kReservedBit = 0x80000000u;

// Assembles four little-endian bytes, so 05 00 00 40 gives 0x40000005: length 5 with the
// compressed bit set. The top byte is widened to unsigned first, because shifting a promoted int
// by 24 could reach its sign bit.
uint32_t ReadHeader(const uint8_t* bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t{bytes[3]} << 24);
}

std::string ReplyText(MessageId request, const std::string& text, int32_t messagesExchanged)
{
    switch (request) {
    case MessageId::Greeting:
        return fmt::format("Welcome to the demo game server! You said: {}", text);
    case MessageId::Echo:
        return "Echo: " + text;
    default:
        return fmt::format("Farewell! {} messages exchanged.", messagesExchanged);
    }
}

// One server frame holding one record: header, message id, serial, text.
void AppendReply(MessageId id, int32_t serial, const std::string& text, std::vector<uint8_t>& out)
{
    ByteBuffer record;
    record.WriteInt16(static_cast<int16_t>(id), Endianness::Little);
    VarInts::WriteInt(record, serial);
    VarInts::WriteInt(record, static_cast<int32_t>(text.size()));
    record.WriteString(text);
    // The length is known only once the record is built, and it excludes the four header bytes. A
    // record of 300 bytes is prefixed with 2C 01 00 00.
    const auto length = static_cast<uint32_t>(record.length());
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(length >> shift));
    const uint8_t* data = record.array.Data() + record.head;
    out.insert(out.end(), data, data + length);
}

}  // namespace

std::vector<uint8_t> DemoConversation::Feed(std::span<const uint8_t> bytes)
{
    if (broken_) throw DemoProtocolError("the conversation already failed");
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<uint8_t> replies;
    size_t at = 0;
    try {
        while (pending_.size() - at >= kHeaderLength) {
            const uint32_t header = ReadHeader(pending_.data() + at);
            if ((header & kReservedBit) != 0) throw DemoProtocolError(fmt::format("frame header 0x{:08X} has bit 31 set", header));
            if ((header & kCompressedBit) != 0) throw DemoProtocolError("compressed frames are not supported");
            const uint32_t length = header & kLengthMask;
            if (length > kMaxPayloadLength) {
                throw DemoProtocolError(fmt::format("frame payload of {} bytes exceeds {}", length, kMaxPayloadLength));
            }
            // The offset still points at the header here, so the next call reads that header again
            // once more bytes are there.
            if (pending_.size() - at - kHeaderLength < length) break;
            Answer(std::span(pending_).subspan(at + kHeaderLength, length), replies);
            at += kHeaderLength + length;
        }
    } catch (...) {
        // Replies gathered earlier in this call are lost with the exception; the caller gets none
        // of them.
        broken_ = true;
        throw;
    }
    // Consumed bytes are dropped once, after the loop, so the spans given to Answer stay valid
    // while it runs.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    return replies;
}

void DemoConversation::Answer(std::span<const uint8_t> payload, std::vector<uint8_t>& replies)
{
    // A header of 0 carries no frame.
    if (payload.empty()) return;
    ByteBuffer frame(SharedArray<uint8_t>::CopyOf(payload), 0, static_cast<int32_t>(payload.size()));
    int16_t rawId = 0;
    int32_t serial = 0;
    std::string text;
    // Decoding errors are rethrown as DemoProtocolError, the one type the server's stream handler
    // catches.
    try {
        frame.ReadByte();  // the sequence byte; the demo does not check the client's generator
        rawId = frame.ReadInt16(Endianness::Little);
        serial = VarInts::ReadInt(frame);
        text = frame.ReadString(VarInts::ReadInt(frame));
    } catch (const std::exception& error) {
        throw DemoProtocolError(fmt::format("malformed request: {}", error.what()));
    }
    const auto id = static_cast<MessageId>(rawId);
    if (id != MessageId::Greeting && id != MessageId::Echo && id != MessageId::Goodbye) {
        throw DemoProtocolError(fmt::format("message {} is not a request", rawId));
    }
    if (over_) throw DemoProtocolError("a request came after the goodbye");
    // Counted before the reply text is built, so a goodbye includes itself. Each request and its
    // reply make two messages: a goodbye after two echoes reports 6.
    ++answered_;
    AppendReply(Protocol::ReplyTo(id), serial, ReplyText(id, text, 2 * answered_), replies);
    over_ = id == MessageId::Goodbye;
}

}  // namespace Demo
