#pragma once
// UINumber and UIFloatNumber: roll the number shown on a distance-field
// text label (the SdfText on the component's own node, looked up when the
// component is created) from its current value to a target over a given
// time, after an optional delay, with an optional formatter.
//
// Each frame of a roll (the scaled frame time, Time::DeltaTime()):
//   paused (SetStopState(true))      nothing advances;
//   delay                            the waited time grows; while it is
//                                    below the delay, nothing more;
//   roll                             the rolled time grows, capped at the
//                                    run time, and the value is
//                                    orgStart + (end - orgStart) x rolled / run
//                                    (UINumber: the product taken in float
//                                    and truncated toward zero);
//   end                              once the rolled time reaches the run
//                                    time the value is the target, shown,
//                                    and the component stops and disables
//                                    itself.
// An idle component disables itself in its next frame; every roll enables
// it. A delay set with SetNumberDelay holds back only the next roll: the
// waited time is not reset by a roll.
//
// Shown text: the formatter's result when one is set (UINumber hands it
// the value as an arbitrary-precision integer), else the plain decimal
// form ("-12") or, for UIFloatNumber, the value rounded to two decimals
// (halves to even, in double) in the shortest round-trip form ("2.5",
// "3", "0.12"). A component without a label rolls without showing.
//
// Bad input: a run time that is zero, negative or not finite finishes the
// roll in its first rolling frame; a delay that is not finite counts as 0.
// UINumber takes the difference of two 64-bit values in 128 bits, so the
// int64 extremes roll the right way without overflow, and the value never
// leaves the range between the start and the target.
//
// Lifetime: scene components; the label is held until the component goes.
// Threading: main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/sdf_text.h"

// The roll shared by both number components: Value is the number type,
// FormatFunc the formatter's type.
template <class Value, class FormatFunc>
class RollingNumber : public Engine::Component {
public:
    // Stores the formatter; an empty one shows the default text.
    virtual void SetFormatFunc(FormatFunc formatFunc);
    // Sets the current value; with isUpdateUi shows it at once. A running
    // roll overwrites it at its next step (each step starts from orgStart).
    virtual void SetBaseNumber(Value start, bool isUpdateUi);
    // Rolls from the current value to `end` in `runTime` seconds.
    virtual void SetNumberAndRuntime(Value end, float runTime);
    // Waits `delay` seconds before the next roll.
    virtual void SetNumberDelay(float delay);
    // Pauses (true) or resumes (false) the delay and the roll.
    virtual void SetStopState(bool delay);

protected:
    RollingNumber() = default;

    void OnCreate() override;
    // The per-frame step.
    void OnUpdate() override;
    virtual void OnFinish();
    // Shows the current value (only when the label exists).
    virtual void DisplayNumber() = 0;
    virtual void Stop();
    // The value after rolling `_costTime` of `_runTime` seconds.
    virtual Value Interpolate() const = 0;

    bool _isRunning = false;
    Value _start{};
    Value _end{};
    Value _orgStart{};
    float _runTime = 0.0f;
    float _costTime = 0.0f;
    FormatFunc _formatFunc;
    Engine::Ref<Engine::UI::SdfText> _text;
    bool _isDelay = false;
    float _delayTime = 0.0f;
    float _runDelayTime = 0.0f;
};

class UINumber : public RollingNumber<int64_t, std::function<std::string(const boost::multiprecision::cpp_int&)>> {
    ENGINE_TYPE(UINumber, "UINumber", Engine::Component)

public:
    UINumber() = default;

protected:
    void DisplayNumber() override;
    int64_t Interpolate() const override;
};

class UIFloatNumber : public RollingNumber<float, std::function<std::string(float)>> {
    ENGINE_TYPE(UIFloatNumber, "UIFloatNumber", Engine::Component)

public:
    UIFloatNumber() = default;

    void DisplayNumber() override;

protected:
    float Interpolate() const override;
};
