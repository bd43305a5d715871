/*
 * Runs a shake as a chain of bursts driven by the frame update. PlayTolal copies the public
 * settings into working fields and Play arms one burst; OnUpdate lets the pauses run out and then
 * calls Swing. Swing hands a finished burst to EndBurst, which either calls Play again or leaves
 * the component disabled.
 */
#include "widgets/scene/ui_shake.h"

#include <cmath>
#include <limits>

#include "platform/engine/time.h"
#include "platform/engine/transform.h"

// Leaves the angle, the pauses and the burst total as they are, which lets EndBurst use it to
// continue a chain.
void UIShake::Play()
{
    _times = playTimes;
    _isFinish = false;
    _isTurn = false;
    if (!Enabled()) Enabled(true);
}

void UIShake::PlayTolal()
{
    _isFirstDelay = isFirstDelay;
    _isForever = isForever;
    _delayTimes = playDelayTimes;
    _totalTimes = playTotalTimes;
    _foreverDelayTime = playForeverDelayTime;
    _isForeverFinish = false;
    Play();
}

void UIShake::OnCreate() { ReadRotation(); }

void UIShake::OnUpdate()
{
    if (isPlay) {
        isPlay = false;
        PlayTolal();
    }
    const float frameTime = Engine::Time::DeltaTime();
    // The frame that uses up the pause still returns: 0.3 s with frames of 0.2 s skips two frames,
    // and swinging starts in the third.
    if (_isFirstDelay && _delayTimes > 0.0f) {
        _delayTimes -= frameTime;
        return;
    }
    // Reached only after the burst pause has run out, so the two pauses between groups add up, 0.3
    // + 5 s with the defaults.
    if (_isForeverFinish && _foreverDelayTime > 0.0f) {
        _foreverDelayTime -= frameTime;
        return;
    }
    if (_isFinish || !shakeObj) {
        Enabled(false);
        return;
    }
    Swing(frameTime);
}

void UIShake::Swing(float frameTime)
{
    if (!hasOrgRot_) ReadRotation();
    float a = _currentAngle + shakeSpeed * frameTime;
    const float h = angle * 0.5f;
    if (!std::isfinite(a) || !std::isfinite(h) || !std::isfinite(standardAngle)) {
        EndBurst();
        return;
    }
    if (a > standardAngle + h) {
        shakeSpeed = -std::fabs(shakeSpeed);
        // With a centre of 0 and a width of 50, an angle of 27 is set to 25 and counted only if
        // the lower side was reached first; otherwise it stays 27 and just the direction turns.
        if (a > standardAngle && _isTurn) {
            _isTurn = false;
            a = h;
            --_times;  // above 0 here: a burst ends in the frame its count reaches 0
        }
    }
    if (a < standardAngle - h) {
        _isTurn = true;
        shakeSpeed = std::fabs(shakeSpeed);
        a = -h;
    }
    _currentAngle = a;
    shakeObj->GetTransform()->Rotation(Engine::Quaternion::Euler(0.0f, 0.0f, a));
    if (_times <= 0) EndBurst();
}

void UIShake::EndBurst()
{
    RestoreRotation();
    _isFinish = true;
    _isFirstDelay = true;
    _delayTimes = playDelayTimes;
    Enabled(false);
    if (_isForever) {
        // The guard prevents overflow when `playTotalTimes` itself is the lowest int32.
        if (_totalTimes > std::numeric_limits<int32_t>::min()) --_totalTimes;
        if (_totalTimes <= 0) {
            _isForeverFinish = true;
            _totalTimes = playTotalTimes;
            _foreverDelayTime = playForeverDelayTime;
        }
        // Enables the component again after the disabling above, with the new pauses already
        // armed.
        Play();
    } else if (_totalTimes >= 2) {
        // A total of 2 drops to 1 and starts the second burst; at 1 the chain stops.
        --_totalTimes;
        Play();
    }
}

void UIShake::OnDisable() { RestoreRotation(); }

void UIShake::ReadRotation()
{
    // Without an object `hasOrgRot_` stays false, so Swing tries again later.
    if (!shakeObj) return;
    _orgRot = shakeObj->GetTransform()->Rotation();
    hasOrgRot_ = true;
}

void UIShake::RestoreRotation()
{
    if (hasOrgRot_ && shakeObj) shakeObj->GetTransform()->Rotation(_orgRot);
}
