/*
 * Checks the conversion of system_clock times to 100-nanosecond ticks since 1601, in which the
 * 1970 epoch is tick 116444736000000000 and each second adds 10,000,000.
 */
#include "platform/core/windows_file_time.h"

#include <gtest/gtest.h>

#include <chrono>

namespace Engine {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

TEST(WindowsFileTime, CountsHundredNanosecondIntervalsSince1601)
{
    const system_clock::time_point epoch{};
    EXPECT_EQ(WindowsFileTimeFrom(epoch), 116444736000000000);
    EXPECT_EQ(WindowsFileTimeFrom(epoch + seconds(1)), 116444736010000000);
    EXPECT_EQ(WindowsFileTimeFrom(epoch + seconds(1577836800)), 132223104000000000);  // 2020-01-01 UTC
    EXPECT_EQ(WindowsFileTimeFrom(epoch - seconds(2208988800)), 94354848000000000);   // 1900-01-01 UTC
}

TEST(WindowsFileTime, PartialIntervalsRoundDownAlsoBefore1970)
{
    const system_clock::time_point epoch{};
    // 199 ns is one full tick and 99 ns more, and the remainder is dropped. The cast is needed
    // because the clock's own duration may be coarser than nanoseconds.
    EXPECT_EQ(WindowsFileTimeFrom(epoch + std::chrono::duration_cast<system_clock::duration>(nanoseconds(199))),
              116444736000000001);
    // Half a tick before the epoch must count as the tick below. Plain integer division truncates
    // toward zero and would give the epoch itself.
    EXPECT_EQ(WindowsFileTimeFrom(epoch - std::chrono::duration_cast<system_clock::duration>(nanoseconds(50))),
              116444735999999999);
}

TEST(WindowsFileTime, NowReadsTheSystemClock)
{
    // Taking a reading on either side brackets the call without a tolerance. The comparisons allow
    // equality, as all three may fall in the same tick.
    int64_t before = WindowsFileTimeFrom(system_clock::now());
    int64_t now = WindowsFileTimeNow();
    int64_t after = WindowsFileTimeFrom(system_clock::now());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

}  // namespace
}  // namespace Engine
