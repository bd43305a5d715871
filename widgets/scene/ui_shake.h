#pragma once
// UIShake: swings `shakeObj` back and forth about the z axis in bursts of
// `playTimes` counted swings, with a pause of `playDelayTimes` seconds
// before each burst after the first (and before the first with
// `isFirstDelay`), `playTotalTimes` bursts per play; in forever mode groups
// of `playTotalTimes` bursts repeat until stopped, with a further pause of
// `playForeverDelayTime` seconds between groups. Advances by the scaled
// frame time while enabled and disables itself when a play is over.
//
// Each frame (while enabled): a set `isPlay` starts a full play (and is
// cleared); a pending pause runs down and nothing else happens; otherwise
// the angle moves by shakeSpeed x frame time. Above standardAngle + angle/2
// the direction turns down, and, after the lower side was reached, one
// swing is counted and the angle set to +angle/2; below standardAngle -
// angle/2 the direction turns up and the angle is set to -angle/2 (the
// clamped values are +-angle/2, not standardAngle +- angle/2). The object's
// world rotation becomes that many degrees about z. When the burst's swings
// are counted: the rotation is restored, the next burst's pause is armed
// and the next burst (if any) starts.
//
// The angle carries over from burst to burst. The rotation to restore is
// the object's world rotation when the component is created, or, when
// `shakeObj` was not set by then, just before its first swing; disabling
// the component restores it. A swing whose angle is not finite (a NaN or
// infinite speed, width or centre) ends the burst without moving.
//
// Lifetime: a scene component. Threading: main thread only.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/type.h"
#include "platform/math/quaternion.h"

class UIShake : public Engine::Component {
    ENGINE_TYPE(UIShake, "UIShake", Engine::Component)

public:
    UIShake() = default;

    Engine::Ref<Engine::SceneNode> shakeObj;
    // Degrees per second; the sign is the current direction.
    float shakeSpeed = 300.0f;
    // Swing width in degrees, half on each side.
    float angle = 50.0f;
    // Centre of the turning thresholds, in degrees.
    float standardAngle = 0.0f;
    int32_t playTimes = 3;
    float playDelayTimes = 0.3f;
    int32_t playTotalTimes = 2;
    float playForeverDelayTime = 5.0f;
    bool isFirstDelay = false;
    bool isForever = false;
    // Set it to start a full play at the next frame the component runs.
    bool isPlay = false;

    // Runs one burst.
    void Play();
    // Runs a full play with the field settings.
    void PlayTolal();

    float currentAngle() const { return _currentAngle; }

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    void Swing(float frameTime);
    void EndBurst();
    void ReadRotation();
    void RestoreRotation();

    int32_t _times = 0;
    float _currentAngle = 0.0f;
    bool _isFinish = false;
    bool _isTurn = false;
    float _delayTimes = 0.0f;
    int32_t _totalTimes = 0;
    float _foreverDelayTime = 0.0f;
    bool _isFirstDelay = false;
    bool _isForever = false;
    bool _isForeverFinish = false;
    Engine::Quaternion _orgRot = Engine::Quaternion::Identity;
    bool hasOrgRot_ = false;
};
