#pragma once
// UICanvasFade and UIFade: fade an interface element from one alpha to
// another over `duration` seconds of scaled frame time, after `delay`
// seconds. UICanvasFade drives the node's CanvasGroup, UIFade the node's
// UIAlpha (each added by SetAlpha when the node has none).
//
// StartFade(isGrad) raises `started`, resets both clocks, runs, and with
// isGrad shows the gradient at once (`from`, or `to` when the duration is
// 0); it enables the component. Each frame while running: the delay clock
// advances and, once it has reached `delay`, the fade clock advances, the
// gradient is shown, and at `duration` the fade finishes. The gradient
// (only with isGrad and `from` >= 0) shows from + t (to - from) with t =
// elapsed / duration, at most 1. With `from` below 0 the alpha only jumps
// to `to` at the finish.
//
// FinishFade: the end alpha `to` on the canvas group / UIAlpha when the
// node has one (nothing is added), then `finished`, then stop; so a
// `finished` listener that restarts the fade is stopped again by it (the
// restart's first alpha stays shown): a looping listener restarts on the
// next frame instead. StopFade: stop, both
// clocks 0, the component disabled; the alpha stays where it was. A fade
// does not run while its component is disabled by other means.
//
// Bad input: a duration that is 0, negative or not finite counts as 0
// (the fade finishes in the first frame after the delay), so every fade
// ends. The callbacks are cleared when the component is destroyed; with
// `isAwakeStart` a gradient fade starts when the component is created.
//
// Lifetime: scene components. Threading: main thread only.

#include "platform/core/event.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"

// The timed fade both components share; they differ in what carries the
// alpha.
class UIFadeBase : public Engine::Component {
    ENGINE_TYPE(UIFadeBase, "UIFadeBase", Engine::Component)

public:
    float to = 1.0f;
    // Below 0: no gradient, only the jump to `to` at the finish.
    float from = -1.0f;
    float duration = 0.0f;
    float delay = 0.0f;
    Engine::Event<> finished;
    Engine::Event<> started;
    bool isAwakeStart = false;

    void StartFade(bool isGrad);
    void FinishFade();
    void StopFade();
    // Shows `alpha` now.
    virtual void SetAlpha(float alpha) = 0;

    bool running() const { return isStart; }

protected:
    UIFadeBase() = default;

    // The finish's alpha: `to` on the existing carrier, nothing added.
    virtual void ApplyEndAlpha() = 0;

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void ApplyGradient();

    float timeDe = 0.0f;
    float delayTime = 0.0f;
    bool isStart = false;
    bool isGrad = false;
};

class UICanvasFade : public UIFadeBase {
    ENGINE_TYPE(UICanvasFade, "UICanvasFade", UIFadeBase)

public:
    UICanvasFade() = default;

    // The node's canvas group alpha (a group is added when there is none).
    void SetAlpha(float alpha) override;

protected:
    void ApplyEndAlpha() override;
};

class UIFade : public UIFadeBase {
    ENGINE_TYPE(UIFade, "UIFade", UIFadeBase)

public:
    UIFade() = default;

    // UpdateAlpha of the node's UIAlpha (one is added when there is none).
    void SetAlpha(float alpha) override;

protected:
    void ApplyEndAlpha() override;
};
