/*
 * Steps through the frames of a baked action and shows each by choosing its atlas material and
 * writing its sprite index there. CheckAnimationInfo settles the action, frame and clocks, and
 * UpdateAtlas then brings that frame to the renderer; enabling and a name change run them in this
 * order. OnUpdate leaves the timing to StepClock and, on a frame change, updates the renderer
 * before it raises events.
 */
#include "frameanim/frame_animation_by_shader_and_atlas_skeleton.h"

#include "frameanim/mesh_utils.h"
#include "platform/math/mathf.h"
#include "platform/render/shader.h"

namespace SpineToFrameAnimation {

namespace {

bool InRange(int32_t index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

}  // namespace

FrameAnimationByShaderAndAtlasSkeleton::Animation* FrameAnimationByShaderAndAtlasSkeleton::CurrentAnimation()
{
    if (!InRange(_animationIndex, animations.size())) return nullptr;
    // This points into the vector, so it holds only until the list is changed; callers fetch it
    // anew instead of storing it.
    return &animations[static_cast<size_t>(_animationIndex)];
}

void FrameAnimationByShaderAndAtlasSkeleton::animationName(const std::string& value)
{
    if (value == _animationName) return;
    // The name is stored first because CheckAnimationInfo searches by it, and replaces it when no
    // action matches.
    _animationName = value;
    CheckAnimationInfo();
    UpdateAtlas();
}

void FrameAnimationByShaderAndAtlasSkeleton::CheckAnimationInfo()
{
    if (animations.empty()) return;
    _animationIndex = 0;
    bool matched = false;
    for (size_t i = 0; i < animations.size() && !matched; ++i) {
        if (animations[i].name == _animationName) {
            _animationIndex = static_cast<int32_t>(i);
            matched = true;
        }
    }
    if (!matched) _animationName = animations[0].name;
    const int32_t frameCount = animations[static_cast<size_t>(_animationIndex)].frameCount();
    // A first frame of 12 in an action of 8 frames becomes 7; an action without frames gets 0, as
    // there is no last index to clamp to.
    _frameIndex = frameCount > 0 ? Engine::Mathf::Clamp(_firstFrame, 0, frameCount - 1) : 0;
    _animationTime = 0.0f;
    _totalTime = 0.0f;
}

void FrameAnimationByShaderAndAtlasSkeleton::UpdateAtlas()
{
    static const int32_t kFrameIndex = Engine::Shader::PropertyToID("_FrameIndex");
    if (!_meshRenderer) _meshRenderer = GetComponent<Engine::MeshRenderer>();
    if (!_meshRenderer || atlasInfos.empty()) return;
    Animation* animation = CurrentAnimation();
    if (!animation || !InRange(_frameIndex, animation->frames.size())) return;
    const Frame& frame = animation->frames[static_cast<size_t>(_frameIndex)];
    if (frame.atlasIndex != _atlasIndex) {
        // Returning here also skips the sprite index, which would otherwise land in the material
        // of another atlas. _atlasIndex keeps its old value, so the next call tests the frame's
        // atlas again.
        if (!InRange(frame.atlasIndex, atlasInfos.size())) return;
        _meshRenderer->sharedMaterial(atlasInfos[static_cast<size_t>(frame.atlasIndex)].material());
        _atlasIndex = frame.atlasIndex;
    }
    if (const Engine::Ref<Engine::Material>& material = _meshRenderer->sharedMaterial()) {
        material->SetInt(kFrameIndex, frame.spriteIndex);
    }
}

void FrameAnimationByShaderAndAtlasSkeleton::OnEnable()
{
    if (!_meshFilter) _meshFilter = GetComponent<Engine::MeshFilter>();
    if (_meshFilter) _meshFilter->sharedMesh(MeshUtils::mesh());
    CheckAnimationInfo();
    UpdateAtlas();
}

void FrameAnimationByShaderAndAtlasSkeleton::OnUpdate()
{
    if (_paused) return;
    Animation* animation = CurrentAnimation();
    if (!animation || animation->frameCount() <= 0) return;
    const int32_t frameCount = animation->frameCount();
    float oldTotal = 0.0f;
    if (!StepClock(_animationTime, _totalTime, _frameIndex, animation->fps, frameCount, oldTotal)) return;
    UpdateAtlas();
    // Events come last, and nothing in this method reads the action afterwards, so a callback that
    // switches it needs no fresh lookup here.
    RaiseEvents(_frameIndex, oldTotal, _totalTime, _frameIndex == frameCount - 1, frameCount - 1);
}

void FrameAnimationByShaderAndAtlasSkeleton::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "atlasInfos", atlasInfos);
    Engine::Field(archive, "animations", animations);
    Engine::Field(archive, "_animationName", _animationName);
    Engine::Field(archive, "_firstFrame", _firstFrame);
    SerializeShared(archive);
}

}  // namespace SpineToFrameAnimation
