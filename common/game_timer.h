#pragma once
// GameTimer: delayed and repeating callbacks for the game code, timed in
// seconds (scaled game time, or real time since start-up) or in frames.
// One persistent runner component, a scene singleton, holds the timers and
// runs the due ones late in every frame (after every component's per-frame
// step), in creation order.
//
// Handles are numbered from 1 by the runner; a new runner (after
// ClearStatic) starts again at 1, so handles do not survive ClearStatic.
// Rejected requests log an error and return NullTimerHandle (id -1).
// Creating or stopping timers from inside a callback is safe: new timers run
// from the next pass on, stopped ones are skipped.
//
// Threading: main thread only.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "common/scene_singleton.h"

namespace Common {

class GameTimer {
public:
    GameTimer() = delete;

    class TimerHandle {
    public:
        explicit constexpr TimerHandle(int32_t id) : _id(id) {}
        constexpr int32_t Id() const { return _id; }
        constexpr bool operator==(const TimerHandle&) const = default;

    private:
        int32_t _id;
    };

    struct TimerHandleHash {
        size_t operator()(const TimerHandle& handle) const noexcept { return std::hash<int32_t>{}(handle.Id()); }
    };

    static const TimerHandle NullTimerHandle;

    // Runs `action` once, `delayTimeSec` seconds from now.
    static TimerHandle Delay(float delayTimeSec, std::function<void()> action, bool unScaledReal = false);
    // Runs `action` once, `frames` frames from now (never in the running pass).
    static TimerHandle DelayFrames(int32_t frames, std::function<void()> action);
    // Runs `action` after `delayTimeSec`, then every `repeatRateSec`;
    // `repeatTimes` > 0 runs in all, 0 once, negative until stopped.
    static TimerHandle Repeat(float delayTimeSec, float repeatRateSec, std::function<void()> action,
                              int32_t repeatTimes = -1, bool unScaledReal = false);
    static TimerHandle RepeatFrames(int32_t delayFrames, int32_t repeatFrames, std::function<void()> action,
                                    int32_t repeatTimes = -1);
    // Removes the timer; never creates the runner.
    static void Stop(const TimerHandle& timerHandle);

    class TimerRunner final : public SceneSingleton<TimerRunner>, public IKeepSceneSingletonManagedReference {
        ENGINE_TYPE(TimerRunner, "Common.GameTimer+TimerRunner", Engine::Component)

    public:
        struct TimerInfo {
            float nextRunTime = 0.0f;
            float repeatRateSec = 0.0f;
            int32_t nextRunFrame = 0;
            int32_t repeatRateFrames = 0;
            int32_t repeatTimes = -1;
            bool unScaledReal = false;
            std::function<void()> action;
        };

        TimerRunner() = default;

        // Destroys the runner at once, dropping every pending timer.
        static void ClearStatic();

    protected:
        void OnLateUpdate() override;

    private:
        friend class GameTimer;

        TimerHandle Add(TimerInfo info);
        // The first frame a frame timer may run in: now + delay, never the running pass.
        int32_t FirstRunFrame(int32_t delayFrames) const;
        enum class Check { NotDue, Due, DueLastRun };
        // Whether the timer runs in this pass; when it does, its schedule is
        // already moved on to the next run.
        static Check CheckAndReschedule(TimerInfo& info, float now, int32_t frame);

        int32_t _timerGlobalId = 0;
        std::vector<TimerHandle> _timerHandles;
        std::unordered_map<TimerHandle, TimerInfo, TimerHandleHash> _timerInfos;
        int32_t _lastExecuteFrame = -1;
    };
};

}  // namespace Common
