/*
 * Turns a frame number into a textured quad in the UI. Each update advances the clocks, raises
 * events and only then, if something set _dirty, rebuilds the quad. CheckAnimationInfo resolves
 * the name to an action index, ComputeQuad reads the sprite's records, and UpdateFrame caches the
 * corners, fits the rect and requests a redraw, for which OnPopulateMesh emits the stored corners.
 * Because changes are only marked, several of them between two updates cost one rebuild.
 */
#include "frameanim/image_by_frame_animation.h"

#include <cmath>

#include "platform/math/color32.h"
#include "platform/math/mathf.h"
#include "platform/render/texture_2d.h"
#include "platform/ui/rect_transform.h"

namespace SpineToFrameAnimation::UI {

namespace {

using Engine::Vector4;
using Quad = ImageByFrameAnimation::Quad;

bool IsFinite(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// The sign is tested before the cast, so a negative index never reaches the unsigned comparison.
bool InRange(int32_t index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

}  // namespace

// Setting the current name again returns early, so it does not restart the action.
void ImageByFrameAnimation::animationName(const std::string& value)
{
    if (value == _animationName) return;
    _animationName = value;
    CheckAnimationInfo();
}

void ImageByFrameAnimation::frameIndex(int32_t value)
{
    if (value == _frameIndex) return;
    _frameIndex = value;
    _dirty = true;
}

Engine::Ref<Engine::Texture> ImageByFrameAnimation::mainTexture() const
{
    if (InRange(_animationIndex, animations.size())) {
        const SkeletonAnimation& animation = animations[static_cast<size_t>(_animationIndex)];
        if (InRange(_frameIndex, animation.frames.size())) {
            int32_t atlasIndex = animation.frames[static_cast<size_t>(_frameIndex)].atlasIndex;
            if (InRange(atlasIndex, atlasInfos.size())) {
                if (const auto& texture = atlasInfos[static_cast<size_t>(atlasIndex)].texture) return texture;
            }
        }
    }
    return Engine::Texture2D::whiteTexture();
}

// The pointer refers into the public animations vector and is valid only until that vector
// changes; null means no action is resolved.
SkeletonAnimation* ImageByFrameAnimation::CurrentAnimation()
{
    if (!InRange(_animationIndex, animations.size())) return nullptr;
    return &animations[static_cast<size_t>(_animationIndex)];
}

void ImageByFrameAnimation::CheckAnimationInfo()
{
    // Released first, so the early return below leaves no rect property driven and a repeated call
    // does not register twice.
    _tracker.Clear();
    if (animations.empty() || atlasInfos.empty()) return;
    // Action 0 is the fallback for a name that matches nothing; with duplicate names the first
    // match wins.
    _animationIndex = 0;
    for (size_t i = 0; i < animations.size(); ++i) {
        if (animations[i].name == _animationName) {
            _animationIndex = static_cast<int32_t>(i);
            break;
        }
    }
    int32_t frameCount = animations[static_cast<size_t>(_animationIndex)].frameCount();
    // The clamped value is written back: a first frame of 10 in a 4-frame action becomes 3 and is
    // still 3 at the next action change.
    if (frameCount > 0) _firstFrame = Engine::Mathf::Clamp(_firstFrame, 0, frameCount - 1);
    _frameIndex = frameCount > 0 ? _firstFrame : 0;
    _dirty = true;
    _tracker.Add(Engine::Ref<Engine::Object>(this), rectTransform(),
                 Engine::UI::DrivenTransformProperties::SizeDelta | Engine::UI::DrivenTransformProperties::Pivot);
}

void ImageByFrameAnimation::OnEnable()
{
    MaskableGraphic::OnEnable();
    CheckAnimationInfo();
}

void ImageByFrameAnimation::OnDisable()
{
    _tracker.Clear();
    MaskableGraphic::OnDisable();
}

void ImageByFrameAnimation::OnUpdate()
{
    SkeletonAnimation* animation = CurrentAnimation();
    if (!_paused && animation && !atlasInfos.empty() && animation->frameCount() > 0) {
        const int32_t frameCount = animation->frameCount();
        float oldTotal = 0.0f;
        // True means the frame moved; oldTotal then holds the total clock before this step, the
        // lower bound for registered times.
        if (StepClock(_animationTime, _totalTime, _frameIndex, animation->fps, frameCount, oldTotal)) {
            _dirty = true;
            RaiseEvents(_frameIndex, oldTotal, _totalTime, _frameIndex == frameCount - 1, frameCount - 1);
            // Members must not be touched once the callback has destroyed this component, so the
            // rebuild below is skipped too.
            if (!IsAlive()) return;  // destroyed by the callback
        }
    }
    // Runs after the events, so a frame or action set inside a callback is shown in this same
    // update.
    if (_dirty) UpdateFrame();
}

Quad ImageByFrameAnimation::ComputeQuad()
{
    // Indexed without a check: UpdateFrame calls this only once CurrentAnimation has returned an
    // action.
    const SkeletonAnimation& animation = animations[static_cast<size_t>(_animationIndex)];
    if (!InRange(_frameIndex, animation.frames.size())) return {};
    const SkeletonFrame& frame = animation.frames[static_cast<size_t>(_frameIndex)];
    if (!InRange(frame.atlasIndex, atlasInfos.size())) return {};
    SkeletonAtlasInfo& atlas = atlasInfos[static_cast<size_t>(frame.atlasIndex)];
    // Widened to 64 bits so that 4 * s + 3 cannot overflow for a large sprite index.
    const int64_t s = frame.spriteIndex;
    Quad quad{};
    if (atlas.shaderKeyword == kVertexLayoutKeyword) {
        // Records run bottom-left, bottom-right, top-left, top-right, while the quad goes round
        // the outline, hence the order 0, 2, 3, 1: sprite 3 reads records 12, 14, 15, 13.
        quad = {atlas[4 * s], atlas[4 * s + 2], atlas[4 * s + 3], atlas[4 * s + 1]};
    } else if (atlas.shaderKeyword == kRangeLayoutKeyword) {
        const Vector4 rect = atlas[2 * s];
        const Vector4 pivot = atlas[2 * s + 1];
        const float x = rect.x, y = rect.y, w = rect.z, h = rect.w;
        const float px = pivot.x, py = pivot.y, aw = pivot.z, ah = pivot.w;
        // Unreadable records come back as zeros and end here, before the divisions.
        if (aw == 0.0f || ah == 0.0f) return {};
        // Rectangle (64, 32, 20, 10) with pivot (5, 4) in a 256 x 128 atlas gives bottom-left (-5,
        // -4, 0.25, 0.25) and top-right (15, 6, 0.328125, 0.328125).
        quad = {Vector4(-px, -py, x / aw, y / ah), Vector4(-px, h - py, x / aw, (y + h) / ah),
                Vector4(w - px, h - py, (x + w) / aw, (y + h) / ah), Vector4(w - px, -py, (x + w) / aw, y / ah)};
    } else {
        return {};
    }
    for (const Vector4& corner : quad) {
        if (!IsFinite(corner)) return {};
    }
    return quad;
}

void ImageByFrameAnimation::UpdateFrame()
{
    if (CurrentAnimation()) {
        SkeletonAnimation& animation = *CurrentAnimation();
        if (InRange(_frameIndex, animation.frames.size())) {
            auto& frames = _cachedFrames[_animationIndex];
            auto cached = frames.find(_frameIndex);
            if (cached == frames.end()) cached = frames.emplace(_frameIndex, ComputeQuad()).first;
            _vertices = cached->second;
        } else {
            _vertices = {};  // nothing read for an index outside the action
        }
    } else {
        _vertices = {};
    }
    if (Engine::Ref<Engine::UI::RectTransform> rect = rectTransform()) {
        const float width = _vertices[2].x - _vertices[0].x;
        const float height = _vertices[2].y - _vertices[0].y;
        // The corners are relative to the pivot, so the negated bottom-left over the size is the
        // normalized pivot: -(-5) / 20 = 0.25 and -(-4) / 10 = 0.4. A zero size would divide by
        // zero, so the old pivot stays.
        if (width != 0.0f && height != 0.0f) rect->pivot({-_vertices[0].x / width, -_vertices[0].y / height});
        rect->SetSizeWithCurrentAnchors(Engine::UI::RectTransform::Axis::Horizontal, width);
        rect->SetSizeWithCurrentAnchors(Engine::UI::RectTransform::Axis::Vertical, height);
    }
    SetAllDirty();
    _dirty = false;
}

void ImageByFrameAnimation::OnPopulateMesh(Engine::UI::VertexHelper& vertexHelper)
{
    vertexHelper.Clear();
    const Engine::Color32 color(m_Color);
    for (const Vector4& corner : _vertices) {
        vertexHelper.AddVert({corner.x, corner.y, 0.0f}, color, {corner.z, corner.w, 0.0f, 0.0f});
    }
    // The two triangles share the diagonal from bottom-left to top-right; a zero quad collapses
    // both to a point and draws nothing.
    vertexHelper.AddTriangle(0, 1, 2);
    vertexHelper.AddTriangle(2, 3, 0);
}

void ImageByFrameAnimation::Serialize(Engine::Archive& archive)
{
    // The action index and current frame are not stored, since OnEnable derives them again from
    // the name and first frame.
    Engine::Field(archive, "atlasInfos", atlasInfos);
    Engine::Field(archive, "animations", animations);
    Engine::Field(archive, "_animationName", _animationName);
    Engine::Field(archive, "_firstFrame", _firstFrame);
    SerializeShared(archive);
}

}  // namespace SpineToFrameAnimation::UI
