/*
 * Converts system-clock instants to Windows file time by counting 100 ns ticks from the Unix epoch
 * and adding that epoch's own file time.
 */
#include "platform/core/windows_file_time.h"

#include <ratio>

namespace Engine {

int64_t WindowsFileTimeFrom(std::chrono::system_clock::time_point time)
{
    using FileTimeTicks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    // A duration_cast would round towards zero; with floor, 50 ns before 1970 is tick -1, not 0.
    return std::chrono::floor<FileTimeTicks>(time.time_since_epoch()).count() + kWindowsFileTimeOfUnixEpoch;
}

int64_t WindowsFileTimeNow()
{
    return WindowsFileTimeFrom(std::chrono::system_clock::now());
}

}  // namespace Engine
