#pragma once
// UIProgressAnimation and UIProgressAnimationEx: move the fill amount of an
// image on the component's own node (the standard image, or ImageEx for
// the Ex variant; looked up when the component is created) towards a
// target by a fixed step per frame, optionally through whole extra laps
// (full bars), raising callbacks and counting up a level label at each lap.
//
// Each frame while running (a fixed step, whatever the frame time):
//   fill += speed;
//   laps pending: at a fill of 1 or more one lap is complete: laps - 1,
//     fill 0 (the overshoot is dropped), the level label's decimal integer
//     + 1, then the filled callback; the image shows the fill and the
//     update callback gets the image's fill amount;
//   no laps pending: at the target (reached from below, or from above
//     while running down) the fill is the target, the component stops and
//     disables itself and the end callback runs; otherwise the image shows
//     the fill. The update callback gets the image's fill amount in both
//     cases (always within 0..1: the image clamps).
// SetProgressBar without isDir reaches a lower target by wrapping through a
// full bar (one lap added); with isDir (and not isDisableDir) it runs down.
// With isDir and pending laps the bar runs down and those laps never
// complete until Stop.
//
// Bad input: a speed of 0, below 0 or NaN is 0.001 per frame; a target
// that is NaN counts as 0, one below 0 as 0 and one above 1 as 1, so every
// run reaches its target. The level label is read as a 32-bit decimal
// integer (a text that does not parse stays as it is; the lap and its
// callback still happen) and "2147483647" counts on to "-2147483648". Lap
// counts saturate at the 32-bit limits.
//
// Callbacks run through a copy, so they may replace or clear themselves and
// may restart or stop the animation. They are cleared when the component
// is destroyed.
//
// Lifetime: scene components. Threading: main thread only.

#include <cstdint>
#include <functional>

#include "common/image_ex.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

// The animation shared by both progress components; ImageType is the
// image graphic it fills.
template <class ImageType>
class ProgressAnimation : public Engine::Component {
public:
    static constexpr float MINSPEED = 0.001f;

    // Laps 0, fill min(start, 1); with isUpdateUi and an image, shows it at once.
    virtual void SetBaseNumber(float start, bool isUpdateUi);
    // Sets the target, extra laps and direction, and runs.
    void SetProgressBar(float end, int32_t times, bool isDir, bool isDisableDir);
    // Laps += times, and runs.
    void AddProgressBarTimes(int32_t times);
    // Laps = times, and runs.
    void SetProgressBarTimes(int32_t times);
    // The step per frame: speed when above 0, else MINSPEED.
    void SetSpeed(float speed);
    // The level label counted up at each lap.
    void SetTextTrans(const Engine::Ref<Engine::UI::Text>& text);
    void SetUpdateCallback(std::function<void(float)> updateCallback);
    void SetEndCallback(std::function<void()> endCallback);
    void SetFilledCallback(std::function<void()> filledCallback);
    // Stops and disables.
    void Stop();

    // Level label (a legacy text label).
    Engine::Ref<Engine::UI::Text> _textLevel;

protected:
    ProgressAnimation() = default;

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;
    virtual void OnFinish();

    bool _isRunning = false;
    int32_t _times = 0;
    float _start = 0.0f;
    float _end = 0.0f;
    float _speed = 0.01f;
    Engine::Ref<ImageType> _image;
    bool _isDirect = false;
    std::function<void(float)> _updateCallback;
    std::function<void()> _endCallback;
    std::function<void()> _filledCallback;

private:
    void Run();
    // Sets the image's fill amount (when there is an image).
    void SetFill(float fill);
    // The image's fill amount; without an image the fill as an image would hold it.
    float Fill() const;
    void CountLevel();
};

class UIProgressAnimation : public ProgressAnimation<Engine::UI::Image> {
    ENGINE_TYPE(UIProgressAnimation, "UIProgressAnimation", Engine::Component)

public:
    UIProgressAnimation() = default;
};

class UIProgressAnimationEx : public ProgressAnimation<ImageEx> {
    ENGINE_TYPE(UIProgressAnimationEx, "UIProgressAnimationEx", Engine::Component)

public:
    UIProgressAnimationEx() = default;
};
