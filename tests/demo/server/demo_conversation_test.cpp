// The server side of the demo conversation on raw client frames: replies,
// any split of the stream, and refusals of bad input.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "demo/protocol/demo_protocol.h"
#include "demo/server/demo_conversation.h"
#include "network/bytes/byte_buffer.h"
#include "network/codec/var_ints.h"

namespace Demo {
namespace {

using Bytes = std::vector<uint8_t>;
using Orvane::ByteToolkit::ByteBuffer;
using Orvane::ByteToolkit::Endianness;
using Orvane::ByteToolkit::SharedArray;
using Orvane::Network::VarInts;
using Protocol::MessageId;

struct Record {
    int16_t id;
    int32_t serial;
    std::string text;
    bool operator==(const Record&) const = default;
};

// Writes the header as four bytes, lowest first, so 5 becomes 5, 0, 0, 0, and then the payload.
// The header is not checked against the payload size, which lets the refusal test build frames
// whose header is wrong or carries flag bits.
void AppendFrame(uint32_t header, const Bytes& payload, Bytes& out)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(header >> shift));
    out.insert(out.end(), payload.begin(), payload.end());
}

// A client frame as the session's packer writes it: sequence byte, id, fields.
Bytes RequestFrame(int16_t id, int32_t serial, const std::string& text)
{
    ByteBuffer payload;
    payload.WriteByte(uint8_t{0x27});
    payload.WriteInt16(id, Endianness::Little);
    VarInts::WriteInt(payload, serial);
    // The prefix counts bytes, not characters: in UTF-8 the two characters of "中文" make a prefix
    // of 6.
    VarInts::WriteInt(payload, static_cast<int32_t>(text.size()));
    payload.WriteString(text);
    const Bytes bytes(payload.array.Data() + payload.head, payload.array.Data() + payload.tail);
    Bytes frame;
    AppendFrame(static_cast<uint32_t>(bytes.size()), bytes, frame);
    return frame;
}

// Takes the named ids; the overload above stays reachable for numbers outside the enum, such as 99
// in the refusal test.
Bytes RequestFrame(MessageId id, int32_t serial, const std::string& text)
{
    return RequestFrame(static_cast<int16_t>(id), serial, text);
}

// Server frames, one record each, as the client's unpacker reads them.
std::vector<Record> ReadReplies(const Bytes& bytes)
{
    std::vector<Record> records;
    ByteBuffer stream(SharedArray<uint8_t>::CopyOf(bytes), 0, static_cast<int32_t>(bytes.size()));
    while (stream.length() > 0) {
        const auto length = stream.ReadUInt32(Endianness::Little);
        // Taken after the header is read, so head stands at the payload and the length excludes
        // the four header bytes.
        const int32_t end = stream.head + static_cast<int32_t>(length);
        // Braced initialisers run left to right, which guarantees that the id is read before the
        // serial.
        Record record{stream.ReadInt16(Endianness::Little), VarInts::ReadInt(stream), {}};
        record.text = stream.ReadString(VarInts::ReadInt(stream));
        EXPECT_EQ(stream.head, end) << "one record per frame";
        records.push_back(record);
    }
    return records;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kWholeConversation = Concat({RequestFrame(MessageId::Greeting, 0, "Hi there"),
                                         RequestFrame(MessageId::Echo, 1, "first"),
                                         RequestFrame(MessageId::Echo, 2, "中文"),
                                         RequestFrame(MessageId::Goodbye, 3, "Bye")});

// The farewell's 8 counts both directions: four requests and four replies, the farewell included.
const std::vector<Record> kWholeConversationReplies = {
    {2, 0, "Welcome to the demo game server! You said: Hi there"},
    {4, 1, "Echo: first"},
    {4, 2, "Echo: 中文"},
    {6, 3, "Farewell! 8 messages exchanged."},
};

TEST(DemoConversation, AnswersEveryRequestWithTheReplyThatRepeatsItsSerial)
{
    DemoConversation conversation;
    EXPECT_EQ(ReadReplies(conversation.Feed(kWholeConversation)), kWholeConversationReplies);
    EXPECT_TRUE(conversation.IsOver());
    EXPECT_EQ(conversation.RequestsAnswered(), 4);
}

// A stream cut anywhere gives the same replies: a frame is answered once
// its last byte is there, never before.
TEST(DemoConversation, AnswersTheSameWhateverTheStreamSplit)
{
    // Sizes 1 and 3 cut through the four-byte header as well as the payload; the last size feeds
    // everything at once.
    for (const size_t chunk : {size_t{1}, size_t{3}, size_t{7}, kWholeConversation.size()}) {
        DemoConversation conversation;
        Bytes replies;
        for (size_t at = 0; at < kWholeConversation.size(); at += chunk) {
            const size_t count = std::min(chunk, kWholeConversation.size() - at);
            const Bytes part = conversation.Feed(std::span(kWholeConversation).subspan(at, count));
            replies.insert(replies.end(), part.begin(), part.end());
            // The goodbye is the last frame, so the conversation must stay open until the final
            // byte has been fed.
            EXPECT_EQ(conversation.IsOver(), at + count == kWholeConversation.size()) << "chunk " << chunk;
        }
        EXPECT_EQ(ReadReplies(replies), kWholeConversationReplies) << "chunk " << chunk;
    }
}

TEST(DemoConversation, AnEmptyFrameIsSkipped)
{
    DemoConversation conversation;
    // A zero header has no payload at all, not even a sequence byte, so it gets no reply and the
    // echo behind it is still answered.
    const Bytes stream = Concat({Bytes{0, 0, 0, 0}, RequestFrame(MessageId::Echo, 5, "x")});
    EXPECT_EQ(ReadReplies(conversation.Feed(stream)), (std::vector<Record>{{4, 5, "Echo: x"}}));
}

TEST(DemoConversation, RefusesBadInputAndThenEverythingElse)
{
    Bytes bit31;
    // The low bits say 3 and three bytes follow, so the length is right and the flag bit is the
    // reason for the refusal.
    AppendFrame(0x80000003u, {0, 1, 0}, bit31);
    Bytes compressed;
    AppendFrame(0x40000003u, {0, 1, 0}, compressed);
    Bytes oversized;
    // One past the limit with no payload behind it: the refusal has to come from the header alone.
    AppendFrame(DemoConversation::kMaxPayloadLength + 1, {}, oversized);
    Bytes truncatedText;
    // The final 8 is the text length in its variable-length form, where a non-negative n is stored
    // as 2n.
    AppendFrame(5, {0, 3, 0, 0, 8}, truncatedText);  // a text of 4 bytes with none present

    // The error field is a part of the expected message, so a refusal for some other reason fails
    // the case.
    const struct {
        const char* name;
        Bytes stream;
        const char* error;
    } cases[] = {
        {"header bit 31", bit31, "bit 31"},
        {"compressed frame", compressed, "compressed"},
        {"oversized payload", oversized, "exceeds"},
        {"field past the frame", truncatedText, "malformed request"},
        {"a reply id sent by the client", RequestFrame(MessageId::Welcome, 0, "x"), "not a request"},
        {"an unknown id", RequestFrame(int16_t{99}, 0, "x"), "not a request"},
        {"a request after the goodbye",
         Concat({RequestFrame(MessageId::Goodbye, 0, "x"), RequestFrame(MessageId::Echo, 1, "y")}),
         "after the goodbye"},
    };
    for (const auto& c : cases) {
        DemoConversation conversation;
        try {
            conversation.Feed(c.stream);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const DemoProtocolError& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << c.name << ": " << error.what();
        }
        // This frame is valid in itself, so the throw shows that a failed conversation stays
        // failed.
        EXPECT_THROW(conversation.Feed(RequestFrame(MessageId::Echo, 0, "again")), DemoProtocolError) << c.name;
    }
}

}  // namespace
}  // namespace Demo
