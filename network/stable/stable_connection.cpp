/*
 * Builds and parses the connect and reconnect messages, derives the cipher key and keeps the
 * stream counters that make a resend possible. A connect request creates the private key that the
 * reply needs to compute the secret; the secret then keys both RC4 states, and stream bytes can
 * flow. Outgoing bytes are encrypted, stored in the resend buffer and counted, even during an
 * outage. A reconnect proves knowledge of the same secret through a MAC and compares counters,
 * while the cipher states carry on where they were.
 */
#include "network/stable/stable_connection.h"

#include <fmt/format.h>

#include <stdexcept>

#include "network/stable/handshake_text.h"
#include "network/stable/hmac64.h"
#include "platform/core/exceptions.h"

using Orvane::ByteToolkit::ByteBuffer;
using Orvane::ByteToolkit::Endianness;

namespace {

constexpr int32_t SecretBufferExpansion = 8;

// Shifting instead of copying memory gives the same bytes on any host: 0x0102 becomes 02 01
// followed by six zeros.
std::array<uint8_t, 8> LittleEndianBytes(uint64_t value)
{
    std::array<uint8_t, 8> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return bytes;
}

// A view, not a copy: the text must outlive the span.
std::span<const uint8_t> AsciiBytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The returned views point into the caller's text, which must stay alive while they are used. At
// least two lines are guaranteed, so callers may index 0 and 1; extra lines are ignored.
std::vector<std::string_view> ReplyLines(std::string_view text)
{
    std::vector<std::string_view> lines = HandshakeText::SplitLines(text);
    if (lines.size() < 2) {
        throw std::runtime_error("Handshake reply has too few lines.");
    }
    return lines;
}

// The server's public key; keys outside [2, p - 2] give a wrong or trivial
// secret, so they fail the reply like any other malformed line.
uint64_t ParsePeerPublicKey(std::string_view base64Key)
{
    const uint64_t key = HandshakeText::DecodeKey(base64Key);
    if (key < 2 || key > DH64::p - 2) {
        throw std::runtime_error("Handshake public key is out of range.");
    }
    return key;
}

}  // namespace

StableConnection::StableConnection(std::string targetServerName, int32_t flag, int32_t reuseBufferLength)
    : targetServerName(std::move(targetServerName)),
      flag(flag),
      secretBuffer_(SecretBufferExpansion, Endianness::Little),
      reuseBuffer_(reuseBufferLength),
      randomSource_(&DH64::SecureRandomBytes)
{
}

int32_t StableConnection::WriteConnectHandshakeData(ByteBuffer& buffer)
{
    // Kept in the object because the reply is useless without it; writing another request replaces
    // it, so a reply to the earlier one would give a different secret.
    privateKey = DH64::PrivateKey(randomSource_);
    const uint64_t publicKey = DH64::PublicKey(privateKey);
    const std::string text =
        fmt::format("{}\n{}\n{}\n{}", id_, HandshakeText::EncodeKey(publicKey), targetServerName, flag);
    const int32_t written = WriteString(buffer, text);
    // Set after the write, so a text that is too long throws and leaves the previous value.
    lastRequest_ = HandshakeRequest::Connect;
    return written;
}

void StableConnection::ReadConnectHandshakeData(ByteBuffer& buffer)
{
    if (privateKey == 0) {
        throw Engine::InvalidOperationException("No connect request was written.");
    }
    // Everything is parsed before anything changes, so a bad reply leaves
    // the connection as un-handshaken as it was.
    const std::string text = ReadString(buffer);
    const std::vector<std::string_view> lines = ReplyLines(text);
    const int32_t serverId = HandshakeText::ParseInt32(lines[0]);
    const uint64_t secret = DH64::Secret(privateKey, ParsePeerPublicKey(lines[1]));

    id_ = serverId;
    // Secret() reads the eight bytes at the head, so an earlier secret has to go before the new
    // one is appended, and InitRC4() must come last.
    secretBuffer_.Reset();
    secretBuffer_.WriteUInt64(secret, Endianness::Little);
    InitRC4();
    disconnectException.reset();
    reconnectTotalTimes = 0;
}

int32_t StableConnection::WriteReconnectHandshakeData(ByteBuffer& buffer)
{
    // Raised before formatting, so each request carries a new index. The unsigned detour makes the
    // increment wrap instead of overflowing a signed integer.
    reconnnectIndex = static_cast<int32_t>(static_cast<uint32_t>(reconnnectIndex) + 1u);
    const std::string lines = fmt::format("{}\n{}\n{}\n", id_, reconnnectIndex, receivedLength);
    // The MAC covers the first three lines including their final line feed, so the text must be
    // hashed exactly as it is sent; the MAC itself becomes the fourth line.
    const std::string text = lines + HandshakeText::EncodeKey(ReconnectMac(lines, Secret()));
    const int32_t written = WriteString(buffer, text);
    lastRequest_ = HandshakeRequest::Reconnect;
    return written;
}

StableConnection::ReconnectResponse StableConnection::ReadReconnectHandshakeData(ByteBuffer& buffer)
{
    const std::string text = ReadString(buffer);
    const std::vector<std::string_view> lines = ReplyLines(text);
    const uint32_t serverReceived = HandshakeText::ParseUInt32(lines[0]);
    ReconnectResponse response;
    // Unsigned subtraction stays right across a wrap: with sentLength 5 and a server count of
    // 4294967290, the result is 11.
    response.serverUnreceived = sentLength - serverReceived;
    response.status = static_cast<ReconnectStatus>(HandshakeText::ParseInt32(lines[1]));
    return response;
}

bool StableConnection::IsReconnectable() const noexcept
{
    // Compares with the capacity, not the bytes held: a capacity of 100 still allows 100 dropped
    // bytes but not 101.
    return static_cast<uint32_t>(reuseBuffer_.Cap()) >= droppedLength;
}

void StableConnection::EncryptOutgoing(std::span<uint8_t> bytes, bool transportConnected)
{
    if (!rc4C2S_) {
        throw Engine::InvalidOperationException("The stable connection has not completed a connect handshake.");
    }
    // Encryption comes before storing because the keystream moves on with every byte; encrypting
    // the same bytes again at resend time would produce different output that the server could not
    // decrypt.
    rc4C2S_->Process(bytes);
    reuseBuffer_.Write(bytes);
    const auto count = static_cast<uint32_t>(bytes.size());
    sentLength += count;
    if (!transportConnected) {
        droppedLength += count;
    }
}

void StableConnection::DecryptIncoming(std::span<uint8_t> bytes)
{
    if (!rc4S2C_) {
        throw Engine::InvalidOperationException("The stable connection has not completed a connect handshake.");
    }
    receivedLength += static_cast<uint32_t>(bytes.size());
    rc4S2C_->Process(bytes);
}

void StableConnection::MarkReconnected() noexcept
{
    disconnectException.reset();
    reconnectTotalTimes = 0;
    // sentLength, receivedLength, the resend buffer and both cipher states are left alone, since
    // the stream continues across the reconnect.
    droppedLength = 0;
}

int32_t StableConnection::WriteString(ByteBuffer& buffer, std::string_view text)
{
    // Without this check the cast to uint16 would cut the count and the framing would no longer
    // match the text.
    if (text.size() > UINT16_MAX) {
        throw Engine::ArgumentOutOfRangeException("Handshake text is longer than 65535 bytes.", "text");
    }
    const auto count = static_cast<uint16_t>(text.size());
    buffer.WriteUInt16(count, Endianness::Big);
    buffer.WriteFrom(AsciiBytes(text), 0, count);
    return 2 + count;
}

std::string StableConnection::ReadString(ByteBuffer& buffer)
{
    // Checked before anything is consumed.
    if (buffer.length() < 2) {
        throw std::runtime_error("Handshake data is shorter than its length.");
    }
    const uint8_t* bytes = buffer.Live().data();
    // Big-endian: bytes 01 02 mean 258, so the buffer must hold at least 260 bytes.
    const int32_t count = (int32_t{bytes[0]} << 8) | bytes[1];
    if (count == 0) {
        throw std::runtime_error("Handshake data length is 0");
    }
    if (buffer.length() - 2 < count) {
        throw std::runtime_error("Handshake data is shorter than its length.");
    }
    std::string text(reinterpret_cast<const char*>(bytes + 2), static_cast<size_t>(count));
    // Moves past this message alone; bytes that follow it stay readable.
    buffer.head += 2 + count;
    return text;
}

std::array<uint8_t, 32> StableConnection::GenerateRC4Key(uint64_t secret)
{
    const std::array<uint8_t, 8> secretBytes = LittleEndianBytes(secret);
    HMAC64 h(secretBytes, 0, 8);
    std::array<uint8_t, 32> key{};
    // Each round hashes a block that differs just in its first byte, 0 to 3, and fills the next 8
    // of the 32 key bytes.
    for (uint8_t i = 0; i < 4; ++i) {
        const std::array<uint8_t, 8> data = {i, 0, 0, 0, 0, 0, 0, 0};
        const std::array<uint8_t, 8> part = LittleEndianBytes(h.Compute(data, 0, 8));
        std::copy(part.begin(), part.end(), key.begin() + 8 * i);
    }
    return key;
}

int32_t StableConnection::Hash(std::span<const uint8_t> source, int32_t sourceIndex, int32_t length,
                               ByteBuffer& destination)
{
    // Comparing length with the remaining size avoids an index plus length sum that could
    // overflow.
    if (sourceIndex < 0 || length < 0 || static_cast<size_t>(sourceIndex) > source.size() ||
        static_cast<size_t>(length) > source.size() - static_cast<size_t>(sourceIndex)) {
        throw Engine::ArgumentOutOfRangeException("Index and length must lie inside the array.", "length");
    }
    uint32_t h1 = 5381;        // DJB2
    uint32_t h2 = 1315423911;  // JS hash
    for (uint8_t byte : source.subspan(static_cast<size_t>(sourceIndex), static_cast<size_t>(length))) {
        // Both hashes wrap modulo 2^32. A single byte 97 gives h1 = 5381 * 33 + 97 = 177670; an
        // empty range leaves both at their start values.
        h1 = h1 * 33 + byte;
        h2 ^= (h2 << 5) + byte + (h2 >> 2);
    }
    destination.WriteUInt32(h1, Endianness::Little);
    destination.WriteUInt32(h2, Endianness::Little);
    return 8;
}

uint64_t StableConnection::ReconnectMac(std::string_view lines, uint64_t secret)
{
    ByteBuffer key(8, Endianness::Little);
    const std::span<const uint8_t> lineBytes = AsciiBytes(lines);
    Hash(lineBytes, 0, static_cast<int32_t>(lineBytes.size()), key);
    const std::array<uint8_t, 8> secretBytes = LittleEndianBytes(secret);
    // The hash of the lines serves as the key and the secret as the data, so changing either
    // changes the MAC.
    return HMAC64(key.array.Span(), key.head, key.length()).Compute(secretBytes, 0, 8);
}

uint64_t StableConnection::Secret() const
{
    if (secretBuffer_.length() < 8) {
        return 0;
    }
    uint64_t secret = 0;
    // Runs from the highest byte down so that the byte at the head ends up least significant.
    // Nothing is consumed, which lets every later reconnect read the secret again.
    for (int i = 7; i >= 0; --i) {
        secret = (secret << 8) | secretBuffer_.array[secretBuffer_.head + i];
    }
    return secret;
}

void StableConnection::InitRC4()
{
    const std::array<uint8_t, 32> key = GenerateRC4Key(Secret());
    // Two separate states, because each direction advances its own keystream position. Replacing
    // them restarts both at the beginning, so this belongs to a connect, not a reconnect.
    rc4C2S_.emplace(key);
    rc4S2C_.emplace(key);
}
