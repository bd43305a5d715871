/*
 * Checks a fixed-capacity byte buffer that keeps the newest bytes written to it and hands back the
 * last n of them, oldest first. The two pattern tests keep all written bytes in a plain vector as
 * well and compare each read with the tail of that vector. The remaining tests pin small literal
 * cases, capacity zero, the ByteBuffer overloads, and copying and resetting. ExpectRangeError is
 * shared by the tests that ask for more bytes than are held.
 */
#include "network/stable/loop_buffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "platform/core/exceptions.h"

namespace {

using Orvane::ByteToolkit::ByteBuffer;
using Orvane::ByteToolkit::Endianness;

// Counts upward from first; the uint8_t arithmetic of iota wraps from 255 to 0, so long sequences
// stay well defined.
std::vector<uint8_t> Sequence(uint8_t first, size_t count)
{
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Checks type, message and parameter name together, so an exception of the same type raised for
// another argument does not pass. FAIL covers the case where the read returns normally.
void ExpectRangeError(const LoopBuffer& buffer, uint32_t n)
{
    try {
        buffer.ReadLastBytes(n);
        FAIL() << "ReadLastBytes(" << n << ") succeeded";
    } catch (const Engine::ArgumentOutOfRangeException& error) {
        EXPECT_STREQ(error.what(), "Requested length exceeds buffer length.");
        EXPECT_EQ(error.ParamName(), "n");
    }
}

// Five bytes go into four places: 1 drops out, and the reads give the last four and the last two
// in write order.
TEST(LoopBuffer, WorkedExampleKeepsTheNewestBytes)
{
    LoopBuffer buffer(4);
    buffer.Write(std::vector<uint8_t>{1, 2});
    buffer.Write(std::vector<uint8_t>{3, 4, 5});
    EXPECT_EQ(buffer.Len(), 4);
    EXPECT_EQ(buffer.ReadLastBytes(4), (std::vector<uint8_t>{2, 3, 4, 5}));
    EXPECT_EQ(buffer.ReadLastBytes(2), (std::vector<uint8_t>{4, 5}));
    ExpectRangeError(buffer, 5);
}

// After each case the lengths 0 to held are read in turn, so a wrong split at the wrap point shows
// up at the exact n where it starts to matter.
TEST(LoopBuffer, WritePatternsAgainstAReferenceTail)
{
    // Each case: capacity, then the sizes of successive writes.
    const std::vector<std::pair<int32_t, std::vector<size_t>>> cases = {
        {8, {3}},              // no wrap
        {8, {3, 5}},           // exactly fills the rest: off back to 0
        {8, {3, 5, 2}},        // after an exact fill
        {8, {6, 4}},           // wraps inside one write
        {8, {20}},             // one write longer than the buffer
        {8, {8}},              // one write of exactly the capacity
        {8, {7, 1, 1, 15, 3}}, // mixed
        {1, {1, 1, 3}},
        {5, {0, 2, 0, 4}},     // empty writes change nothing
    };
    for (const auto& [capacity, writes] : cases) {
        LoopBuffer buffer(capacity);
        std::vector<uint8_t> all;
        // The numbering runs on across the writes of a case, so with at most 27 bytes per case no
        // value repeats and a misplaced byte cannot match by chance.
        uint8_t next = 1;
        for (size_t size : writes) {
            const std::vector<uint8_t> bytes = Sequence(next, size);
            next = static_cast<uint8_t>(next + size);
            buffer.Write(bytes);
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        // The buffer holds the total written, capped at its capacity. For capacity 5 and writes 0,
        // 2, 0, 4 the total is 6, so 5 bytes are held and they are 2 to 6.
        const auto held = static_cast<int32_t>(std::min<size_t>(all.size(), static_cast<size_t>(capacity)));
        ASSERT_EQ(buffer.Len(), held) << "capacity " << capacity;
        EXPECT_EQ(buffer.Cap(), capacity);
        for (int32_t n = 0; n <= held; ++n) {
            EXPECT_EQ(buffer.ReadLastBytes(static_cast<uint32_t>(n)),
                      std::vector<uint8_t>(all.end() - n, all.end()))
                << "capacity " << capacity << ", last " << n;
        }
        // One past the held count must fail even when the capacity is larger: with capacity 8 and
        // a single write of 3, asking for 4 is an error.
        ExpectRangeError(buffer, static_cast<uint32_t>(held) + 1);
    }
}

TEST(LoopBuffer, RandomWritesMatchTheReferenceTail)
{
    // A fixed seed makes the same capacities, sizes and bytes come up on each run, so a failure
    // can be repeated.
    std::mt19937 random(99);
    for (int round = 0; round < 200; ++round) {
        // Capacities run from 0 to 63 and write sizes from 0 to 89, so empty writes, zero capacity
        // and writes longer than the whole buffer all lie in the drawn range.
        const int32_t capacity = static_cast<int32_t>(random() % 64);
        LoopBuffer buffer(capacity);
        std::vector<uint8_t> all;
        for (int write = 0; write < 12; ++write) {
            std::vector<uint8_t> bytes(random() % 90);
            for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
            buffer.Write(bytes);
            all.insert(all.end(), bytes.begin(), bytes.end());
            const uint32_t n = buffer.Len() == 0 ? 0 : static_cast<uint32_t>(random() % (buffer.Len() + 1));
            ASSERT_EQ(buffer.ReadLastBytes(n), std::vector<uint8_t>(all.end() - n, all.end()));
        }
    }
}

// Capacity zero is a legal size: writes are accepted and leave nothing behind, and reading zero
// bytes still succeeds. A negative capacity is refused at construction.
TEST(LoopBuffer, CapacityZeroHoldsNothing)
{
    LoopBuffer buffer(0);
    EXPECT_TRUE(buffer.ReadLastBytes(0).empty());
    buffer.Write(std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(buffer.Len(), 0);
    EXPECT_TRUE(buffer.ReadLastBytes(0).empty());
    ExpectRangeError(buffer, 1);
    EXPECT_THROW(LoopBuffer(-1), Engine::ArgumentOutOfRangeException);
}

// Reading from a ByteBuffer leaves its head and tail where they were, and reading into one appends
// behind the content already there.
TEST(LoopBuffer, ByteBufferOverloadsReadAndAppendWithoutConsuming)
{
    ByteBuffer source(16, Endianness::Little);
    source.WriteFrom(std::vector<uint8_t>{9, 1, 2, 3}, 0, 4);
    source.ReadByte();  // only the readable bytes count
    LoopBuffer buffer(8);
    buffer.Write(source);
    EXPECT_EQ(source.head, 1);
    EXPECT_EQ(source.tail, 4);
    EXPECT_EQ(buffer.ReadLastBytes(3), (std::vector<uint8_t>{1, 2, 3}));

    ByteBuffer target(2, Endianness::Little);
    target.WriteByte(uint8_t{7});
    buffer.ReadLastBytes(3, target);  // grows from 2 bytes
    ASSERT_EQ(target.length(), 4);
    EXPECT_EQ(std::vector<uint8_t>(target.array.Data() + target.head, target.array.Data() + target.tail),
              (std::vector<uint8_t>{7, 1, 2, 3}));
    // Only 3 bytes are held, so the request for 4 throws, and the target must keep its 4 bytes
    // with no partial append.
    EXPECT_THROW(buffer.ReadLastBytes(4, target), Engine::ArgumentOutOfRangeException);
    EXPECT_EQ(target.length(), 4);
}

// CopyTo replaces the destination's capacity as well as its content: a copy made with room for 2
// ends up with 4 and holds 3 to 6.
TEST(LoopBuffer, ResetAndCopyTo)
{
    LoopBuffer buffer(4);
    buffer.Write(Sequence(1, 6));
    LoopBuffer copy(2);
    buffer.CopyTo(copy);
    EXPECT_EQ(copy.Cap(), 4);
    EXPECT_EQ(copy.ReadLastBytes(4), (std::vector<uint8_t>{3, 4, 5, 6}));
    copy.Write(std::vector<uint8_t>{7});
    EXPECT_EQ(buffer.ReadLastBytes(1), (std::vector<uint8_t>{6}));  // independent storage

    buffer.Reset();
    EXPECT_EQ(buffer.Len(), 0);
    buffer.Write(std::vector<uint8_t>{8});
    EXPECT_EQ(buffer.ReadLastBytes(1), (std::vector<uint8_t>{8}));
    // Reset also ends access to the earlier bytes: after one new byte, a request for 2 must fail
    // and not reach back to old data.
    ExpectRangeError(buffer, 2);
}

}  // namespace
