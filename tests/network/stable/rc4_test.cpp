/*
 * Checks the RC4 stream cipher against known ciphertexts and keystreams, and checks the key
 * lengths its constructor accepts. Process works in place and advances the cipher's state, so a
 * test that wants the stream from its start builds a new RC4 object. Bytes and Hex turn the text
 * in the tables into the byte vectors that are compared.
 */
#include "network/stable/rc4.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/exceptions.h"

namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Takes two digits at a time. The i + 1 bound keeps an empty string from entering the loop and
// leaves a lone last digit out.
std::vector<uint8_t> Hex(std::string_view hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

TEST(RC4, PublishedPlaintextVectors)
{
    struct Case {
        std::string_view key;
        std::string_view plaintext;
        std::string_view ciphertext;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = Bytes(c.plaintext);
        RC4(Bytes(c.key)).Process(data);
        EXPECT_EQ(data, Hex(c.ciphertext)) << c.key;
        // RC4 XORs data with its keystream, so a second pass with the same key restores the
        // plaintext. It needs a new object, because the first one has already moved along its
        // keystream.
        RC4(Bytes(c.key)).Process(data);
        EXPECT_EQ(data, Bytes(c.plaintext)) << c.key;
    }
}

TEST(RC4, PublishedKeystreamVectorsAcrossChunkedCalls)
{
    // Keystream at offsets 0, 16, 240 and 4096 for the keys 0x0102030405 and
    // 0x0102...20, processed in uneven chunks so the state must carry over.
    struct Case {
        std::vector<uint8_t> key;
        size_t offset;
        std::string_view keystream;
    };
    std::vector<uint8_t> key40 = {1, 2, 3, 4, 5};
    std::vector<uint8_t> key256;
    for (uint8_t b = 1; b <= 32; ++b) key256.push_back(b);
    const Case cases[] = {
        {key40, 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {key40, 16, "6982944f18fc82d589c403a47a0d0919"},
        {key40, 240, "28cb1132c96ce286421dcaadb8b69eae"},
        {key40, 4096, "ff25b58995996707e51fbdf08b34d875"},
        {key256, 0, "eaa6bd25880bf93d3f5d1e4ca2611d91"},
        {key256, 4096, "f3e4c0a2e02d1d01f7f0a74618af2b48"},
    };
    for (const Case& c : cases) {
        RC4 cipher(c.key);
        // Zero input XORed with the keystream is the keystream itself, so the processed buffer can
        // be compared directly. It reaches 16 bytes past the offset, the length of one expected
        // value.
        std::vector<uint8_t> stream(c.offset + 16, 0);
        size_t done = 0;
        // Chunk sizes go 1, 4, 13, 40, 24, 73, 26 and so on. The remainder plus one lies between 1
        // and 97, so a chunk is never empty and the loop always advances.
        for (size_t chunk = 1; done < stream.size(); chunk = chunk * 3 % 97 + 1) {
            const size_t n = std::min(chunk, stream.size() - done);
            cipher.Process(std::span<uint8_t>(stream).subspan(done, n));
            done += n;
        }
        EXPECT_EQ(std::vector<uint8_t>(stream.begin() + static_cast<ptrdiff_t>(c.offset), stream.end()),
                  Hex(c.keystream))
            << "offset " << c.offset;
    }
}

// Keys of 0 and 257 bytes are refused and 256 is accepted, which fixes the upper limit exactly.
TEST(RC4, RejectsEmptyAndOverlongKeys)
{
    EXPECT_THROW(RC4(std::vector<uint8_t>{}), Engine::ArgumentOutOfRangeException);
    EXPECT_THROW(RC4(std::vector<uint8_t>(257, 1)), Engine::ArgumentOutOfRangeException);
    EXPECT_NO_THROW(RC4(std::vector<uint8_t>(256, 1)));
}

}  // namespace
