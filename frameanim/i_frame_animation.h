#pragma once
// IFrameAnimation: what game code drives on every frame-animation player
// (grid-atlas action player, shader-driven skeleton player, UI graphic
// player): the action by name, where it starts, pause, unscaled time, loop,
// speed, and events for registered frames, registered times and completion.
//
// Rules every player follows:
//   - Play(ani, isLoop) sets loop first, then animationName; the name setter
//     does the player's action change.
//   - A registered frame is kept once; registered times are kept sorted
//     ascending, and a time registered twice stays twice.
//   - Events are raised only while needExtEvent is not 0, each kind only when
//     its flag is set, only through OnEvent when it is set, and within one
//     update in the order Frame, Time (ascending), Complete. A registered
//     time t fires when old clock <= t <= new clock.
//   - Clocks run in seconds; one update advances by the engine's scaled
//     frame time (unscaled when unScaleTime) times speed.
//
// Threading: main thread only. Lifetime: an interface of scene components.

#include <cstdint>
#include <functional>
#include <string>

namespace SpineToFrameAnimation {

class IFrameAnimation {
public:
    // Flags: which events are raised.
    enum class EventType : int32_t { Complete = 1, Frame = 2, Time = 4 };

    // (type, frameIndex, time in seconds).
    using EventCallback = std::function<void(EventType type, int32_t frameIndex, float time)>;

    virtual ~IFrameAnimation() = default;

    virtual const std::string& animationName() const = 0;
    virtual void animationName(const std::string& value) = 0;
    virtual int32_t firstFrame() const = 0;
    virtual void firstFrame(int32_t value) = 0;
    virtual bool paused() const = 0;
    virtual void paused(bool value) = 0;
    virtual bool unScaleTime() const = 0;
    virtual void unScaleTime(bool value) = 0;
    virtual bool loop() const = 0;
    virtual void loop(bool value) = 0;
    virtual float speed() const = 0;
    virtual void speed(float value) = 0;
    virtual EventType needExtEvent() const = 0;
    virtual void needExtEvent(EventType value) = 0;
    virtual const EventCallback& OnEvent() const = 0;
    virtual void OnEvent(EventCallback value) = 0;

    // Plays `ani`: loop = isLoop, then animationName = ani.
    void Play(const std::string& ani, bool isLoop = true)
    {
        loop(isLoop);
        animationName(ani);
    }

    virtual void RegEvent(int32_t frame) = 0;
    virtual void UnRegEvent(int32_t frame) = 0;
    virtual void RegEvent(float time) = 0;
    virtual void UnRegEvent(float time) = 0;
    // A double time (a plain literal such as 0.5) is a time, not a frame.
    void RegEvent(double time) { RegEvent(static_cast<float>(time)); }
    void UnRegEvent(double time) { UnRegEvent(static_cast<float>(time)); }
};

constexpr IFrameAnimation::EventType operator|(IFrameAnimation::EventType a, IFrameAnimation::EventType b)
{
    return static_cast<IFrameAnimation::EventType>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

constexpr bool HasEvent(IFrameAnimation::EventType set, IFrameAnimation::EventType flag)
{
    return (static_cast<int32_t>(set) & static_cast<int32_t>(flag)) != 0;
}

}  // namespace SpineToFrameAnimation
