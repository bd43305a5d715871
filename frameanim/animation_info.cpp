/*
 * Works out where each frame of an animation lies in its texture, in texture fractions. FrameUV
 * combines the cell size from frameUV with the column count from colum and caches the rectangle
 * per frame index; the other two compute their value on first use.
 */
#include "frameanim/animation_info.h"

#include <fmt/format.h>

#include "frameanim/bake_fields.h"
#include "platform/core/log.h"

namespace SpineToFrameAnimation {

int32_t AnimationInfo::colum()
{
    // -1 marks a count not computed yet.
    if (_colum == -1) {
        int32_t columns = frameSize.x > 0 ? texSize.x / frameSize.x : 0;
        if (columns < 1) {
            Engine::Log::Warning(fmt::format("AnimationInfo {}: cell width {} and texture width {} give no column; "
                                             "using one column",
                                             Name(), frameSize.x, texSize.x));
            // At least one column, because FrameUV divides by this count.
            columns = 1;
        }
        _colum = columns;
    }
    return _colum;
}

Engine::Vector2 AnimationInfo::frameUV()
{
    if (_frameUV.x < 0.0f || _frameUV.y < 0.0f) {
        auto axis = [this](int32_t cell, int32_t texture, const char* name) {
            if (texture > 0) return static_cast<float>(cell) / static_cast<float>(texture);
            Engine::Log::Warning(fmt::format("AnimationInfo {}: texture {} {} is not positive; cells span the texture",
                                             Name(), name, texture));
            return 1.0f;
        };
        _frameUV = {axis(frameSize.x, texSize.x, "width"), axis(frameSize.y, texSize.y, "height")};
    }
    return _frameUV;
}

Engine::Vector4 AnimationInfo::FrameUV(int32_t frameIndex)
{
    auto cached = uvs.find(frameIndex);
    if (cached != uvs.end()) return cached->second;
    Engine::Vector2 cell = frameUV();
    int32_t columns = colum();
    // Frames fill a row before the next one. With 4 columns and cells of 0.25, frame 6 is column
    // 2, row 1, at (0.5, 0.25).
    Engine::Vector4 rect(cell.x * static_cast<float>(frameIndex % columns),
                         cell.y * static_cast<float>(frameIndex / columns), cell.x, cell.y);
    uvs.emplace(frameIndex, rect);
    return rect;
}

// The cached columns and rectangles are not archived, as they follow from the sizes.
void AnimationInfo::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "aniName", aniName);
    Engine::Field(archive, "frameCount", frameCount);
    PairField(archive, "frameSize", frameSize);
    PairField(archive, "texSize", texSize);
    Engine::Field(archive, "rate", rate);
    PairField(archive, "center", center);
}

}  // namespace SpineToFrameAnimation
