#pragma once
// AnimationInfo: one baked action of the grid-atlas kind. Its texture holds
// the action's frames as equal cells, row by row from the texture-coordinate
// origin (v = 0 is the first row), left to right. The asset's own object
// name is the action's name.
//
// Stored as a JSON settings asset (numbers and sizes); the atlas texture and
// the material are engine objects that the game's loading code assigns.
// Bad sizes never divide by zero: a cell width <= 0 or a texture narrower
// than one cell gives one column, and a texture size <= 0 on an axis gives
// cells spanning the whole texture on it, each with a warning naming the
// asset (logged once, when first computed).
//
// Lifetime: an engine settings asset; the frame rectangles it computes are
// cached in it and shared by every player of the action.
// Threading: main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/engine/type.h"
#include "platform/math/vector2.h"
#include "platform/math/vector2_int.h"
#include "platform/math/vector4.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"
#include "platform/resources/settings_asset.h"

namespace SpineToFrameAnimation {

class AnimationInfo final : public Engine::SettingsAsset {
    ENGINE_TYPE(AnimationInfo, "SpineToFrameAnimation.AnimationInfo", Engine::SettingsAsset)

public:
    // Written by the baker; nothing at run time reads it.
    std::string aniName;
    int32_t frameCount = 0;
    // One cell in pixels.
    Engine::Vector2Int frameSize;
    // The atlas in pixels.
    Engine::Vector2Int texSize;
    // Seconds per frame.
    float rate = 0.0f;
    Engine::Ref<Engine::Texture> texture;
    Engine::Ref<Engine::Material> mat;
    // The pivot inside a cell, as fractions of the cell.
    Engine::Vector2 center;

    // Cells per atlas row (at least 1), computed once.
    int32_t colum();
    // One cell's size in texture coordinates, computed once.
    Engine::Vector2 frameUV();
    // Frame `frameIndex`'s rectangle (u, v, width, height), cached per index.
    Engine::Vector4 FrameUV(int32_t frameIndex);

    void Serialize(Engine::Archive& archive) override;

private:
    int32_t _colum = -1;
    Engine::Vector2 _frameUV{-1.0f, -1.0f};
    std::unordered_map<int32_t, Engine::Vector4> uvs;
};

}  // namespace SpineToFrameAnimation
