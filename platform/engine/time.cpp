/*
 * Keeps one process-wide set of frame values together with the clock they are measured on.
 * BeginFrame turns the difference between two clock readings into deltas and adds them to running
 * totals, which the getters narrow to float. SetClock also replaces the reading that the next
 * BeginFrame subtracts, so changing clocks causes no jump in time.
 */
#include "platform/engine/time.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace Engine {

namespace {

struct TimeState {
    std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    double lastFrameReading = 0.0;  // clock reading at the last frame start
    double gameTime = 0.0;
    double unscaledTime = 0.0;
    double deltaTime = 0.0;
    double unscaledDeltaTime = 0.0;
    float timeScale = 1.0f;
    int32_t frameCount = 0;
};

TimeState& State()
{
    // Never destroyed, so nothing depends on the order of exit-time destructors.
    static TimeState* state = new TimeState();
    return *state;
}

}  // namespace

SteadyClock::SteadyClock() : start_(std::chrono::steady_clock::now()) {}

double SteadyClock::Now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SteadyClock::WaitUntil(double reading)
{
    // Built on the same origin that Now() subtracts, so both share one scale. A deadline already
    // past returns without sleeping.
    const auto deadline = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(reading));
    std::this_thread::sleep_until(deadline);
}

void ManualClock::Advance(double seconds)
{
    if (seconds > 0.0) now_ += seconds;
}

void ManualClock::WaitUntil(double reading) { now_ = std::max(now_, reading); }

float Time::GameTime() { return static_cast<float>(State().gameTime); }
float Time::UnscaledTime() { return static_cast<float>(State().unscaledTime); }
float Time::DeltaTime() { return static_cast<float>(State().deltaTime); }
float Time::UnscaledDeltaTime() { return static_cast<float>(State().unscaledDeltaTime); }
float Time::TimeScale() { return State().timeScale; }
void Time::TimeScale(float scale) { State().timeScale = std::max(scale, 0.0f); }
float Time::RealTimeSinceStartup() { return static_cast<float>(State().clock->Now()); }
int32_t Time::FrameCount() { return State().frameCount; }

Clock& Time::GetClock() { return *State().clock; }

void Time::SetClock(std::shared_ptr<Clock> clock)
{
    TimeState& state = State();
    // The new clock is read straight away, so it must not be null. The old reading cannot be kept,
    // as the two clocks may count from different origins.
    state.clock = std::move(clock);
    state.lastFrameReading = state.clock->Now();
    // Before the first frame the time already on the clock counts as elapsed
    // (not as the first frame's delta).
    if (state.frameCount == 0) state.gameTime = state.unscaledTime = state.lastFrameReading;
}

void Time::BeginFrame()
{
    TimeState& state = State();
    const double now = state.clock->Now();
    // With a last reading of 1.0, a reading of 1.5 and a scale of 0.5, the unscaled delta is 0.5
    // and the game delta 0.25. A clock that reads lower than before gives 0.
    state.unscaledDeltaTime = std::max(now - state.lastFrameReading, 0.0);
    state.lastFrameReading = now;
    state.deltaTime = state.unscaledDeltaTime * state.timeScale;
    state.unscaledTime += state.unscaledDeltaTime;
    state.gameTime += state.deltaTime;
    // Stops at the maximum, since signed overflow is undefined and a count of 0 would make
    // SetClock restart the totals.
    if (state.frameCount < std::numeric_limits<int32_t>::max()) ++state.frameCount;
}

// Drops this state's hold on the installed clock, so a reference from GetClock() stays usable only
// if someone else owns that clock.
void Time::ResetForTests() { State() = TimeState{}; }

}  // namespace Engine
