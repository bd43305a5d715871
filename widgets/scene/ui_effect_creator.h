#pragma once
// UIEffectCreator: spawns `count` copies of the effect template
// `effectAsset` under its node, copy k (1..count) turned k / count x 360
// degrees about z (the first 360 / count, the last a full turn), puts every
// renderer of the copies just above the nearest canvas in sorting order
// (`sortOrderDiff` above, or below with `isBelow`), can fade them in along
// `showCurve` and can remove them after a time. Disables itself while it has
// nothing to fade or time.
//
// Spawning (InitEffectAsset, at creation with `awakeInit`): once while
// copies exist. Without a template it logs "Effect is missing, target
// object is {node} - {root node}" and disables itself. With `isAutoRemove`
// the copies live `removeTime` seconds (the effect's duration, 1 s, when
// `removeTime` is below 0 or NaN), then are destroyed (deferred) and
// forgotten. A spawn that has a fade or a removal to run enables the
// component. The sorting order is applied before the first frame, or at the
// spawn itself when the spawn comes later (`awakeInit` false); the canvas
// is the nearest one at or above the first copy (none: nothing changes).
//
// Fade-in (`fadeIn`, once per component): each frame the factor f =
// showCurve at the seconds faded so far (1 for a curve without keys) tints
// every copy: every material instance of every renderer in the copies'
// subtrees (inactive ones included) that has the colour property
// "_TintColor" gets alpha = the tint alpha first seen on a renderer of that
// node name x f, its colour unchanged. The fade ends once its seconds pass
// `_fadeEndTime` (a NaN end time ends it after the first frame). The
// renderers own their material instances; the creator destroys only the
// copies it made.
//
// Lifetime: a scene component; the copies are children of its node.
// Threading: main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/animation/animation_curve.h"
#include "platform/engine/component.h"
#include "platform/engine/object_template.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/type.h"
#include "platform/render/renderer.h"

class UIEffectCreator : public Engine::Component {
    ENGINE_TYPE(UIEffectCreator, "UIEffectCreator", Engine::Component)

public:
    UIEffectCreator() = default;

    // Copies to spawn; none for 0 or less.
    int32_t count = 1;
    Engine::ObjectTemplate effectAsset;
    bool fadeIn = false;
    // Alpha factor over seconds of fade-in.
    Engine::AnimationCurve showCurve;
    bool isBelow = false;
    bool awakeInit = true;
    bool isAutoRemove = false;
    // Seconds the copies live; below 0: the effect's duration.
    float removeTime = -1.0f;
    int32_t sortOrderDiff = 0;
    // Seconds after which the fade-in ends.
    float _fadeEndTime = 2.0f;

    // Spawns the copies unless copies exist.
    void InitEffectAsset();
    // The first copy, or none.
    Engine::Ref<Engine::SceneNode> GetEffectSceneNode() const;
    // Every copy, in spawn order.
    std::vector<Engine::Ref<Engine::SceneNode>> GetEffectSceneNodes() const { return effectObjects; }

    // The name of the tinted colour property.
    static constexpr std::string_view kTintColor = "_TintColor";

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    void ApplySortingOrder();
    void Tint(float factor);
    void RemoveEffects();

    std::vector<Engine::Ref<Engine::SceneNode>> effectObjects;
    float curTime = 0.0f;
    // Renderer node name -> the tint alpha first seen on it.
    std::unordered_map<std::string, float> materialAlpha;
    float _maxDuration = 0.0f;
    float _nowDuration = 0.0f;
    bool _isStartTimeRemove = false;
    // Reused by the per-frame tint (which calls out to no game code).
    std::vector<Engine::Ref<Engine::Renderer>> renderers_;
};
