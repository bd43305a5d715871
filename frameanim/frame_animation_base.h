#pragma once
// FrameAnimationBase: the IFrameAnimation state every player shares (pause,
// unscaled time, loop, speed, event flags and callback, registered frames
// and times) and the two steps every player's update uses: the frame time
// of one update and the raising of one update's events.
//
// Players derive from an engine component and from this class; they add
// animationName, firstFrame and their own timing.
// Threading: main thread only.

#include <cstdint>
#include <vector>

#include "frameanim/i_frame_animation.h"
#include "platform/resources/archive.h"

namespace SpineToFrameAnimation {

class FrameAnimationBase : public IFrameAnimation {
public:
    bool paused() const override { return _paused; }
    void paused(bool value) override { _paused = value; }
    bool unScaleTime() const override { return _unScaleTime; }
    void unScaleTime(bool value) override { _unScaleTime = value; }
    bool loop() const override { return _loop; }
    void loop(bool value) override { _loop = value; }
    float speed() const override { return _speed; }
    void speed(float value) override { _speed = value; }
    EventType needExtEvent() const override { return _needExtEvent; }
    void needExtEvent(EventType value) override { _needExtEvent = value; }
    const EventCallback& OnEvent() const override { return _onEvent; }
    void OnEvent(EventCallback value) override { _onEvent = std::move(value); }

    using IFrameAnimation::RegEvent;
    using IFrameAnimation::UnRegEvent;
    void RegEvent(int32_t frame) override;
    void UnRegEvent(int32_t frame) override;
    void RegEvent(float time) override;
    void UnRegEvent(float time) override;

    // Registered frames, ascending and unique; registered times, ascending.
    const std::vector<int32_t>& regFrames() const { return _regFrames; }
    const std::vector<float>& regTimes() const { return _regTimes; }

protected:
    FrameAnimationBase() = default;

    bool IsFrameRegistered(int32_t frame) const;

    // Stores or restores the shared fields (_paused, _unScaleTime, _loop,
    // _speed, _needExtEvent) for a player's Serialize.
    void SerializeShared(Engine::Archive& archive);

    // This update's frame time: scaled (or unscaled) delta times speed.
    float FrameTime() const;

    // floor(clock / secondsPerFrame) as int32 (an infinite quotient gives
    // INT32_MIN, NaN gives 0). Seconds per frame that are not finite and
    // above 0 come from a broken asset: 0 steps, the player stands still.
    static int32_t FrameSteps(float clock, float secondsPerFrame);

    // The frame `steps` after `frame` in an action of frameCount (> 0)
    // frames, in 64 bits: wrapped when looping (the remainder keeps the sign
    // of the sum), else clamped to [0, frameCount - 1].
    static int64_t AdvanceFrame(int32_t frame, int32_t steps, int32_t frameCount, bool looping);

    // The clock step of the players that keep a clock toward the next frame
    // and a total clock (the skeleton players): both clocks advance by the
    // frame time; n = FrameSteps(animationTime, secondsPerFrame) whole
    // frames are taken off animationTime when n > 0, and the frame moves n
    // on (AdvanceFrame). True when the frame changed; `oldTotal` is the
    // total clock before the step, for RaiseEvents.
    bool StepClock(float& animationTime, float& totalTime, int32_t& frameIndex, float secondsPerFrame,
                   int32_t frameCount, float& oldTotal) const;

    // One update's events, in order: Frame (frameIndex registered) with
    // `newClock`; Time for each registered t with oldClock <= t <= newClock,
    // scanning up to the first t above newClock; Complete (when `complete`)
    // with lastFrame. The callback may change the registrations or the
    // player; the scan re-reads the list at each step.
    void RaiseEvents(int32_t frameIndex, float oldClock, float newClock, bool complete, int32_t lastFrame);

    bool _paused = false;
    bool _unScaleTime = false;
    bool _loop = true;
    float _speed = 1.0f;
    EventType _needExtEvent{};
    EventCallback _onEvent;
    std::vector<int32_t> _regFrames;
    std::vector<float> _regTimes;
};

}  // namespace SpineToFrameAnimation
