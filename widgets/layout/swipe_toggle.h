#pragma once
// SwipeToggle: an on/off switch whose handle slides from one end of a
// track to the other while a fill (an ImageEx) fills or empties, over
// `playTime` seconds of scaled time. A click of the UIButton on its node
// flips it; a click during a slide reverses it from where it is, taking as
// long as it had slid.
//
// Layout it drives (reapplied in the frame after it was enabled or marked
// dirty): the track (`background`) stretches over the toggle in
// everything; the handle is driven in its pivot, set to (0.5, 0.5), and
// its anchored position on the slide axis. The handle's end positions are
// +/- (track length - handle length) / 2 on that axis (+ for on, negated
// for the Right_Top origin); the fill is 1 when on and 0 when off. Without
// a track the toggle's own rect gives the length.
//
// Per frame, only with `fill` and `handle` set: a dirty mark reapplies the
// driven layout (and, when no slide runs, snaps the handle and fill to
// the current state's ends); a running slide moves both linearly, landing
// exactly on the ends in the frame the slide time runs out. A `playTime`
// of 0 or less slides nothing: a change snaps to its end in the next
// frame. Without a UIButton on its node the toggle warns when enabled and
// only code switches it.
//
// Threading: main thread only.

#include <cstdint>

#include "common/image_ex.h"
#include "platform/engine/type.h"
#include "platform/math/vector2.h"
#include "platform/ui/rect_transform.h"
#include "widgets/layout/button_toggle.h"

class SwipeToggle : public ButtonToggle {
    ENGINE_TYPE(SwipeToggle, "SwipeToggle", ButtonToggle)

public:
    enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1 };
    enum class Origin : int32_t { Left_Bottom = 0, Right_Top = 1 };

    SwipeToggle() = default;

    FillMethod fillMethod = FillMethod::Horizontal;
    // Which end means on: Left_Bottom slides to the right (top) when on.
    Origin origin = Origin::Left_Bottom;
    Engine::Ref<ImageEx> fill;
    Engine::Ref<Engine::UI::RectTransform> background;
    Engine::Ref<Engine::UI::RectTransform> handle;
    // Seconds a full slide takes.
    float playTime = 0.3f;

    // Flips the state with notification.
    void OnClick() override;

protected:
    void OnEnable() override;
    void OnUpdate() override;
    void OnStateChanged() override;

private:
    int32_t axis() const { return fillMethod == FillMethod::Vertical ? 1 : 0; }
    // The handle's anchored position at the current state's end.
    Engine::Vector2 TargetPosition() const;
    float TargetFill() const { return _isOn ? 1.0f : 0.0f; }
    void ApplyDrivenProperties(bool snap);

    // Slide time still to run; 0 while resting.
    float _runTime = 0.0f;
};
