/*
 * Keeps callbacks in a map from handle to schedule, plus a vector of handles that fixes the order
 * in which they run. The static functions check their arguments, fill a TimerInfo and hand it to
 * the runner, whose late update walks the vector. A timer counts either in seconds or in frames,
 * and a nextRunTime above zero is what tells the two apart. Stopping a timer erases only its map
 * entry; the stale handle stays in the vector until a pass sweeps it out.
 */
#include "common/game_timer.h"

#include <algorithm>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/engine/time.h"

namespace Common {

namespace {

// A nextRunTime of 0 marks a frame timer, so a timer in seconds must start above 0: a delay of 0
// requested at time 0 is stored as 0.001.
constexpr float kMinNextRunTime = 0.001f;

// The callback's text in rejection messages: empty when none.
const char* CallbackText(const std::function<void()>& action) { return action ? "Action" : ""; }

float Now(bool unScaledReal)
{
    return unScaledReal ? Engine::Time::RealTimeSinceStartup() : Engine::Time::GameTime();
}

// frame + delta without overflow: a huge delay saturates and never fires
// instead of wrapping into the past.
int32_t SaturatingAdd(int32_t frame, int32_t delta)
{
    // The sum of two 32-bit values always fits in 64 bits: frame 100 plus 2147483647 is clamped to
    // 2147483647 instead of turning negative.
    const int64_t sum = static_cast<int64_t>(frame) + delta;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

}  // namespace

const GameTimer::TimerHandle GameTimer::NullTimerHandle{-1};

GameTimer::TimerHandle GameTimer::Delay(float delayTimeSec, std::function<void()> action, bool unScaledReal)
{
    if (delayTimeSec < 0.0f || !action) {
        Engine::Log::Error(Engine::Format("Invalid Delay or null Action delay: {0}, action: {1}", delayTimeSec,
                                          CallbackText(action)));
        return NullTimerHandle;
    }
    TimerRunner::TimerInfo info;
    info.nextRunTime = std::max(Now(unScaledReal) + delayTimeSec, kMinNextRunTime);
    info.unScaledReal = unScaledReal;
    info.action = std::move(action);
    return TimerRunner::Instance()->Add(std::move(info));
}

GameTimer::TimerHandle GameTimer::DelayFrames(int32_t frames, std::function<void()> action)
{
    if (frames < 0 || !action) {
        Engine::Log::Error(Engine::Format("Invalid Delay frames or null Action delay: {0}, action: {1}", frames,
                                          CallbackText(action)));
        return NullTimerHandle;
    }
    // The runner is needed before the info is filled, because the first frame depends on the last
    // pass it ran.
    Engine::Ref<TimerRunner> runner = TimerRunner::Instance();
    TimerRunner::TimerInfo info;
    info.nextRunFrame = runner->FirstRunFrame(frames);
    info.action = std::move(action);
    return runner->Add(std::move(info));
}

GameTimer::TimerHandle GameTimer::Repeat(float delayTimeSec, float repeatRateSec, std::function<void()> action,
                                         int32_t repeatTimes, bool unScaledReal)
{
    if (delayTimeSec < 0.0f || repeatRateSec <= 0.0f || !action) {
        Engine::Log::Error(Engine::Format("Invalid Repeat delay: {0}, repeatRate: {1}, action: {2}", delayTimeSec,
                                          repeatRateSec, CallbackText(action)));
        return NullTimerHandle;
    }
    TimerRunner::TimerInfo info;
    info.nextRunTime = std::max(Now(unScaledReal) + delayTimeSec, kMinNextRunTime);
    info.repeatRateSec = repeatRateSec;
    info.repeatTimes = repeatTimes;
    info.unScaledReal = unScaledReal;
    info.action = std::move(action);
    return TimerRunner::Instance()->Add(std::move(info));
}

GameTimer::TimerHandle GameTimer::RepeatFrames(int32_t delayFrames, int32_t repeatFrames,
                                               std::function<void()> action, int32_t repeatTimes)
{
    if (delayFrames < 0 || repeatFrames <= 0 || !action) {
        Engine::Log::Error(Engine::Format("Invalid Repeat delay frames: {0}, repeatRate: {1}, action: {2}",
                                          delayFrames, repeatFrames, CallbackText(action)));
        return NullTimerHandle;
    }
    Engine::Ref<TimerRunner> runner = TimerRunner::Instance();
    TimerRunner::TimerInfo info;
    info.nextRunFrame = runner->FirstRunFrame(delayFrames);
    info.repeatRateFrames = repeatFrames;
    info.repeatTimes = repeatTimes;
    info.action = std::move(action);
    return runner->Add(std::move(info));
}

void GameTimer::Stop(const TimerHandle& timerHandle)
{
    if (!TimerRunner::HasManagedInstance()) return;
    // The vector is left alone because OnLateUpdate may be walking it by index right now. A handle
    // that is not in the map erases nothing.
    TimerRunner::Instance()->_timerInfos.erase(timerHandle);
}

void GameTimer::TimerRunner::ClearStatic()
{
    if (HasManagedInstance()) DestroySelf();
}

GameTimer::TimerHandle GameTimer::TimerRunner::Add(TimerInfo info)
{
    // Ids wrap like the 32-bit counter they are, without signed overflow.
    _timerGlobalId = static_cast<int32_t>(static_cast<uint32_t>(_timerGlobalId) + 1u);
    TimerHandle handle(_timerGlobalId);
    _timerInfos.insert_or_assign(handle, std::move(info));
    // Appending keeps creation order and puts a timer made during a pass behind the count that
    // pass took at its start.
    _timerHandles.push_back(handle);
    return handle;
}

int32_t GameTimer::TimerRunner::FirstRunFrame(int32_t delayFrames) const
{
    // If the pass of frame 50 has begun, a delay of 0 gives max(50, 51) = 51; if the last pass was
    // in frame 49, it gives max(50, 50) = 50 and the timer can still run in this frame.
    return std::max(SaturatingAdd(Engine::Time::FrameCount(), delayFrames), SaturatingAdd(_lastExecuteFrame, 1));
}

GameTimer::TimerRunner::Check GameTimer::TimerRunner::CheckAndReschedule(TimerInfo& info, float now, int32_t frame)
{
    if (info.nextRunTime > 0.0f) {
        // The caller hands in scaled game time; a real-time timer replaces it with the clock its
        // start was computed from.
        if (info.unScaledReal) now = Engine::Time::RealTimeSinceStartup();
        if (now < info.nextRunTime) return Check::NotDue;
        // A count of 3 goes to 2, 1 and 0, and the third run is the last. A negative count is
        // never touched, so it never reaches 0.
        if (info.repeatTimes > 0) --info.repeatTimes;
        if (info.repeatRateSec <= 0.0f || info.repeatTimes == 0) return Check::DueLastRun;
        // On time: keep the cadence; a whole period or more behind: skip the missed runs.
        const float next = info.nextRunTime + info.repeatRateSec;
        // Due at 10 with a rate of 2: seen at 10.5, the next run is 12; seen at 13, 12 has already
        // passed and the next run is 15.
        info.nextRunTime = next > now ? next : now + info.repeatRateSec;
        return Check::Due;
    }
    if (frame < info.nextRunFrame) return Check::NotDue;
    if (info.repeatTimes > 0) --info.repeatTimes;
    if (info.repeatRateFrames <= 0 || info.repeatTimes == 0) return Check::DueLastRun;
    // Counts from the frame of this run, not from the planned one: due in frame 10 with a rate of
    // 5 but seen in frame 12, it runs next in frame 17.
    info.nextRunFrame = SaturatingAdd(frame, info.repeatRateFrames);
    return Check::Due;
}

void GameTimer::TimerRunner::OnLateUpdate()
{
    if (_timerHandles.empty()) return;
    // Callbacks may destroy this runner (ClearStatic): keep it alive to the end of the pass.
    Engine::Ref<TimerRunner> self(this);
    const float now = Engine::Time::GameTime();
    const int32_t frame = Engine::Time::FrameCount();
    // Taken once, since callbacks may append handles while the loop runs. The loop uses indices
    // because such an append can reallocate the vector and invalidate iterators.
    const size_t count = _timerHandles.size();
    // Must be set before any callback runs: FirstRunFrame reads it to push frame timers made
    // inside a callback to a later frame.
    _lastExecuteFrame = frame;

    for (size_t i = 0; i < count; ++i) {
        const TimerHandle handle = _timerHandles[i];
        auto it = _timerInfos.find(handle);
        // An earlier callback in this pass, or code before it, has stopped this timer.
        if (it == _timerInfos.end()) continue;
        const Check check = CheckAndReschedule(it->second, now, frame);
        if (check == Check::NotDue) continue;
        // Bookkeeping is done before the call, so the callback may stop or add timers freely.
        const bool last = check == Check::DueLastRun;
        // The function is taken out of the map first, because a callback that stops its own timer
        // would otherwise destroy the function object while it is running.
        std::function<void()> action = last ? std::move(it->second.action) : it->second.action;
        if (last) _timerInfos.erase(it);
        // An exception ends only its own callback: it is logged, the later timers still run, and a
        // repeating timer keeps its next run.
        try {
            action();
        } catch (...) {
            Engine::Log::CurrentException();
        }
    }

    // Removing handles inside the loop would shift the indices, so finished and stopped timers are
    // swept out together here.
    std::erase_if(_timerHandles, [this](const TimerHandle& handle) { return !_timerInfos.contains(handle); });
}

}  // namespace Common
