/*
 * Keeps one process-wide record of screen facts that the static getters and setters share without
 * a lock. The record is filled from default PlayerOptions on first use. Configure replaces size,
 * safe area and displays together, while a single setter changes one field and leaves the rest as
 * they were.
 */
#include "platform/engine/screen.h"

#include <optional>

#include "platform/core/trace.h"

namespace Engine {

namespace {

struct ScreenState {
    int32_t width = 0;
    int32_t height = 0;
    std::optional<Rect> safeArea;
    int32_t sleepTimeout = 0;
    std::vector<Display> displays;
};

ScreenState& State()
{
    static ScreenState* state = [] {
        auto* initial = new ScreenState();  // never destroyed
        PlayerOptions defaults;
        initial->width = defaults.screenWidth;
        initial->height = defaults.screenHeight;
        initial->displays = {{defaults.screenWidth, defaults.screenHeight}};
        return initial;
    }();
    return *state;
}

}  // namespace

int32_t Screen::Width() { return State().width; }
void Screen::Width(int32_t pixels) { State().width = pixels; }
int32_t Screen::Height() { return State().height; }
void Screen::Height(int32_t pixels) { State().height = pixels; }

Rect Screen::SafeArea()
{
    const ScreenState& state = State();
    if (state.safeArea) return *state.safeArea;
    // Computed on each read, so it follows size changes: at 1080 x 1920 it is {0, 0, 1080, 1920},
    // and after Width(1920) it is {0, 0, 1920, 1920}. A stored area does not follow.
    return {0.0f, 0.0f, static_cast<float>(state.width), static_cast<float>(state.height)};
}

void Screen::SafeArea(const Rect& pixels) { State().safeArea = pixels; }

int32_t Screen::SleepTimeout() { return State().sleepTimeout; }
void Screen::SleepTimeout(int32_t seconds)
{
    State().sleepTimeout = seconds;
    Trace::Record("screen", {{"call", "SleepTimeout"}, {"value", seconds}});
}

const std::vector<Display>& Screen::Displays() { return State().displays; }

void Screen::Displays(std::vector<Display> displays)
{
    ScreenState& state = State();
    if (displays.empty()) displays.push_back({state.width, state.height});
    state.displays = std::move(displays);
}

void Screen::Configure(const PlayerOptions& options)
{
    ScreenState& state = State();
    state.width = options.screenWidth;
    state.height = options.screenHeight;
    state.safeArea.reset();
    // Comes after the size is assigned, because an empty list becomes one display of the current
    // width and height.
    Displays(options.displays);
}

void Screen::ResetForTests()
{
    Configure(PlayerOptions{});
    // Configure leaves the time-out alone.
    State().sleepTimeout = 0;
}

}  // namespace Engine
