/*
 * Keeps the registered event frames and times in order, turns elapsed time into frame moves and
 * reports an update's events to the callback. Registration does the sorting, so RaiseEvents can
 * look a frame up by binary search and stop its time scan early. StepClock chains FrameTime,
 * FrameSteps and AdvanceFrame for players with two clocks; a player with one clock can use the
 * first two directly. RaiseEvents takes the clock from before and after the move, so it belongs
 * after the clock step.
 */
#include "frameanim/frame_animation_base.h"

#include <algorithm>

#include "platform/core/delegate.h"
#include "platform/engine/time.h"
#include "platform/math/mathf.h"

namespace SpineToFrameAnimation {

void FrameAnimationBase::RegEvent(int32_t frame)
{
    // The search finds the first entry not below the frame, so inserting there keeps the order: 3
    // goes into {2, 5} as {2, 3, 5}. Registering 3 again changes nothing.
    auto at = std::lower_bound(_regFrames.begin(), _regFrames.end(), frame);
    if (at == _regFrames.end() || *at != frame) _regFrames.insert(at, frame);
}

void FrameAnimationBase::UnRegEvent(int32_t frame)
{
    auto at = std::lower_bound(_regFrames.begin(), _regFrames.end(), frame);
    if (at != _regFrames.end() && *at == frame) _regFrames.erase(at);
}

void FrameAnimationBase::RegEvent(float time)
{
    // Unlike frames, equal times are all kept: a time registered twice is raised twice, and
    // UnRegEvent takes off one entry per call.
    _regTimes.push_back(time);
    // NaN has no place in an order: it goes last, where no scan reaches it.
    std::stable_sort(_regTimes.begin(), _regTimes.end(), [](float a, float b) {
        if (b != b) return a == a;
        return a < b;
    });
}

void FrameAnimationBase::UnRegEvent(float time)
{
    auto at = std::find(_regTimes.begin(), _regTimes.end(), time);
    if (at != _regTimes.end()) _regTimes.erase(at);
}

bool FrameAnimationBase::IsFrameRegistered(int32_t frame) const
{
    return std::binary_search(_regFrames.begin(), _regFrames.end(), frame);
}

void FrameAnimationBase::SerializeShared(Engine::Archive& archive)
{
    Engine::Field(archive, "_paused", _paused);
    Engine::Field(archive, "_unScaleTime", _unScaleTime);
    Engine::Field(archive, "_loop", _loop);
    Engine::Field(archive, "_speed", _speed);
    Engine::Field(archive, "_needExtEvent", _needExtEvent);
}

float FrameAnimationBase::FrameTime() const
{
    return (_unScaleTime ? Engine::Time::UnscaledDeltaTime() : Engine::Time::DeltaTime()) * _speed;
}

int32_t FrameAnimationBase::FrameSteps(float clock, float secondsPerFrame)
{
    // The negated comparison also catches NaN, which a plain test for <= 0 would let through.
    if (!(secondsPerFrame > 0.0f) || secondsPerFrame == Engine::Mathf::Infinity) return 0;
    return Engine::Mathf::FloorToInt(clock / secondsPerFrame);
}

int64_t FrameAnimationBase::AdvanceFrame(int32_t frame, int32_t steps, int32_t frameCount, bool looping)
{
    int64_t target = static_cast<int64_t>(frame) + steps;
    // With 10 frames, 5 steps from frame 8 give 13, which wraps to 3 or is clamped to 9.
    if (looping) return target % frameCount;
    return std::clamp<int64_t>(target, 0, frameCount - 1);
}

bool FrameAnimationBase::StepClock(float& animationTime, float& totalTime, int32_t& frameIndex, float secondsPerFrame,
                                   int32_t frameCount, float& oldTotal) const
{
    const float d = FrameTime();
    oldTotal = totalTime;
    animationTime += d;
    totalTime += d;
    const int32_t n = FrameSteps(animationTime, secondsPerFrame);
    if (n <= 0) return false;
    // Only whole frames are taken off: a clock of 0.25 at 0.1 seconds per frame moves 2 frames and
    // keeps 0.05 for later updates.
    animationTime -= secondsPerFrame * static_cast<float>(n);
    const int64_t target = AdvanceFrame(frameIndex, n, frameCount, _loop);
    // A full round of a loop, or a held last frame, ends where it began: the clocks have moved,
    // but there is no new frame to show.
    if (target == frameIndex) return false;
    frameIndex = static_cast<int32_t>(target);
    return true;
}

void FrameAnimationBase::RaiseEvents(int32_t frameIndex, float oldClock, float newClock, bool complete,
                                     int32_t lastFrame)
{
    if (_needExtEvent == EventType{} || !_onEvent) return;
    if (HasEvent(_needExtEvent, EventType::Frame) && IsFrameRegistered(frameIndex)) {
        Engine::InvokeIfSet(_onEvent, EventType::Frame, frameIndex, newClock);
    }
    if (HasEvent(_needExtEvent, EventType::Time)) {
        for (size_t i = 0; i < _regTimes.size(); ++i) {
            float t = _regTimes[i];
            if (t > newClock) break;
            if (oldClock <= t && t <= newClock) Engine::InvokeIfSet(_onEvent, EventType::Time, frameIndex, newClock);
        }
    }
    if (complete && HasEvent(_needExtEvent, EventType::Complete)) {
        Engine::InvokeIfSet(_onEvent, EventType::Complete, lastFrame, newClock);
    }
}

}  // namespace SpineToFrameAnimation
