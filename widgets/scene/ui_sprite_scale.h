#pragma once
// UISpriteScale: pulses `targetObj`'s local scale between `startScale` and
// `endScale`, `scaleCount` pulses within `scaleTime` seconds of scaled frame
// time, once or (`isForever`) again and again with `interval` seconds
// between. Idle (finished) at construction; disables itself when idle.
//
// Each frame: t = seconds into the pulses; half = scaleTime / 2 / count
// (half a pulse), period = scaleTime / count; r = fmodf(t, half), k = t /
// period truncated; d = (endScale - startScale) x r / half; the scale is
// (s, s, 1) with s = endScale - d in the second half of a pulse (t > half +
// period x k), else startScale + d. At exact multiples of half a pulse r is
// 0, so those frames show startScale (also at a pulse's middle). Once t
// reaches scaleTime the scale is startScale and the pulses are finished; in
// forever mode they start again after `interval`.
//
// Play(count, time) with a count of 0 or less sets forever mode and stores
// that count; the pulse arithmetic uses max(count, 1). A scaleTime that is
// 0, negative or not finite counts as 0: the pulses finish in their first
// frame showing startScale. Without `targetObj` the component disables
// itself.
//
// Lifetime: a scene component. Threading: main thread only.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/type.h"

class UISpriteScale : public Engine::Component {
    ENGINE_TYPE(UISpriteScale, "UISpriteScale", Engine::Component)

public:
    UISpriteScale() = default;

    Engine::Ref<Engine::SceneNode> targetObj;
    float startScale = 1.0f;
    float endScale = 0.85f;
    // Seconds for all pulses.
    float scaleTime = 1.0f;
    int32_t scaleCount = 3;
    bool isForever = false;
    // Seconds between repetitions in forever mode.
    float interval = 0.0f;

    // Restarts the pulses.
    void Play();
    // scaleCount = count, isForever = (count <= 0), scaleTime = time, then
    // restarts.
    void Play(int32_t count, float time);
    // Waits `interval` seconds, then restarts.
    void PlayAfterInterval();
    // Ends forever mode, finishes and disables; the scale stays as it is.
    void Stop();

    bool finished() const { return _isFinish; }

protected:
    void OnUpdate() override;

private:
    void Finish();

    float _time = 0.0f;
    bool _isFinish = true;
    float _waitTime = 0.0f;
};
