#pragma once
// FrameAnimationByShaderAndAtlasAction: plays baked actions of the
// grid-atlas kind (one AnimationInfo per action) on one quad mesh of its
// own, drawn by the mesh filter and mesh renderer of its node. The quad's
// size and pivot come from the action's cell size (100 pixels per world
// unit) and centre; the frame is chosen by writing the cell's rectangle
// (u, v, width, height) into texture-coordinate channel 3 of the four
// vertices, so every player of an action shares the action's material.
//
// Timing: the clock (`_aniTime`) advances by the frame time each update;
// the frame is floor(clock / rate), wrapped when looping (a negative clock
// stays on frame 0), held on the last frame otherwise. Only enabling resets
// the clock: an action change continues at the phase the running clock
// gives. Events: Frame in every update that shows a registered frame, Time
// for the registered times the clock passed, Complete when an update moves
// the player onto the last frame from another one.
//
// Guards: with no actions, a none action, or an action of frameCount <= 0
// the player shows nothing and raises nothing; a rate that is not finite
// and above 0 keeps frame 0; written frame indices are clamped to the
// action.
//
// Lifetime: a scene component; its quad mesh is its own (hidden, never
// saved) and is destroyed with it. Threading: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "frameanim/animation_info.h"
#include "frameanim/frame_animation_base.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/resources/archive.h"

namespace SpineToFrameAnimation {

class FrameAnimationByShaderAndAtlasAction : public Engine::Component, public FrameAnimationBase {
    ENGINE_TYPE(FrameAnimationByShaderAndAtlasAction, "SpineToFrameAnimation.FrameAnimationByShaderAndAtlasAction",
                Engine::Component)

public:
    static constexpr const char* kNoSuchAction = "Array index out of bounds";

    FrameAnimationByShaderAndAtlasAction() = default;

    // The actions this player can show.
    std::vector<Engine::Ref<AnimationInfo>> animations;

    const std::string& animationName() const override { return _animationName; }
    // The action change: the last action of that name (else the first, with
    // a warning), its name stored, the start frame shown; the clock runs on.
    void animationName(const std::string& value) override;
    int32_t firstFrame() const override { return _startFrame; }
    void firstFrame(int32_t value) override { _startFrame = value; }

    int32_t currentFrameIndex() const { return _currentFrameIndex; }
    // A different value is stored clamped to the current action's frames.
    void currentFrameIndex(int32_t value);

    // The node's mesh filter and mesh renderer, looked up on first use.
    const Engine::Ref<Engine::MeshFilter>& meshFilter();
    const Engine::Ref<Engine::MeshRenderer>& meshRenderer();
    // The player's own quad, created on first use.
    const Engine::Ref<Engine::Mesh>& mesh();

    // The serialized fields; actions are stored as resource paths.
    void Serialize(Engine::Archive& archive);

protected:
    void OnEnable() override;
    void OnUpdate() override;
    void OnDestroy() override;
    // Edit time: resolves the action as enabling does and clamps firstFrame.
    void OnValidate() override;

private:
    // The current action, when it is resolved and alive.
    AnimationInfo* Current() const;
    // The first action named `_animationName`, else 0 and the name taken.
    void ResolveFirstMatch();
    void CalculateMeshSize(AnimationInfo& info);
    void CalculateFrameUV(AnimationInfo& info);

    std::string _animationName;
    int32_t _startFrame = 0;
    Engine::Ref<Engine::MeshFilter> _meshFilter;
    Engine::Ref<Engine::MeshRenderer> _meshRenderer;
    int32_t _aniIndex = -1;
    int32_t _currentFrameIndex = 0;
    float _aniTime = 0.0f;
    bool _frameDirty = true;
    bool _aniDirty = true;
    Engine::Ref<Engine::Mesh> _mesh;
};

}  // namespace SpineToFrameAnimation
