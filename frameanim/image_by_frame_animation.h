#pragma once
// ImageByFrameAnimation: plays baked skeleton data (the same atlases, frame
// lists and frame-info records as the shader-driven player) inside the UI,
// as a maskable graphic whose one quad is computed on the CPU from the
// records of the current frame's sprite. It draws with the atlas texture of
// the current frame and the graphic's material; the frame-info data is only
// read on the CPU. It drives the size and pivot of its own rect so that the
// rect fits the current sprite with the pivot on the sprite's pivot.
//
// Timing: each update adds the frame time (IFrameAnimation) to the clock
// toward the next frame and to the total clock; n = floor(clock / fps) whole
// frames are taken off and the frame moves on n (wrapped when looping,
// clamped otherwise); events follow a frame change only, with the total
// clock, which counts from the component's creation (neither enabling nor
// an action change resets it). The quad is rebuilt at the end of every
// update that changed the frame or the action, also while paused.
//
// Bad data shows nothing rather than reading outside it: an action without
// frames does not advance and raises no events; a frame index outside the
// action, an atlas index outside `atlasInfos`, a layout keyword other than
// the two known ones, or any non-finite corner value gives the zero quad
// (rect size 0, pivot unchanged).
//
// Lifetime: a UI component; its quads are cached per action and frame for
// its life. Threading: main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "frameanim/frame_animation_base.h"
#include "frameanim/skeleton_atlas.h"
#include "platform/engine/type.h"
#include "platform/math/vector4.h"
#include "platform/ui/driven_rect_transform_tracker.h"
#include "platform/ui/maskable_graphic.h"

namespace SpineToFrameAnimation::UI {

class ImageByFrameAnimation : public Engine::UI::MaskableGraphic, public FrameAnimationBase {
    ENGINE_TYPE(ImageByFrameAnimation, "SpineToFrameAnimation.UI.ImageByFrameAnimation", Engine::UI::MaskableGraphic)

public:
    // Four entries (x, y, u, v): bottom-left, top-left, top-right, bottom-right.
    using Quad = std::array<Engine::Vector4, 4>;

    ImageByFrameAnimation() = default;

    std::vector<SkeletonAtlasInfo> atlasInfos;
    std::vector<SkeletonAnimation> animations;

    const std::string& animationName() const override { return _animationName; }
    // A different name is stored and the action resolved again.
    void animationName(const std::string& value) override;
    int32_t firstFrame() const override { return _firstFrame; }
    void firstFrame(int32_t value) override { _firstFrame = value; }

    int32_t frameIndex() const { return _frameIndex; }
    // A different value is stored as given and the quad rebuilt; an index
    // outside the action shows the zero quad.
    void frameIndex(int32_t value);

    // The current frame's atlas texture, else the UI's white texture.
    Engine::Ref<Engine::Texture> mainTexture() const override;

    // The quad shown.
    const Quad& vertices() const { return _vertices; }

    // The serialized fields (atlases, actions, name, first frame, flags).
    void Serialize(Engine::Archive& archive);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void OnPopulateMesh(Engine::UI::VertexHelper& vertexHelper) override;

private:
    // Resolves the action by name, restarts it at firstFrame (clamped) and
    // declares the driven rect properties.
    void CheckAnimationInfo();
    // The quad of the current frame into _vertices and the rect.
    void UpdateFrame();
    Quad ComputeQuad();
    SkeletonAnimation* CurrentAnimation();

    std::string _animationName;
    int32_t _firstFrame = 0;
    Engine::UI::DrivenRectTransformTracker _tracker;
    bool _dirty = false;
    int32_t _animationIndex = -1;
    int32_t _frameIndex = 0;
    float _animationTime = 0.0f;
    float _totalTime = 0.0f;
    std::unordered_map<int32_t, std::unordered_map<int32_t, Quad>> _cachedFrames;
    Quad _vertices{};
};

}  // namespace SpineToFrameAnimation::UI
