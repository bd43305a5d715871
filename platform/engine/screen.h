#pragma once
// Screen and displays: the screen's size in pixels, its safe area (the part
// free of notches and system bars, a pixel rect), the connected displays and
// the screen-sleep time-out. Set by the harness (PlayerOptions) and settable
// at run time to play through rotations and devices.
//
// Threading: main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/player_options.h"
#include "platform/math/rect.h"

namespace Engine {

class Screen {
public:
    // SleepTimeout value that keeps the screen on.
    static constexpr int32_t NeverSleep = -1;

    static int32_t Width();
    static void Width(int32_t pixels);
    static int32_t Height();
    static void Height(int32_t pixels);

    // The whole screen until a safe area is set.
    static Rect SafeArea();
    static void SafeArea(const Rect& pixels);

    // Seconds without input before the screen dims, or NeverSleep. Each
    // setting is written to the trace ("screen" "SleepTimeout").
    static int32_t SleepTimeout();
    static void SleepTimeout(int32_t seconds);

    // At least one: the main display.
    static const std::vector<Display>& Displays();
    static void Displays(std::vector<Display> displays);

    // Harness only: takes the screen facts from the options.
    static void Configure(const PlayerOptions& options);
    static void ResetForTests();
};

}  // namespace Engine
