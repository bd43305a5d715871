/*
 * Plays an action on a quad by rewriting its corner positions when the action changes and its
 * atlas rectangle when the frame changes. OnEnable resolves the action by name and restarts the
 * clock; OnUpdate derives the frame from that clock, raises the events and then does the mesh work
 * that the two dirty flags ask for. The name and frame setters only change indices and flags, so
 * their effect reaches the mesh in a later step of OnUpdate. Creating the quad sets both flags
 * too, because a new quad has neither size nor rectangle.
 */
#include "frameanim/frame_animation_by_shader_and_atlas_action.h"

#include <algorithm>
#include <optional>

#include "frameanim/bake_fields.h"
#include "platform/core/log.h"
#include "platform/engine/scene_node.h"
#include "platform/math/mathf.h"
#include "platform/resources/resources.h"

namespace SpineToFrameAnimation {

namespace {

// Scratch for the four vertices of one quad; every player refills it.
std::vector<Engine::Vector3>& QuadPositions()
{
    // The size must stay 4, one entry per quad corner: CalculateMeshSize writes by index and never
    // resizes.
    static auto* positions = new std::vector<Engine::Vector3>(4);  // never destroyed
    return *positions;
}

std::vector<Engine::Vector4>& QuadCells()
{
    static auto* cells = new std::vector<Engine::Vector4>(4);  // never destroyed
    return *cells;
}

}  // namespace

AnimationInfo* FrameAnimationByShaderAndAtlasAction::Current() const
{
    // The list is public and can shrink after the index was resolved, so the range is checked on
    // each call; -1 means that nothing is resolved yet.
    if (_aniIndex < 0 || static_cast<size_t>(_aniIndex) >= animations.size()) return nullptr;
    const Engine::Ref<AnimationInfo>& info = animations[static_cast<size_t>(_aniIndex)];
    return info ? info.Get() : nullptr;
}

void FrameAnimationByShaderAndAtlasAction::animationName(const std::string& value)
{
    if (animations.empty()) {
        Engine::Log::Warning(kNoSuchAction);
        return;
    }
    _aniIndex = -1;
    // The loop runs on after a match, so the last one wins, while ResolveFirstMatch takes the
    // first: for {run, idle, run}, "run" gives 2 here and 0 on enabling.
    for (size_t i = 0; i < animations.size(); ++i) {
        if (animations[i] && animations[i]->Name() == value) _aniIndex = static_cast<int32_t>(i);
    }
    if (_aniIndex == -1) {
        Engine::Log::Warning(kNoSuchAction);
        _aniIndex = 0;
    }
    // After a failed search this stores the name of the first action, not the requested one; the
    // requested name stays only when the chosen entry is none.
    _animationName = Current() ? Current()->Name() : value;
    _aniDirty = true;
    // This must follow the index change, because the frame is clamped against the action that is
    // current now.
    currentFrameIndex(_startFrame);
}

void FrameAnimationByShaderAndAtlasAction::currentFrameIndex(int32_t value)
{
    if (value == _currentFrameIndex) return;
    AnimationInfo* info = Current();
    // Without frames the range would be 0 to -1, so the index is left alone.
    if (!info || info->frameCount <= 0) return;
    _frameDirty = true;
    _currentFrameIndex = Engine::Mathf::Clamp(value, 0, info->frameCount - 1);
}

const Engine::Ref<Engine::MeshFilter>& FrameAnimationByShaderAndAtlasAction::meshFilter()
{
    // A lookup that finds nothing is repeated on the next call, so a component added later is
    // still picked up.
    if (!_meshFilter) _meshFilter = GetComponent<Engine::MeshFilter>();
    return _meshFilter;
}

const Engine::Ref<Engine::MeshRenderer>& FrameAnimationByShaderAndAtlasAction::meshRenderer()
{
    if (!_meshRenderer) _meshRenderer = GetComponent<Engine::MeshRenderer>();
    return _meshRenderer;
}

const Engine::Ref<Engine::Mesh>& FrameAnimationByShaderAndAtlasAction::mesh()
{
    if (!_mesh) {
        _mesh = Engine::NewObject<Engine::Mesh>();
        _mesh->Name(Name());
        _mesh->Flags(Engine::HideFlags::HideAndDontSave);
        // All corners start at the origin, so the quad has no area until CalculateMeshSize places
        // them.
        _mesh->SetVertices(std::vector<Engine::Vector3>(4));
        _mesh->SetUVs(0, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}});
        // Corners run bottom left, bottom right, top left, top right. Both triangles share the
        // diagonal from 1 to 2 and wind the same way, so they face the same side.
        _mesh->SetTriangles({0, 2, 1, 2, 3, 1}, 0);
        _mesh->SetColors(std::vector<Engine::Color>(4, Engine::Color::White));
        _frameDirty = true;
        _aniDirty = true;
    }
    return _mesh;
}

void FrameAnimationByShaderAndAtlasAction::ResolveFirstMatch()
{
    // The list must not be empty, since the fallback below reads entry 0; both callers check that
    // first.
    auto match = std::find_if(animations.begin(), animations.end(), [this](const Engine::Ref<AnimationInfo>& info) {
        return info && info->Name() == _animationName;
    });
    if (match != animations.end()) {
        _aniIndex = static_cast<int32_t>(match - animations.begin());
        return;
    }
    _aniIndex = 0;
    if (animations[0]) _animationName = animations[0]->Name();
}

void FrameAnimationByShaderAndAtlasAction::OnEnable()
{
    if (animations.empty()) return;
    ResolveFirstMatch();
    _currentFrameIndex = _startFrame;
    _aniTime = 0.0f;
    if (meshFilter()) meshFilter()->sharedMesh(mesh());
    if (meshRenderer() && Current()) meshRenderer()->sharedMaterial(Current()->mat);
    _frameDirty = true;
    _aniDirty = true;
}

void FrameAnimationByShaderAndAtlasAction::OnValidate()
{
    if (animations.empty()) return;
    ResolveFirstMatch();
    // An action without frames has no last frame to clamp to, so the start frame is kept as
    // entered.
    if (AnimationInfo* info = Current(); info && info->frameCount > 0) {
        _startFrame = Engine::Mathf::Clamp(_startFrame, 0, info->frameCount - 1);
    }
}

void FrameAnimationByShaderAndAtlasAction::OnUpdate()
{
    AnimationInfo* info = Current();
    if (!info || info->frameCount <= 0) return;
    const int32_t frameCount = info->frameCount;
    if (!_paused) {
        const float oldClock = _aniTime;
        _aniTime += FrameTime();
        const int32_t n = FrameSteps(_aniTime, info->rate);
        // At a clock of 1.25 and a rate of 0.1, n is 12: an action of 10 frames shows frame 2 when
        // looping and frame 9 when not. A negative n stays negative here and becomes 0 in
        // currentFrameIndex.
        const int32_t frame = _loop ? n % frameCount : std::min(n, frameCount - 1);
        const int32_t previous = _currentFrameIndex;
        currentFrameIndex(frame);
        // Comparing with the frame before the move keeps an action held on its last frame from
        // completing again in each update.
        const bool completed = _currentFrameIndex == frameCount - 1 && previous != frameCount - 1;
        RaiseEvents(_currentFrameIndex, oldClock, _aniTime, completed, frameCount - 1);
        // The callback may have destroyed the player or changed its action.
        if (!IsAlive()) return;
        info = Current();
        if (!info || info->frameCount <= 0) return;
    }
    if (!_aniDirty && !_frameDirty) return;
    // The size comes first: its mesh() call may create the quad and set _frameDirty, which the
    // next line then sees.
    if (_aniDirty) CalculateMeshSize(*info);
    if (_frameDirty) CalculateFrameUV(*info);
    mesh()->RecalculateNormals();
    mesh()->RecalculateBounds();
    _aniDirty = false;
    _frameDirty = false;
}

void FrameAnimationByShaderAndAtlasAction::CalculateMeshSize(AnimationInfo& info)
{
    if (meshRenderer()) meshRenderer()->sharedMaterial(info.mat);
    // A cell of 200 by 100 pixels becomes 2 by 1 units. With a centre of (0.5, 0) the corners span
    // x from -1 to 1 and y from 0 to 1, so the pivot lies on the node's origin.
    const float w = static_cast<float>(info.frameSize.x) / 100.0f;
    const float h = static_cast<float>(info.frameSize.y) / 100.0f;
    const float cx = info.center.x;
    const float cy = info.center.y;
    std::vector<Engine::Vector3>& positions = QuadPositions();
    positions[0] = {-cx * w, -cy * h, 0.0f};
    positions[1] = {(1.0f - cx) * w, -cy * h, 0.0f};
    positions[2] = {-cx * w, (1.0f - cy) * h, 0.0f};
    positions[3] = {(1.0f - cx) * w, (1.0f - cy) * h, 0.0f};
    mesh()->SetVertices(positions);
}

void FrameAnimationByShaderAndAtlasAction::CalculateFrameUV(AnimationInfo& info)
{
    std::vector<Engine::Vector4>& cells = QuadCells();
    // All four corners carry the same rectangle, so interpolation across the quad leaves it
    // constant.
    std::fill(cells.begin(), cells.end(), info.FrameUV(_currentFrameIndex));
    mesh()->SetUVs(3, cells);
}

void FrameAnimationByShaderAndAtlasAction::OnDestroy()
{
    // The field is tested directly because mesh() would create a quad just to destroy it.
    if (_mesh) Engine::Destroy(_mesh);
}

void FrameAnimationByShaderAndAtlasAction::Serialize(Engine::Archive& archive)
{
    std::vector<std::string> paths;
    for (const Engine::Ref<AnimationInfo>& info : animations) paths.push_back(info ? info->Name() : std::string());
    std::optional<size_t> count = archive.BeginArray("animations", paths.size());
    if (count) {
        // Reading replaces the names gathered above with as many empty entries as the archive
        // holds.
        if (archive.IsReading()) paths.assign(*count, std::string());
        for (std::string& path : paths) ResourcePathField(archive, {}, path, "grid-atlas player");
        archive.EndArray();
    }
    if (archive.IsReading() && count) {
        animations.clear();
        for (const std::string& path : paths) {
            // An empty path, including one that ResourcePathField rejected, still takes a slot as
            // a none action, so the later actions keep their indices.
            animations.push_back(path.empty() ? Engine::Ref<AnimationInfo>() : Engine::Resources::Load<AnimationInfo>(path));
        }
    }
    Engine::Field(archive, "_animationName", _animationName);
    Engine::Field(archive, "_startFrame", _startFrame);
    SerializeShared(archive);
}

}  // namespace SpineToFrameAnimation
