/*
 * Animates a two-state switch from one countdown, _runTime. A state change only sets that
 * countdown or the dirty mark; OnUpdate then moves the handle and fill towards ends computed
 * afresh each frame, so a track resized during a slide is still met exactly.
 */
#include "widgets/layout/swipe_toggle.h"

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/engine/time.h"
#include "widgets/layout/rect_placement.h"

using namespace Engine;
using namespace Engine::UI;

void SwipeToggle::OnClick() { isOn(!isOn()); }

void SwipeToggle::OnEnable()
{
    ButtonToggle::OnEnable();
    if (!_button) Log::Warning(fmt::format("SwipeToggle \"{}\" has no UIButton on its node: clicks cannot switch it", Name()));
}

void SwipeToggle::OnStateChanged()
{
    if (playTime <= 0.0f) {
        // Nothing to slide: the next frame snaps to the end.
        _runTime = 0.0f;
        _isDirty = true;
        return;
    }
    // From rest the slide gets the full time. With playTime 0.3 and 0.2 still to run, 0.1 has been
    // slid, so the way back gets 0.1.
    _runTime = _runTime > 0.0f ? playTime - _runTime : playTime;
}

Vector2 SwipeToggle::TargetPosition() const
{
    Ref<RectTransform> track = background ? background : RefCast<RectTransform>(GetTransform());
    const float trackLength = track ? track->rect().size()[axis()] : 0.0f;
    // A track of 100 and a handle of 40 give 30: the handle rests at +30 or -30 on the axis.
    const float travel = (trackLength - handle->rect().size()[axis()]) * 0.5f;
    float end = _isOn ? travel : -travel;
    if (origin == Origin::Right_Top) end = -end;
    Vector2 position = handle->anchoredPosition();
    position[axis()] = end;
    return position;
}

void SwipeToggle::ApplyDrivenProperties(bool snap)
{
    _tracker.Clear();
    const Ref<Object> driver(this);
    if (background) {
        _tracker.Add(driver, background, DrivenTransformProperties::All);
        RectPlacement::StretchOverParent(*background);
    }
    _tracker.Add(driver, handle,
                 (axis() == 0 ? DrivenTransformProperties::AnchoredPositionX : DrivenTransformProperties::AnchoredPositionY) |
                     DrivenTransformProperties::Pivot);
    handle->pivot({0.5f, 0.5f});
    if (!snap) return;
    handle->anchoredPosition(TargetPosition());
    fill->fillAmount(TargetFill());
}

void SwipeToggle::OnUpdate()
{
    // Returning here leaves the dirty mark set, so the layout is applied once both references
    // exist.
    if (!fill || !handle) return;
    if (_isDirty) {
        // During a slide the handle must not snap, or re-enabling would cut the motion short.
        ApplyDrivenProperties(_runTime <= 0.0f);
        _isDirty = false;
    }
    if (_runTime <= 0.0f) return;
    const float deltaTime = Time::DeltaTime();
    const Vector2 target = TargetPosition();
    const float remaining = _runTime - deltaTime;
    if (remaining > 0.0f) {
        // The share of the remaining way, which keeps the speed even: steps of 0.1 with 0.3 left
        // cover a third, then half of the rest.
        const float k = deltaTime / _runTime;
        _runTime = remaining;
        handle->anchoredPosition(Vector2::LerpUnclamped(handle->anchoredPosition(), target, k));
        fill->fillAmount(Mathf::LerpUnclamped(fill->fillAmount(), TargetFill(), k));
    } else {
        handle->anchoredPosition(target);
        fill->fillAmount(TargetFill());
        _runTime = 0.0f;
    }
}
