/*
 * Drives a StableConnection through its connect and reconnect handshakes, its two stream ciphers
 * and its resend bookkeeping, with byte buffers in memory in place of a socket. Peer plays the
 * server: it reads the connect request, derives the same secret and keeps matching ciphers, so
 * what one side encrypts the other can decrypt. Handshaken runs that exchange and returns a
 * connection ready for traffic. Later tests then encrypt bytes, feed in hand-written reconnect
 * replies and compare the counters and the buffered tail with what the server would still need.
 * Order matters throughout, since a connect reply needs an earlier request and the ciphers exist
 * only after a good reply.
 */
#include "network/stable/stable_connection.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <numeric>
#include <stdexcept>

#include "network/stable/handshake_text.h"
#include "network/stable/hmac64.h"
#include "platform/core/exceptions.h"

namespace {

using Orvane::ByteToolkit::ByteBuffer;
using Orvane::ByteToolkit::Endianness;
using Status = StableConnection::ReconnectStatus;

// Copies the bytes between head and tail without moving either, so a test can look at a message
// and still parse it afterwards.
std::vector<uint8_t> Readable(const ByteBuffer& buffer)
{
    return {buffer.array.Data() + buffer.head, buffer.array.Data() + buffer.tail};
}

// Builds the wire form by hand, a two-byte count with the high byte first and then the text, so
// the expected bytes do not depend on WriteString. A text of 19 characters starts with 0x00 0x13.
std::vector<uint8_t> Framed(std::string_view text)
{
    std::vector<uint8_t> bytes(2 + text.size());
    bytes[0] = static_cast<uint8_t>(text.size() >> 8);
    bytes[1] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 2);
    return bytes;
}

ByteBuffer BufferOf(const std::vector<uint8_t>& bytes)
{
    ByteBuffer buffer(1024, Endianness::Little);
    buffer.WriteFrom(bytes, 0, static_cast<int32_t>(bytes.size()));
    return buffer;
}

// Gives out the key's bytes lowest first, and the same key on each call, because the lambda holds
// its own copy.
DH64::RandomSource FixedKey(uint64_t key)
{
    return [key] {
        std::array<uint8_t, 8> bytes{};
        for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(key >> (8 * i));
        return bytes;
    };
}

// The server side of the handshakes, as a conforming peer computes it.
struct Peer {
    // A constant private key keeps the peer's public key the same in all tests; the secret still
    // varies with the key the client sends.
    uint64_t privateKey = 0x1D2C3B4A59687706ULL;
    uint64_t secret = 0;
    // Both ciphers are empty until AnswerConnect has run, so a test must not use them before that.
    std::optional<RC4> c2s;
    std::optional<RC4> s2c;

    // Answers a connect request with the given id and extra text.
    ByteBuffer AnswerConnect(ByteBuffer& request, int32_t id, std::string_view extra = "")
    {
        const std::string text = StableConnection::ReadString(request);
        const auto lines = HandshakeText::SplitLines(text);
        // The request's second line carries the client's public key. Combined with the peer's
        // private key it gives the secret that the client reaches from the opposite pair.
        secret = DH64::Secret(privateKey, HandshakeText::DecodeKey(lines.at(1)));
        const auto key = StableConnection::GenerateRC4Key(secret);
        // One key but two cipher objects: each direction moves along its own keystream, so traffic
        // one way does not shift the other.
        c2s.emplace(key);
        s2c.emplace(key);
        return BufferOf(
            Framed(fmt::format("{}\n{}{}", id, HandshakeText::EncodeKey(DH64::PublicKey(privateKey)), extra)));
    }
};

// On return the connection and the peer stand at the start of both keystreams. Calling it again
// with the same peer replaces that peer's secret and ciphers, so an earlier connection can no
// longer be decrypted through it.
StableConnection Handshaken(Peer& peer, int32_t capacity = 4096, int32_t id = 77)
{
    StableConnection connection("gs", 1, capacity);
    ByteBuffer request(1024, Endianness::Little);
    connection.WriteConnectHandshakeData(request);
    ByteBuffer reply = peer.AnswerConnect(request, id);
    connection.ReadConnectHandshakeData(reply);
    return connection;
}

// A new connection has id 0, no ciphers and an empty secret buffer, and its resend buffer already
// has the capacity given to the constructor.
TEST(StableConnection, ConstructionDefaults)
{
    StableConnection connection("gs", 1, 64);
    EXPECT_EQ(connection.targetServerName, "gs");
    EXPECT_EQ(connection.flag, 1);
    EXPECT_EQ(connection.id(), 0);
    EXPECT_EQ(connection.reconnnectIndex, 0);
    EXPECT_EQ(connection.sentLength, 0u);
    EXPECT_EQ(connection.reconnectIntervalSec, 2.0f);
    EXPECT_EQ(connection.reconnectMaxTimes, 10);
    EXPECT_EQ(connection.reuseBuffer().Cap(), 64);
    EXPECT_EQ(connection.secretBuffer().length(), 0);
    EXPECT_EQ(connection.secretBuffer().expansion, 8);
    EXPECT_EQ(connection.rc4C2S(), nullptr);
    EXPECT_EQ(connection.lastRequest(), StableConnection::HandshakeRequest::None);
}

TEST(StableConnection, ConnectRequestBytesWithBigEndianCount)
{
    StableConnection connection("gs", 1, 64);
    // The public key is 5 raised to the private key, so private key 1 gives 5. As eight bytes,
    // lowest first, that encodes to the BQAAAAAAAAA= in the expected text.
    connection.SetRandomSource(FixedKey(1));  // public key 5
    ByteBuffer buffer(1024, Endianness::Little);
    const int32_t written = connection.WriteConnectHandshakeData(buffer);
    const std::string text = "0\nBQAAAAAAAAA=\ngs\n1";
    // The return value includes the two count bytes: 19 characters of text give 21.
    EXPECT_EQ(written, 2 + static_cast<int32_t>(text.size()));
    EXPECT_EQ(Readable(buffer), Framed(text));
    // The count has its high byte first although the buffer was created little-endian, so the
    // framing must not follow the buffer's own byte order.
    EXPECT_EQ(Readable(buffer)[0], 0x00);
    EXPECT_EQ(Readable(buffer)[1], 0x13);
    EXPECT_EQ(connection.lastRequest(), StableConnection::HandshakeRequest::Connect);
}

TEST(StableConnection, EveryConnectRequestDrawsANewPrivateKey)
{
    StableConnection connection("gs", -3, 64);
    uint64_t next = 2;
    // Each call draws the next private key, 2 and then 3, and the expected public keys are 5
    // squared and 5 cubed. If a request reused the earlier key, the second would show 25 again.
    connection.SetRandomSource([&next] { return FixedKey(next++)(); });
    ByteBuffer first(1024, Endianness::Little);
    ByteBuffer second(1024, Endianness::Little);
    connection.WriteConnectHandshakeData(first);
    connection.WriteConnectHandshakeData(second);
    EXPECT_EQ(StableConnection::ReadString(first), "0\n" + HandshakeText::EncodeKey(25) + "\ngs\n-3");
    EXPECT_EQ(StableConnection::ReadString(second), "0\n" + HandshakeText::EncodeKey(125) + "\ngs\n-3");
}

TEST(StableConnection, ConnectReplyKeysBothDirectionsFromTheSharedSecret)
{
    Peer peer;
    StableConnection connection("gs", 1, 64);
    // An old disconnect error and a retry count are planted here so the checks below can show that
    // a completed connect handshake clears them.
    connection.disconnectException = std::make_shared<Orvane::Network::TcpException>();
    connection.reconnectTotalTimes = 3;
    ByteBuffer request(1024, Endianness::Little);
    connection.WriteConnectHandshakeData(request);
    // A third line and bytes behind the reply are not part of it.
    ByteBuffer reply = peer.AnswerConnect(request, 77, "\nignored line");
    reply.WriteByte(uint8_t{0xAB});
    connection.ReadConnectHandshakeData(reply);

    EXPECT_EQ(connection.id(), 77);
    // The one byte left is the 0xAB behind the reply: parsing stops at the framed length, while
    // the ignored third line lies inside the frame and is consumed with it.
    EXPECT_EQ(reply.length(), 1);
    std::vector<uint8_t> secretBytes(8);
    // The secret buffer holds the shared secret as eight bytes, lowest byte first.
    for (size_t i = 0; i < 8; ++i) secretBytes[i] = static_cast<uint8_t>(peer.secret >> (8 * i));
    EXPECT_EQ(Readable(connection.secretBuffer()), secretBytes);
    EXPECT_EQ(connection.disconnectException, nullptr);
    EXPECT_EQ(connection.reconnectTotalTimes, 0);

    // Both directions start from the same key and keystream.
    std::vector<uint8_t> upstream = {'h', 'e', 'l', 'l', 'o'};
    connection.EncryptOutgoing(upstream, true);
    peer.c2s->Process(upstream);
    EXPECT_EQ(upstream, (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    std::vector<uint8_t> downstream = {'h', 'e', 'l', 'l', 'o'};
    peer.s2c->Process(downstream);
    std::vector<uint8_t> sameKeystream = {'h', 'e', 'l', 'l', 'o'};
    // A new cipher from the same secret stands at position 0, as the peer's sending cipher did, so
    // equal output shows that the server-to-client direction starts at the beginning of the
    // keystream.
    RC4(StableConnection::GenerateRC4Key(peer.secret)).Process(sameKeystream);
    EXPECT_EQ(downstream, sameKeystream);
    connection.DecryptIncoming(downstream);
    EXPECT_EQ(downstream, (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    // DecryptIncoming also counts what it has processed; this count is what a reconnect request
    // later reports to the server.
    EXPECT_EQ(connection.receivedLength, 5u);
}

TEST(StableConnection, RC4KeyOfAKnownSecret)
{
    // HMAC64 of [i,0,0,0,0,0,0,0] for i = 0..3 under the secret, computed independently.
    const auto key = StableConnection::GenerateRC4Key(0x0123456789ABCDEFULL);
    // The four 8-byte results are joined into a 32-byte key. Comparing base64 text is as strict as
    // comparing the bytes, since different bytes encode differently.
    EXPECT_EQ(HandshakeText::EncodeBase64(key), HandshakeText::EncodeBase64(std::vector<uint8_t>{
        0xa9, 0xe6, 0x1c, 0x20, 0x27, 0x69, 0x3c, 0xfe, 0x9c, 0x5a, 0x5e, 0xdf, 0xb7, 0x1c, 0xfb, 0xd6,
        0x40, 0xea, 0x4d, 0x64, 0x75, 0xf3, 0xb3, 0xb6, 0x49, 0x31, 0xe6, 0xff, 0xdf, 0x7b, 0xf5, 0xeb}));
}

// Each row breaks one rule of the reply format and must fail with its own message. The checks
// after the catch require a failed reply to leave no id, cipher or secret behind, so nothing is
// stored before the whole reply has been accepted.
TEST(StableConnection, BadConnectRepliesFailAndChangeNothing)
{
    // A valid key in the rows with a bad number ensures that the number alone is at fault there.
    const std::string goodKey = HandshakeText::EncodeKey(DH64::PublicKey(12345));
    struct Case {
        std::vector<uint8_t> bytes;
        std::string_view message;
    };
    // Some rows sit just past a limit: 0x00 0x10 promises 16 bytes while 2 follow, 99999999999
    // does not fit the 32-bit id, and BQAAAA== decodes to only 4 of the 8 key bytes.
    const Case cases[] = {
        {{}, "Handshake data is shorter than its length."},
        {{0x00}, "Handshake data is shorter than its length."},
        {{0x00, 0x00, '1'}, "Handshake data length is 0"},
        {{0x00, 0x10, '1', '\n'}, "Handshake data is shorter than its length."},
        {Framed("garbage"), "Handshake reply has too few lines."},
        {Framed("x\n" + goodKey), "Handshake number is not valid."},
        {Framed("99999999999\n" + goodKey), "Handshake number is out of range."},
        {Framed("5\nnot base64!"), "Handshake key is not valid base64."},
        {Framed("5\nBQAAAA=="), "Handshake key is shorter than 8 bytes."},
        {Framed("5\n" + HandshakeText::EncodeKey(0)), "Handshake public key is out of range."},
        {Framed("5\n" + HandshakeText::EncodeKey(1)), "Handshake public key is out of range."},
        {Framed("5\n" + HandshakeText::EncodeKey(DH64::p - 1)), "Handshake public key is out of range."},
        {Framed("5\n" + HandshakeText::EncodeKey(DH64::p)), "Handshake public key is out of range."},
        {Framed("5\n" + HandshakeText::EncodeKey(UINT64_MAX)), "Handshake public key is out of range."},
    };
    for (const Case& c : cases) {
        // A new connection for each row, with a request already written, so that the reply itself
        // is the cause of the error and not a missing request.
        StableConnection connection("gs", 1, 64);
        ByteBuffer request(1024, Endianness::Little);
        connection.WriteConnectHandshakeData(request);
        ByteBuffer reply = BufferOf(c.bytes);
        try {
            connection.ReadConnectHandshakeData(reply);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::runtime_error& error) {
            // The message is a string_view, so this compares the characters and not two pointers.
            EXPECT_EQ(error.what(), c.message);
        }
        EXPECT_EQ(connection.id(), 0) << c.message;
        EXPECT_EQ(connection.rc4C2S(), nullptr) << c.message;
        EXPECT_EQ(connection.rc4S2C(), nullptr) << c.message;
        EXPECT_EQ(connection.secretBuffer().length(), 0) << c.message;
    }
    // Keys 2 and p - 2 are the edges of the accepted range.
    for (uint64_t key : {uint64_t{2}, DH64::p - 2}) {
        StableConnection connection("gs", 1, 64);
        ByteBuffer request(1024, Endianness::Little);
        connection.WriteConnectHandshakeData(request);
        ByteBuffer reply = BufferOf(Framed("5\n" + HandshakeText::EncodeKey(key)));
        EXPECT_NO_THROW(connection.ReadConnectHandshakeData(reply));
    }
}

// The reply is well formed and its key 25 is in range, so the missing request is what remains to
// be refused. It is reported as an invalid operation, as the caller's mistake and not the
// server's.
TEST(StableConnection, ConnectReplyWithoutRequestIsMisuse)
{
    StableConnection connection("gs", 1, 64);
    ByteBuffer reply = BufferOf(Framed("5\n" + HandshakeText::EncodeKey(25)));
    EXPECT_THROW(connection.ReadConnectHandshakeData(reply), Engine::InvalidOperationException);
}

// The x and y on either side must stay out of the result: offset 1 and count 3 select abc alone.
// The failing call asks for bytes 3 to 5 of a 5-byte source.
TEST(StableConnection, HashOfAbc)
{
    ByteBuffer destination(8, Endianness::Little);
    const std::vector<uint8_t> source = {'x', 'a', 'b', 'c', 'y'};
    EXPECT_EQ(StableConnection::Hash(source, 1, 3, destination), 8);
    EXPECT_EQ(Readable(destination), (std::vector<uint8_t>{0x8b, 0x5c, 0x88, 0x0b, 0xa1, 0x17, 0x9b, 0x1a}));
    EXPECT_THROW(StableConnection::Hash(source, 3, 3, destination), Engine::ArgumentOutOfRangeException);
}

TEST(StableConnection, ReconnectRequestCarriesIndexCountAndMac)
{
    StableConnection connection("gs", 1, 64);
    connection.id(7);
    ByteBuffer secret(8, Endianness::Little);
    // The secret is stored lowest byte first, the same layout a completed connect handshake leaves
    // in this buffer.
    secret.WriteUInt64(uint64_t{0x0123456789ABCDEFULL}, Endianness::Little);
    connection.secretBuffer(secret);
    connection.receivedLength = 1000;

    ByteBuffer buffer(1024, Endianness::Little);
    const int32_t written = connection.WriteReconnectHandshakeData(buffer);
    // MAC computed independently: HMAC64 keyed with Hash("7\n1\n1000\n") over the secret.
    const std::string text = "7\n1\n1000\ndXSb2RvIFGg=";
    EXPECT_EQ(written, 2 + static_cast<int32_t>(text.size()));
    EXPECT_EQ(Readable(buffer), Framed(text));
    // The index is raised before it is written, so the first reconnect request carries 1 and not
    // 0.
    EXPECT_EQ(connection.reconnnectIndex, 1);
    EXPECT_EQ(connection.lastRequest(), StableConnection::HandshakeRequest::Reconnect);

    // The count is written unsigned, the index rises with each request.
    connection.receivedLength = 0xFFFFFFF0u;
    ByteBuffer next(1024, Endianness::Little);
    connection.WriteReconnectHandshakeData(next);
    const std::string nextText = StableConnection::ReadString(next);
    EXPECT_TRUE(nextText.starts_with("7\n2\n4294967280\n")) << nextText;
    // The MAC covers the first three lines including the last newline, and it follows that newline
    // in the message, so rfind separates it from the text it protects.
    EXPECT_EQ(nextText.substr(nextText.rfind('\n') + 1),
              HandshakeText::EncodeKey(StableConnection::ReconnectMac("7\n2\n4294967280\n", 0x0123456789ABCDEFULL)));
}

TEST(StableConnection, ReconnectReplyGivesTheTailToResend)
{
    Peer peer;
    StableConnection connection = Handshaken(peer);
    std::vector<uint8_t> plain(1200);
    std::iota(plain.begin(), plain.end(), uint8_t{0});
    // EncryptOutgoing overwrites its input, so from here on cipher holds what would go over the
    // wire while plain keeps the original.
    std::vector<uint8_t> cipher = plain;
    connection.EncryptOutgoing(std::span<uint8_t>(cipher).first(1000), true);
    // The false marks bytes encrypted while the transport is down. They count as sent and also as
    // dropped: 1200 sent, 200 of them dropped.
    connection.EncryptOutgoing(std::span<uint8_t>(cipher).subspan(1000), false);
    EXPECT_EQ(connection.sentLength, 1200u);
    EXPECT_EQ(connection.droppedLength, 200u);

    // The first line is the number of bytes the server has received and the second is the status.
    // The 200 here is the status code; the 200 bytes to resend come from 1200 - 1000.
    ByteBuffer reply = BufferOf(Framed("1000\n200"));
    const StableConnection::ReconnectResponse response = connection.ReadReconnectHandshakeData(reply);
    EXPECT_EQ(response.status, Status::OK);
    EXPECT_EQ(response.serverUnreceived, 200u);
    const std::vector<uint8_t> tail = connection.reuseBuffer().ReadLastBytes(response.serverUnreceived);
    // The resend buffer keeps encrypted bytes. Encrypting again for a resend would use later
    // keystream, and the server could not decrypt the result.
    EXPECT_EQ(tail, std::vector<uint8_t>(cipher.begin() + 1000, cipher.end()));
}

// Three messages of 100 bytes go out and the server gets the first. The remaining 200 fit the
// 256-byte resend buffer, so after the resend a fourth message must continue the same cipher
// stream without a gap.
TEST(StableConnection, ResendAfterAnOutageContinuesTheServersStream)
{
    Peer peer;
    StableConnection connection = Handshaken(peer, 256);
    std::vector<uint8_t> sent;     // what reached the server, in order
    std::vector<uint8_t> message(100);
    uint8_t value = 0;
    auto sendMessage = [&](bool connected, bool arrives) {
        // The value runs on across messages and wraps at 256, so byte i of the whole decrypted
        // stream must equal i modulo 256.
        for (uint8_t& b : message) b = value++;
        std::vector<uint8_t> bytes = message;
        connection.EncryptOutgoing(bytes, connected);
        if (arrives) sent.insert(sent.end(), bytes.begin(), bytes.end());
    };
    sendMessage(true, true);
    sendMessage(true, false);   // lost with the transport
    sendMessage(false, false);  // encrypted while down
    EXPECT_TRUE(connection.IsReconnectable());

    // The server's count comes from what really arrived, 100 bytes, so the reply leads to 300 -
    // 100 = 200 bytes to resend.
    ByteBuffer reply = BufferOf(Framed(fmt::format("{}\n200", sent.size())));
    const auto response = connection.ReadReconnectHandshakeData(reply);
    const std::vector<uint8_t> tail = connection.reuseBuffer().ReadLastBytes(response.serverUnreceived);
    sent.insert(sent.end(), tail.begin(), tail.end());
    // Clears the dropped count now that the tail has been resent; the next message is sent as
    // connected and adds nothing to it.
    connection.MarkReconnected();
    sendMessage(true, true);

    // The server decrypts all 400 bytes in one pass. A byte lost, repeated or encrypted twice
    // would turn what follows it into wrong values.
    peer.c2s->Process(sent);
    ASSERT_EQ(sent.size(), 400u);
    for (size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(sent[i], static_cast<uint8_t>(i)) << i;
    }
    EXPECT_EQ(connection.droppedLength, 0u);
}

// With 100 bytes sent and 64 held, a server count of 36 is the lowest that can still be served.
// All rows use the same connection, so reading a reply must not change its sent count.
TEST(StableConnection, ReconnectReplyStatusesAndOverReportedCounts)
{
    Peer peer;
    StableConnection connection = Handshaken(peer, 64);
    std::vector<uint8_t> bytes(100, 1);
    connection.EncryptOutgoing(bytes, true);

    struct Case {
        std::string_view text;
        uint32_t serverUnreceived;
        int32_t status;
    };
    // The status number is passed on as it came, even 999. A server count of 150 gives 100 - 150
    // in unsigned 32-bit arithmetic, which is 0xFFFFFFCE and not an error at this stage.
    const Case cases[] = {
        {"100\n200", 0, 200},
        {"36\n200", 64, 200},
        {"100\n403", 0, 403},
        {"100\n404\nextra", 0, 404},
        {"100\n999", 0, 999},
        {"150\n200", 0xFFFFFFCEu, 200},  // claims more than was sent
    };
    for (const Case& c : cases) {
        ByteBuffer reply = BufferOf(Framed(c.text));
        const auto response = connection.ReadReconnectHandshakeData(reply);
        EXPECT_EQ(response.serverUnreceived, c.serverUnreceived) << c.text;
        EXPECT_EQ(static_cast<int32_t>(response.status), c.status) << c.text;
    }
    // Asking for more than the resend buffer holds fails the attempt.
    for (std::string_view text : {"35\n200", "150\n200"}) {
        ByteBuffer reply = BufferOf(Framed(text));
        const auto response = connection.ReadReconnectHandshakeData(reply);
        try {
            connection.reuseBuffer().ReadLastBytes(response.serverUnreceived);
            ADD_FAILURE() << text;
        } catch (const Engine::ArgumentOutOfRangeException& error) {
            EXPECT_STREQ(error.what(), "Requested length exceeds buffer length.");
        }
    }
}

// Covers a missing line, a negative, empty or non-numeric field, 4294967296 as the first value too
// large for 32 bits, a zero length, and a frame that promises 9 bytes but holds 1.
TEST(StableConnection, BadReconnectRepliesFail)
{
    StableConnection connection("gs", 1, 64);
    for (const std::vector<uint8_t>& bytes : {Framed("garbage"), Framed("-1\n200"), Framed("10\nOK"),
                                              Framed("\n200"), Framed("4294967296\n200"),
                                              std::vector<uint8_t>{0, 0}, std::vector<uint8_t>{0, 9, '1'}}) {
        ByteBuffer reply = BufferOf(bytes);
        EXPECT_THROW(connection.ReadReconnectHandshakeData(reply), std::runtime_error);
    }
}

// A connection can be resumed as long as the bytes dropped while disconnected fit the resend
// buffer. Bytes sent while connected do not count against it, even with capacity 0.
TEST(StableConnection, ReconnectabilityFollowsTheDroppedBytes)
{
    Peer peer;
    StableConnection empty = Handshaken(peer, 0);
    EXPECT_TRUE(empty.IsReconnectable());
    EXPECT_TRUE(empty.reuseBuffer().ReadLastBytes(0).empty());
    std::vector<uint8_t> one(1, 0);
    empty.EncryptOutgoing(one, true);
    EXPECT_TRUE(empty.IsReconnectable());
    empty.EncryptOutgoing(one, false);
    EXPECT_FALSE(empty.IsReconnectable());

    StableConnection small = Handshaken(peer, 8);
    std::vector<uint8_t> eight(8, 0);
    // Eight dropped bytes fill the capacity exactly and are still allowed; the ninth makes the
    // oldest one unrecoverable.
    small.EncryptOutgoing(eight, false);
    EXPECT_TRUE(small.IsReconnectable());
    small.EncryptOutgoing(one, false);
    EXPECT_FALSE(small.IsReconnectable());
    // Marking the connection as reconnected resets the dropped count, so it becomes reconnectable
    // again.
    small.MarkReconnected();
    EXPECT_TRUE(small.IsReconnectable());
}

TEST(StableConnection, CountersWrapModulo32Bits)
{
    Peer peer;
    StableConnection connection = Handshaken(peer, 64);
    connection.sentLength = 0xFFFFFFF0u;
    std::vector<uint8_t> bytes(32, 0);
    connection.EncryptOutgoing(bytes, true);
    // 0xFFFFFFF0 is 16 below the wrap, so 32 more bytes leave the counter at 16.
    EXPECT_EQ(connection.sentLength, 16u);
    ByteBuffer reply = BufferOf(Framed("4294967290\n200"));  // 6 bytes before the wrap
    // The 6 bytes before the wrap and the 16 after it make 22; unsigned subtraction gives this
    // without a special case.
    EXPECT_EQ(connection.ReadReconnectHandshakeData(reply).serverUnreceived, 22u);
}

// Without ciphers both stream calls must throw before touching their counters; a count raised for
// bytes that never left would spoil a later resend calculation.
TEST(StableConnection, StreamStepsNeedACompletedHandshake)
{
    StableConnection connection("gs", 1, 64);
    std::vector<uint8_t> bytes(4, 0);
    EXPECT_THROW(connection.EncryptOutgoing(bytes, true), Engine::InvalidOperationException);
    EXPECT_THROW(connection.DecryptIncoming(bytes), Engine::InvalidOperationException);
    EXPECT_EQ(connection.sentLength, 0u);
    EXPECT_EQ(connection.receivedLength, 0u);
}

// The two-byte count limits a text to 65535 bytes, which with the count itself makes 65537 and
// forces the 1024-byte buffer to grow. One byte more is refused before anything is written, so the
// buffer stays empty.
TEST(StableConnection, MessageFramingLimits)
{
    ByteBuffer buffer(1024, Endianness::Little);
    const std::string longest(65535, 'a');
    EXPECT_EQ(StableConnection::WriteString(buffer, longest), 65537);
    EXPECT_EQ(Readable(buffer)[0], 0xFF);
    EXPECT_EQ(Readable(buffer)[1], 0xFF);
    EXPECT_EQ(StableConnection::ReadString(buffer), longest);
    EXPECT_EQ(buffer.length(), 0);
    EXPECT_THROW(StableConnection::WriteString(buffer, std::string(65536, 'a')), Engine::ArgumentOutOfRangeException);
    EXPECT_EQ(buffer.length(), 0);
}

}  // namespace
