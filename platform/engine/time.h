#pragma once
// Time: the frame clock. Game time (scaled) and its deltas are taken once at
// the start of each frame and stay constant within the frame; the real time
// since start-up is read from the clock at every call.
//
// Clock readings are seconds since start-up, in double; the frame values are
// kept in double and handed out as float. Game time advances by the real
// frame delta times TimeScale (0 allowed: time stands still). There is no cap
// on a frame's delta: a stalled frame reports the whole stall.
//
// The app uses a SteadyClock; tests install a ManualClock and step it. A
// manual clock starts at 1 s, so game time and real time are above 0.001 s
// from the first frame on (timers treat smaller values as "no time").
//
// Threading: main thread only. The clock's Now() may be called from any
// thread for SteadyClock; ManualClock is main-thread only.

#include <chrono>
#include <cstdint>
#include <memory>

namespace Engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since start-up.
    virtual double Now() const = 0;
    // Blocks (or, for a manual clock, jumps) until Now() >= reading.
    virtual void WaitUntil(double reading) = 0;
};

// Real, monotonic time; start-up is the moment of construction.
class SteadyClock final : public Clock {
public:
    SteadyClock();
    double Now() const override;
    void WaitUntil(double reading) override;

private:
    std::chrono::steady_clock::time_point start_;
};

// Time that moves only when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1.0) : now_(start) {}
    double Now() const override { return now_; }
    // Moves forward; never backwards (negative seconds are ignored).
    void Advance(double seconds);
    void WaitUntil(double reading) override;

private:
    double now_;
};

class Time {
public:
    // Scaled game time at the start of this frame, in seconds.
    static float GameTime();
    // Unscaled time at the start of this frame, in seconds.
    static float UnscaledTime();
    // Scaled / unscaled seconds between the previous frame's start and this one's.
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float TimeScale();
    // 0 stops game time; negative values are stored as 0.
    static void TimeScale(float scale);
    // Seconds since start-up, read from the clock now (changes within a frame).
    static float RealTimeSinceStartup();
    // Frames begun so far: 0 before the first frame, 1 during the first.
    static int32_t FrameCount();

    static Clock& GetClock();
    // Installs a clock; the next frame's delta is measured from its current
    // reading. Before the first frame, game and unscaled time start at that
    // reading; later they continue from where they are.
    static void SetClock(std::shared_ptr<Clock> clock);

    // Frame loop only: takes this frame's readings.
    static void BeginFrame();
    // Test-only: a fresh SteadyClock, game time 0, scale 1, frame 0.
    static void ResetForTests();
};

}  // namespace Engine
