/*
 * Runs a timed alpha change on two clocks, one for the delay and one for the fade, and leaves the
 * writing of the alpha to the derived classes. StartFade enables the component, OnUpdate moves the
 * clocks until the duration is reached, and FinishFade ends in StopFade, which disables it again.
 */
#include "widgets/anim/ui_fade.h"

#include <cmath>

#include "platform/engine/time.h"
#include "platform/ui/canvas_group.h"
#include "widgets/anim/ui_alpha.h"

using Engine::Ref;

namespace {

// A duration that is not finite or not above 0 finishes at once.
float EffectiveDuration(float duration) { return std::isfinite(duration) && duration > 0.0f ? duration : 0.0f; }

}  // namespace

void UIFadeBase::StartFade(bool grad)
{
    // Raised before any state is set, so a listener that calls StopFade does not prevent this
    // start.
    started.Invoke();
    timeDe = 0.0f;
    delayTime = 0.0f;
    isStart = true;
    isGrad = grad;
    if (isGrad) ApplyGradient();
    if (!Enabled()) Enabled(true);
}

void UIFadeBase::FinishFade()
{
    ApplyEndAlpha();
    finished.Invoke();
    StopFade();
}

void UIFadeBase::StopFade()
{
    isStart = false;
    timeDe = 0.0f;
    delayTime = 0.0f;
    if (Enabled()) Enabled(false);
}

void UIFadeBase::ApplyGradient()
{
    // The negated test also turns away a NaN start alpha.
    if (!isGrad || !(from >= 0.0f)) return;
    const float length = EffectiveDuration(duration);
    // A zero length goes straight to the end, since 0 / 0 would be NaN.
    float t = length == 0.0f ? 1.0f : timeDe / length;
    if (t > 1.0f) t = 1.0f;
    SetAlpha(from + t * (to - from));
}

void UIFadeBase::OnCreate()
{
    if (isAwakeStart) StartFade(true);
}

void UIFadeBase::OnUpdate()
{
    if (!isStart) return;
    const float frame = Engine::Time::DeltaTime();
    delayTime += frame;
    if (delay > delayTime) return;
    // The frame that crosses the delay counts in full: with a delay of 0.4 and frames of 0.25, the
    // second frame brings the delay clock to 0.5 and the fade clock to 0.25.
    timeDe += frame;
    ApplyGradient();
    if (timeDe >= EffectiveDuration(duration)) FinishFade();
}

void UIFadeBase::OnDestroy()
{
    finished.RemoveAllListeners();
    started.RemoveAllListeners();
}

void UICanvasFade::SetAlpha(float alpha)
{
    Ref<Engine::UI::CanvasGroup> group = GetComponent<Engine::UI::CanvasGroup>();
    if (!group) group = Node()->AddComponent<Engine::UI::CanvasGroup>();
    group->alpha(alpha);
}

void UICanvasFade::ApplyEndAlpha()
{
    if (Ref<Engine::UI::CanvasGroup> group = GetComponent<Engine::UI::CanvasGroup>()) group->alpha(to);
}

void UIFade::SetAlpha(float alpha)
{
    Ref<UIAlpha> carrier = GetComponent<UIAlpha>();
    if (!carrier) carrier = Node()->AddComponent<UIAlpha>();
    carrier->UpdateAlpha(alpha);
}

void UIFade::ApplyEndAlpha()
{
    if (Ref<UIAlpha> carrier = GetComponent<UIAlpha>()) {
        carrier->alpha = to;
        carrier->UpdateAlpha(to);
    }
}
