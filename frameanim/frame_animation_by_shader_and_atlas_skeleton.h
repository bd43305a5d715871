#pragma once
// FrameAnimationByShaderAndAtlasSkeleton: plays every action of one baked
// skeleton from a few shared sprite atlases on the shared unit quad
// (MeshUtils). Each frame names an atlas and a sprite; the renderer holds
// the frame's atlas material, whose shader places and textures the quad
// from the frame-info records of the sprite whose index the player writes
// into "_FrameIndex". A frame change therefore costs one integer written to
// a material, plus a material swap when the frame's atlas changes.
//
// Timing: each update adds the frame time (IFrameAnimation) to the clock
// toward the next frame and to the total clock; n = floor(clock / fps)
// whole frames are taken off and the frame moves on n (wrapped when
// looping, clamped otherwise). Events follow a frame change only, with the
// total clock; both clocks restart at every enable and action change, so
// registered times count from the start of the current action.
//
// Guards: an action without frames, a frame whose atlas index lies outside
// `atlasInfos`, or no mesh renderer shows nothing on the renderer; an
// action without frames also does not advance or raise events; an `fps`
// that is not finite and above 0 keeps the first frame.
//
// Note: the sprite index is written into the atlas material, so players that
// show different sprites must not share one material: each AtlasInfo keeps
// its own, and a `mat` given in a shared asset makes its players show one
// sprite.
//
// Lifetime: a scene component. Threading: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "frameanim/frame_animation_base.h"
#include "frameanim/skeleton_atlas.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/resources/archive.h"

namespace SpineToFrameAnimation {

class FrameAnimationByShaderAndAtlasSkeleton : public Engine::Component, public FrameAnimationBase {
    ENGINE_TYPE(FrameAnimationByShaderAndAtlasSkeleton, "SpineToFrameAnimation.FrameAnimationByShaderAndAtlasSkeleton",
                Engine::Component)

public:
    using Frame = SkeletonFrame;
    using Animation = SkeletonAnimation;
    using AtlasInfo = SkeletonAtlasInfo;

    FrameAnimationByShaderAndAtlasSkeleton() = default;

    std::vector<AtlasInfo> atlasInfos;
    std::vector<Animation> animations;

    const std::string& animationName() const override { return _animationName; }
    // A different name restarts: action check, then the frame is shown.
    void animationName(const std::string& value) override;
    int32_t firstFrame() const override { return _firstFrame; }
    void firstFrame(int32_t value) override { _firstFrame = value; }

    // The frame shown.
    int32_t frameIndex() const { return _frameIndex; }

    // The serialized fields (atlases, actions, name, first frame, flags).
    void Serialize(Engine::Archive& archive);

protected:
    void OnEnable() override;
    void OnUpdate() override;

private:
    Animation* CurrentAnimation();
    // The first action named `_animationName` (else the first, whose name
    // is taken), the clamped first frame, both clocks at 0.
    void CheckAnimationInfo();
    // The current frame's atlas material on the renderer, its sprite index
    // into "_FrameIndex".
    void UpdateAtlas();

    int32_t _animationIndex = -1;
    std::string _animationName;
    int32_t _firstFrame = 0;
    Engine::Ref<Engine::MeshFilter> _meshFilter;
    Engine::Ref<Engine::MeshRenderer> _meshRenderer;
    int32_t _frameIndex = 0;
    int32_t _atlasIndex = -1;
    float _animationTime = 0.0f;
    float _totalTime = 0.0f;
};

}  // namespace SpineToFrameAnimation
