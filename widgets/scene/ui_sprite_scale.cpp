#include "widgets/scene/ui_sprite_scale.h"

#include <algorithm>
#include <cmath>

#include "platform/core/float_convert.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"

namespace {

// A duration that is not finite or not above 0 finishes at once.
float EffectiveDuration(float duration) { return std::isfinite(duration) && duration > 0.0f ? duration : 0.0f; }

}  // namespace

void UISpriteScale::Play()
{
    _time = 0.0f;
    _isFinish = false;
    if (!Enabled()) Enabled(true);
}

void UISpriteScale::Play(int32_t count, float time)
{
    scaleCount = count;
    isForever = count <= 0;
    scaleTime = time;
    Play();
}

void UISpriteScale::PlayAfterInterval()
{
    _waitTime = interval;
    Play();
}

void UISpriteScale::Stop()
{
    isForever = false;
    _isFinish = true;
    Enabled(false);
}

void UISpriteScale::OnUpdate()
{
    if (!targetObj || _isFinish) {
        Enabled(false);
        return;
    }
    if (_waitTime > 0.0f) {
        _waitTime -= Engine::Time::DeltaTime();
        return;
    }
    _time += Engine::Time::DeltaTime();
    const float t = _time;
    const float duration = EffectiveDuration(scaleTime);
    const auto pulses = static_cast<float>(std::max(scaleCount, 1));
    const float half = duration * 0.5f / pulses;
    const float period = duration / pulses;
    // A pulse too short for a float (half of it rounds to 0) ends at once.
    if (t >= duration || !(half > 0.0f)) {
        Finish();
        return;
    }
    const float r = std::fmod(t, half);
    const int32_t k = Engine::FloatToInt32(t / period);
    const float d = (endScale - startScale) * r / half;
    const float s = t > half + period * static_cast<float>(k) ? endScale - d : startScale + d;
    targetObj->GetTransform()->LocalScale({s, s, 1.0f});
}

void UISpriteScale::Finish()
{
    targetObj->GetTransform()->LocalScale({startScale, startScale, 1.0f});
    _isFinish = true;
    if (isForever) {
        // Straight into the next repetition: disabling only to enable again
        // would change nothing.
        _waitTime = interval;
        Play();
    } else {
        Enabled(false);
    }
}
