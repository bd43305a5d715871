#include "network/bytes/array_expandable_segment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "network/bytes/array_ex.h"
#include "network/bytes/shared_array.h"
#include "platform/core/exceptions.h"

namespace Orvane::ByteToolkit {
namespace {

using Segment = ArrayExpandableSegment<uint8_t>;

// Element i holds i modulo 256, so element 1020 of a 1024-byte array holds 252.
SharedArray<uint8_t> Numbered(int32_t length)
{
    SharedArray<uint8_t> array(length);
    for (int32_t i = 0; i < length; ++i) {
        array[i] = static_cast<uint8_t>(i);
    }
    return array;
}

// Copies the live bytes out: cursors 2 and 5 give the three elements 2, 3 and 4.
std::vector<uint8_t> Live(const Segment& s)
{
    return {s.array.Data() + s.head, s.array.Data() + s.tail};
}

struct GrowthCase {
    const char* name;
    // required is the free room wanted after tail, not a total size; expansion is the step by
    // which the capacity grows.
    int32_t capacity, head, tail, required, expansion;
    // True when the room after tail was already enough and nothing moved; false after compacting
    // or growing.
    bool expectedResult;
    int32_t expectedCapacity;
    bool expectSameStorage;
};

class ArrayExGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(ArrayExGrowth, CompactsOrGrowsByWholeStepsKeepingLiveElements)
{
    const GrowthCase& c = GetParam();
    SharedArray<uint8_t> array = Numbered(c.capacity);
    // Copies the handle, not the elements, so it still refers to the old storage if the call
    // replaces the array.
    const SharedArray<uint8_t> original = array;
    int32_t head = c.head;
    int32_t tail = c.tail;
    // Copied before the call, because compaction may overwrite the old positions.
    const std::vector<uint8_t> live(array.Data() + head, array.Data() + tail);

    EXPECT_EQ(ArrayEx::EnsureCapacity(array, head, tail, c.required, c.expansion), c.expectedResult);

    EXPECT_EQ(array.Length(), c.expectedCapacity);
    EXPECT_EQ(array == original, c.expectSameStorage);
    // Once elements move, head becomes 0 and tail follows by the same distance, so the live length
    // is unchanged.
    EXPECT_EQ(head, c.expectedResult ? c.head : 0);
    EXPECT_EQ(tail - head, c.tail - c.head);
    EXPECT_EQ(std::vector<uint8_t>(array.Data() + head, array.Data() + tail), live);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayExGrowth,
    ::testing::Values(GrowthCase{"CompactsWithoutGrowing", 1024, 1020, 1024, 10, 1024, false, 1024, true},
                      GrowthCase{"GrowsOneStep", 1024, 0, 1000, 100, 1024, false, 2048, false},
                      GrowthCase{"DoublesWithStepOne", 1024, 0, 1000, 100, 1, false, 2048, false},
                      GrowthCase{"FreeRoomAtEndSufficesEvenWithHeadAhead", 1024, 500, 1000, 24, 1024, true, 1024,
                                 true},
                      GrowthCase{"GrowsSeveralSteps", 16, 4, 12, 40, 8, false, 48, false},
                      GrowthCase{"CompactsAndGrowsTogether", 16, 8, 16, 12, 4, false, 32, false},
                      GrowthCase{"DoublesWhenTheShortfallIsSmaller", 4096, 0, 4000, 1024, 1024, false, 8192, false},
                      GrowthCase{"KeepsWholeStepsOfAnOddCapacity", 1000, 0, 1000, 1, 300, false, 1900, false}),
    [](const ::testing::TestParamInfo<GrowthCase>& info) { return info.param.name; });

TEST(ArrayEx, OffsetFormMovesTheBlockToTheFront)
{
    SharedArray<uint8_t> array = Numbered(8);
    int32_t offset = 5;
    // Takes the block's length in place of a tail. The 3 elements at offset 5 end at 8, leaving no
    // room, but 3 + 4 = 7 fits in 8, so the block moves without growth.
    EXPECT_FALSE(ArrayEx::EnsureCapacityAtOffset(array, offset, 3, 4, 2));
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(array.Length(), 8);
    EXPECT_EQ(array[0], 5);
    EXPECT_EQ(array[2], 7);
}

TEST(ArrayEx, RefusesBadStepAndOversizedStorage)
{
    SharedArray<uint8_t> array(4);
    int32_t head = 0;
    int32_t tail = 4;
    try {
        ArrayEx::EnsureCapacity(array, head, tail, 1, 0);
        FAIL();
    } catch (const Engine::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Expansion step size must be greater than 0.");
        EXPECT_EQ(e.ParamName(), "expansion");
    }
    // Four live elements plus the largest 32-bit value cannot be a 32-bit length. The sum must
    // raise an overflow instead of wrapping to a negative size.
    EXPECT_THROW(ArrayEx::EnsureCapacity(array, head, tail, std::numeric_limits<int32_t>::max(), 1024),
                 Engine::OverflowException);
    // A refused call leaves array and cursors as they were.
    EXPECT_EQ(array.Length(), 4);
    EXPECT_EQ(tail, 4);
}

TEST(ArrayExpandableSegment, WithoutStorageGrowsInWholeSteps)
{
    Segment view;
    EXPECT_FALSE(view.array);
    view.expansion = 16;
    // Without an array the capacity counts as 0, so 20 bytes take two steps of 16.
    EXPECT_FALSE(view.EnsureCapacity(20));
    EXPECT_EQ(view.array.Length(), 32);
    EXPECT_EQ(view.length(), 0);
}

TEST(ArrayExpandableSegment, FillingInSmallWritesMovesStorageLogarithmicallyOften)
{
    // A receive buffer filled 1024 bytes at a time, as a socket fills it
    // with one large frame: every move copies all live bytes, so the number
    // of moves must stay logarithmic for the whole fill to be linear.
    Segment s(1024);
    const std::vector<uint8_t> chunk(1024, 7);
    int moves = 0;
    for (int i = 0; i < 16 * 1024; ++i) {
        const SharedArray<uint8_t> before = s.array;
        s.WriteFrom(chunk, 0, static_cast<int32_t>(chunk.size()));
        moves += s.array == before ? 0 : 1;
    }
    EXPECT_EQ(s.length(), 16 << 20);
    EXPECT_EQ(s.array.Length(), 16 << 20);
    EXPECT_EQ(moves, 14);
}

TEST(ArrayExpandableSegment, CheckReadableLengthValidatesWithoutMoving)
{
    Segment s(Numbered(8), 2, 5);
    // Returns the cursor where the read would end, 2 + 3 = 5, and leaves head for the caller to
    // move.
    EXPECT_EQ(s.CheckReadableLength(3), 5);
    try {
        s.CheckReadableLength(0);
        FAIL();
    } catch (const Engine::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Length must be greater than 0.");
    }
    try {
        s.CheckReadableLength(4);
        FAIL();
    } catch (const Engine::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Not enough data to read.");
    }
    // Head plus this length exceeds 32 bits; the check must still report missing data and not wrap
    // around.
    EXPECT_THROW(s.CheckReadableLength(std::numeric_limits<int32_t>::max()), Engine::InvalidOperationException);
    EXPECT_EQ(s.head, 2);
}

TEST(ArrayExpandableSegment, ClonedViewsShareElementsButNotCursors)
{
    Segment a(8);
    const std::vector<uint8_t> bytes{1, 2, 3};
    a.WriteFrom(std::span<const uint8_t>(bytes), 0, 3);
    Segment b;
    b.CloneFrom(a);
    b.array[0] = 42;
    b.head = 2;
    EXPECT_EQ(a.array[0], 42);
    EXPECT_EQ(a.head, 0);

    // Growing one view gives it new storage; the other keeps the old, alive.
    a.EnsureCapacity(100);
    EXPECT_FALSE(a.array == b.array);
    // With head at 2 and tail at 3, b still reads its one live byte from the old storage.
    EXPECT_EQ(Live(b), std::vector<uint8_t>{3});
    // The 42 written through b came before the split, so it was carried into a's new storage.
    EXPECT_EQ(Live(a), (std::vector<uint8_t>{42, 2, 3}));
}

TEST(ArrayExpandableSegment, WriteFromArrayChecksBoundsIn64Bits)
{
    Segment s(4);
    const std::vector<uint8_t> source{9, 8, 7, 6, 5};
    s.WriteFrom(std::span<const uint8_t>(source), 1, 4);
    EXPECT_EQ(Live(s), (std::vector<uint8_t>{8, 7, 6, 5}));

    struct Bad {
        int32_t offset, length;
        const char* param;
    };
    // Offset 3 with length 3 ends at 6, past the 5 source bytes. In the last two cases a 32-bit
    // sum would wrap to a negative number and pass a plain comparison, so they fail on length just
    // when the sum is wider.
    for (const Bad& bad : {Bad{-1, 1, "offset"}, Bad{0, -1, "length"}, Bad{3, 3, "length"},
                           Bad{std::numeric_limits<int32_t>::max(), 1, "length"},
                           Bad{1, std::numeric_limits<int32_t>::max(), "length"}}) {
        try {
            s.WriteFrom(std::span<const uint8_t>(source), bad.offset, bad.length);
            ADD_FAILURE() << bad.offset << "," << bad.length;
        } catch (const Engine::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), bad.param);
        }
    }
    // None of the refused writes moved the cursors.
    EXPECT_EQ(s.length(), 4);
}

TEST(ArrayExpandableSegment, WriteFromOwnStorageSurvivesGrowth)
{
    Segment s(Numbered(4), 0, 4, 4);
    // The array is full, so this write must replace it while the source still points into the old
    // one. The old storage has to stay alive until its bytes are copied.
    s.WriteFrom(std::span<const uint8_t>(s.array.Data(), 4), 0, 4);
    EXPECT_EQ(Live(s), (std::vector<uint8_t>{0, 1, 2, 3, 0, 1, 2, 3}));
}

TEST(ArrayExpandableSegment, WriteFromSegmentCopiesWithoutMovingTheSource)
{
    Segment source(Numbered(6), 1, 5);
    Segment target(2);
    EXPECT_EQ(target.WriteFrom(source), 4);
    // With a length, copying starts at the source's head and takes that many bytes, here 1 and 2.
    EXPECT_EQ(target.WriteFrom(source, 2), 2);
    EXPECT_EQ(Live(target), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2}));
    EXPECT_EQ(source.head, 1);
    EXPECT_EQ(source.tail, 5);

    try {
        // The source has 4 live bytes, so 5 is refused before anything is added to the target.
        target.WriteFrom(source, 5);
        FAIL();
    } catch (const Engine::ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "length");
    }
    EXPECT_EQ(target.length(), 6);

    // The length must be fixed before tail moves: the 6 original bytes are appended once, giving
    // 12.
    EXPECT_EQ(target.WriteFrom(target), 6);  // from itself, through growth
    EXPECT_EQ(Live(target), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 1, 2, 3, 4, 1, 2}));
}

TEST(ArrayExpandableSegment, WrappingRejectsCursorsOutsideTheArray)
{
    // In turn: head past tail, tail past the array's end, and a negative head.
    EXPECT_THROW(Segment(SharedArray<uint8_t>(4), 3, 2), Engine::ArgumentOutOfRangeException);
    EXPECT_THROW(Segment(SharedArray<uint8_t>(4), 0, 5), Engine::ArgumentOutOfRangeException);
    EXPECT_THROW(Segment(SharedArray<uint8_t>(4), -1, 2), Engine::ArgumentOutOfRangeException);
}

TEST(ArrayExpandableSegment, ResetKeepsStorage)
{
    Segment s(Numbered(8), 2, 6);
    const SharedArray<uint8_t> storage = s.array;
    // Drops the live bytes by moving both cursors to 0; the array stays for later writes.
    s.Reset();
    EXPECT_EQ(s.head, 0);
    EXPECT_EQ(s.tail, 0);
    EXPECT_TRUE(s.array == storage);
}

}  // namespace
}  // namespace Orvane::ByteToolkit
