#pragma once
// Windows file time: the number of 100-nanosecond intervals since
// 1601-01-01 00:00 UTC, used as the content server's cache-busting number.
//
// Thread safety: pure functions; WindowsFileTimeNow reads the system clock.

#include <chrono>
#include <cstdint>

namespace Engine {

// The Windows file time of the Unix epoch, 1970-01-01 00:00 UTC.
inline constexpr int64_t kWindowsFileTimeOfUnixEpoch = 116444736000000000;

// The file time of a system-clock instant (UTC), rounded down to a whole
// 100 ns interval, also for instants before 1970.
int64_t WindowsFileTimeFrom(std::chrono::system_clock::time_point time);

// The current UTC time as a file time.
int64_t WindowsFileTimeNow();

}  // namespace Engine
