#pragma once
// The baked data of a skeleton played from shared sprite atlases: actions
// (frame lists naming an atlas and a sprite per frame) and atlases with
// their frame-info data. The shader-driven player and the UI graphic player
// read the same records; these are their nested `Frame`, `Animation` and
// `AtlasInfo` types.
//
// Frame-info data (the bytes of AtlasInfo::atlas): a grid of size.x x size.y
// pixels, row 0 first (texture coordinate v = 0), each row from x = 0; each
// pixel four little-endian IEEE 754 floats r, g, b, a (16 bytes); exactly
// size.x x size.y x 16 bytes. Record r is the pixel at p = r x atlasPixel
// (x = p mod size.x, y = p div size.x). Layouts:
//   "_SPRITE_ANIMATION_VERTEX": sprite s owns records 4s .. 4s + 3, its
//     corners bottom-left, bottom-right, top-left, top-right, each
//     (x, y, u, v): position from the pivot in pixels, atlas coordinate.
//   "_SPRITE_ANIMATION_RANGE": record 2s is (x, y, w, h), the sprite's
//     rectangle in the atlas in pixels; record 2s + 1 is (pivotX, pivotY,
//     atlasWidth, atlasHeight), the pivot from the rectangle's bottom-left.
//
// The data is outside input (it arrives by hot update). The data texture
// is built only when the byte count equals size.x x size.y x 16 (checked in
// 64 bits before anything is allocated) with each side from 1 to the
// maximum texture size; otherwise an error line names the data and the
// figures and there is no texture (logged once per data asset). A record outside the
// data, or any record when atlasPixel <= 0, reads (0, 0, 0, 0).
//
// Lifetime: records are values inside the players' arrays; an atlas's
// built material lives until a rebuild replaces it. Data textures are
// shared by every atlas that references the same data asset, keyed by the
// asset's instance id, and live for the process (a test reset forgets them).
// Threading: main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/math/vector2_int.h"
#include "platform/math/vector4.h"
#include "platform/render/material.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"
#include "platform/render/texture_2d.h"
#include "platform/resources/archive.h"
#include "platform/resources/text_asset.h"

namespace SpineToFrameAnimation {

inline constexpr const char* kVertexLayoutKeyword = "_SPRITE_ANIMATION_VERTEX";
inline constexpr const char* kRangeLayoutKeyword = "_SPRITE_ANIMATION_RANGE";

// One frame of an action: which atlas, which sprite of its frame-info data.
struct SkeletonFrame {
    int32_t atlasIndex = 0;
    int32_t spriteIndex = 0;

    void Serialize(Engine::Archive& archive);
};

// One action: its name, seconds per frame (`fps`, not frames per second)
// and its frames.
struct SkeletonAnimation {
    std::string name;
    float fps = 0.0f;
    std::vector<SkeletonFrame> frames;

    // The length of `frames`, taken when first asked and kept.
    int32_t frameCount();
    // The frame at position i; throws std::out_of_range outside `frames`.
    const SkeletonFrame& operator[](int32_t i) const;

    void Serialize(Engine::Archive& archive);

private:
    int32_t _frameCount = -1;
};

// One sprite atlas with its frame-info data and the material that draws it.
struct SkeletonAtlasInfo {
    Engine::Ref<Engine::Texture> texture;
    // The frame-info data; stored as the resource path of a ".bytes" file.
    Engine::Ref<Engine::TextAsset> atlas;
    Engine::Vector2Int size;
    Engine::Ref<Engine::Shader> shader;
    // Pixels per record; 1 is one record per pixel.
    int32_t atlasPixel = 1;
    Engine::Ref<Engine::Material> mat;
    std::string shaderKeyword;

    // The material that draws this atlas with its frame-info data: `mat`
    // when it carries the data texture and the layout keyword, else one
    // built from `shader` (and kept in `mat`): "_BaseMap" = texture,
    // "_AtlasPixel" when not 1, "_FrameInfoMap" = dataTexture, the layout
    // keyword, transparent surface and blending, premultiplied and
    // modulated alpha, "RenderType" = "Transparent", pass "DepthOnly" off.
    // A material this code built is destroyed when rebuilt; one given in
    // the asset is only replaced, since other assets may share it.
    Engine::Ref<Engine::Material> material();

    // The shared data texture of `atlas` (four float channels, point
    // filtering, readable); none when the data is missing or refused.
    Engine::Ref<Engine::Texture2D> dataTexture() const;
    // Record r as four floats, read once and kept.
    Engine::Vector4 operator[](int64_t r);

    void Serialize(Engine::Archive& archive);

    // Forgets every data texture (registered as a test reset).
    static void ForgetDataTextures();

private:
    Engine::Vector4 ReadRecord(int64_t r) const;

    std::unordered_map<int64_t, Engine::Vector4> _cachedColors;
    // The material `material()` built last (none for a given one).
    Engine::WeakRef<Engine::Material> _builtMat;
};

}  // namespace SpineToFrameAnimation
