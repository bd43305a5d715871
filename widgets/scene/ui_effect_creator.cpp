/*
 * Spawns effect copies and then looks after them through one list, `effectObjects`, which sorting,
 * tinting and removal all walk. With `awakeInit` the spawn happens in OnCreate and the order is
 * applied in OnStart; a later spawn orders its copies itself. OnUpdate then runs up to two
 * independent jobs, the fade and the removal countdown, and switches the component off once
 * neither is left. ApplySortingOrder and Tint share the scratch list `renderers_`, so neither may
 * run inside the other.
 */
#include "widgets/scene/ui_effect_creator.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>

#include "platform/core/log.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/math/quaternion.h"
#include "platform/render/material.h"
#include "platform/render/shader.h"
#include "platform/ui/canvas.h"

using Engine::Ref;

namespace {

// The effect's own duration: a template lasts one second.
constexpr float kEffectDuration = 1.0f;

// Shifts a sorting order and saturates at the int32 limits, so a large offset cannot wrap to the
// opposite end. Order 10 with diff 3 gives 13, or 7 when below; 2147483647 with diff 1 stays
// 2147483647.
int32_t OffsetOrder(int32_t order, int32_t diff, bool below)
{
    // Widening comes before the negation because the lowest int32 has no positive int32
    // counterpart.
    const int64_t value = static_cast<int64_t>(order) + (below ? -static_cast<int64_t>(diff) : diff);
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

void UIEffectCreator::OnCreate()
{
    if (awakeInit) InitEffectAsset();
}

void UIEffectCreator::OnStart() { ApplySortingOrder(); }

void UIEffectCreator::InitEffectAsset()
{
    // A repeated call while copies exist also leaves a running removal countdown alone.
    // RemoveEffects empties the list, after which a new call spawns again.
    if (!effectObjects.empty()) return;
    if (!effectAsset) {
        Engine::Log::Info(fmt::format("Effect is missing, target object is {} - {}", Node()->Name(),
                                      GetTransform()->Root()->Name()));
        Enabled(false);
        return;
    }
    const Ref<Engine::Transform> parent = GetTransform();
    // The 64-bit counter can step past the largest int32 `count` without overflowing. A count of 0
    // or less skips the loop, so the division below never sees 0.
    for (int64_t k = 1; k <= count; ++k) {
        Ref<Engine::SceneNode> copy = Engine::Instantiate(effectAsset, parent);
        // A count of 4 gives 90, 180, 270 and 360 degrees.
        const float degrees = static_cast<float>(k) / static_cast<float>(count) * 360.0f;
        copy->GetTransform()->LocalRotation(Engine::Quaternion::Euler(0.0f, 0.0f, degrees));
        effectObjects.push_back(std::move(copy));
    }
    if (!awakeInit) ApplySortingOrder();
    if (isAutoRemove) {
        // The comparison is false for NaN, which therefore takes the default too. A `removeTime`
        // of 0 is kept and removes the copies in the next update.
        _maxDuration = removeTime >= 0.0f ? removeTime : kEffectDuration;
        _nowDuration = 0.0f;
        _isStartTimeRemove = true;
    }
    // An idle OnUpdate may have disabled the component before a late spawn, and without this
    // neither job would advance.
    if ((fadeIn || _isStartTimeRemove) && !Enabled()) Enabled(true);
}

Ref<Engine::SceneNode> UIEffectCreator::GetEffectSceneNode() const
{
    return effectObjects.empty() ? Ref<Engine::SceneNode>() : effectObjects.front();
}

void UIEffectCreator::ApplySortingOrder()
{
    if (effectObjects.empty() || !effectObjects.front()) return;
    // One lookup serves all copies, since they were spawned under the same parent.
    const Ref<Engine::UI::Canvas> canvas = effectObjects.front()->GetComponentInParent<Engine::UI::Canvas>(true);
    if (!canvas) return;
    const int32_t order = OffsetOrder(canvas->sortingOrder(), sortOrderDiff, isBelow);
    for (const Ref<Engine::SceneNode>& copy : effectObjects) {
        if (!copy) continue;
        copy->GetComponentsInChildren(true, renderers_);
        for (const Ref<Engine::Renderer>& renderer : renderers_) renderer->sortingOrder(order);
    }
    renderers_.clear();
}

void UIEffectCreator::OnUpdate()
{
    const float frameTime = Engine::Time::DeltaTime();
    if (fadeIn) {
        // The curve is read before the time advances, so the first frame shows its value at 0
        // seconds.
        const float factor = showCurve.length() == 0 ? 1.0f : showCurve.Evaluate(curTime);
        curTime += frameTime;
        Tint(factor);
        // Written as a negation so that NaN ends the fade. With an end time of 2 and frames of 0.5
        // s, the tints use 0, 0.5, 1, 1.5 and 2; the time then reaches 2.5 and the fade stops.
        if (!(curTime <= _fadeEndTime)) fadeIn = false;
    }
    if (_isStartTimeRemove) {
        _nowDuration += frameTime;
        if (_maxDuration <= _nowDuration) {
            _isStartTimeRemove = false;
            RemoveEffects();
            // Removal wins over an unfinished fade: the component goes off even with `fadeIn`
            // still set, as no copies are left to tint.
            Enabled(false);
        }
    }
    if (!fadeIn && !_isStartTimeRemove) Enabled(false);
}

void UIEffectCreator::Tint(float factor)
{
    static const int32_t tintId = Engine::Shader::PropertyToID(kTintColor);
    for (const Ref<Engine::SceneNode>& copy : effectObjects) {
        if (!copy) continue;
        copy->GetComponentsInChildren(true, renderers_);
        for (const Ref<Engine::Renderer>& renderer : renderers_) {
            for (const Ref<Engine::Material>& material : renderer->materials()) {
                if (!material || !material->HasProperty(tintId)) continue;
                Engine::Color tint = material->GetColor(tintId);
                // The base alpha is stored before the first write, so factors do not compound from
                // frame to frame. A base of 0.8 gives 0.4 at factor 0.5 and returns to 0.8 at
                // factor 1. Renderers with equal node names share one base.
                auto stored = materialAlpha.find(renderer->Name());
                if (stored == materialAlpha.end()) stored = materialAlpha.emplace(renderer->Name(), tint.a).first;
                tint.a = stored->second * factor;
                material->SetColor(tintId, tint);
            }
        }
    }
    // Drops the references between frames, while the vector keeps its storage.
    renderers_.clear();
}

void UIEffectCreator::RemoveEffects()
{
    for (const Ref<Engine::SceneNode>& copy : effectObjects) {
        if (copy) Engine::Destroy(copy);
    }
    effectObjects.clear();
}
