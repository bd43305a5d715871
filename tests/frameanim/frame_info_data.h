#pragma once
// Builds frame-info data for tests: a grid of pixels of four floats,
// encoded explicitly little-endian, row 0 first.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frameanim/skeleton_atlas.h"
#include "platform/engine/object.h"
#include "platform/math/vector4.h"
#include "platform/resources/text_asset.h"

namespace FrameAnimTesting {

// size.x x size.y pixels, all zero except the given (pixel index, value) pairs.
inline std::string FrameInfoBytes(int32_t width, int32_t height,
                                  const std::vector<std::pair<int32_t, Engine::Vector4>>& pixels)
{
    std::string bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 16, '\0');
    for (const auto& [index, value] : pixels) {
        const float channels[4] = {value.x, value.y, value.z, value.w};
        for (int c = 0; c < 4; ++c) {
            uint32_t bits = std::bit_cast<uint32_t>(channels[c]);
            for (int b = 0; b < 4; ++b) {
                bytes[static_cast<size_t>(index) * 16 + static_cast<size_t>(c) * 4 + static_cast<size_t>(b)] =
                    static_cast<char>((bits >> (8 * b)) & 0xff);
            }
        }
    }
    return bytes;
}

inline Engine::Ref<Engine::TextAsset> DataAsset(std::string bytes, const std::string& name = "atlas0")
{
    auto asset = Engine::NewObject<Engine::TextAsset>(std::move(bytes));
    asset->Name(name);
    return asset;
}

// A RANGE-layout atlas with one sprite per (rect, pivot/atlas size) pair.
inline SpineToFrameAnimation::SkeletonAtlasInfo RangeAtlas(
    const std::vector<std::pair<Engine::Vector4, Engine::Vector4>>& sprites, const std::string& name = "atlas0")
{
    std::vector<std::pair<int32_t, Engine::Vector4>> pixels;
    for (size_t s = 0; s < sprites.size(); ++s) {
        pixels.emplace_back(static_cast<int32_t>(2 * s), sprites[s].first);
        pixels.emplace_back(static_cast<int32_t>(2 * s + 1), sprites[s].second);
    }
    const int32_t width = 2 * static_cast<int32_t>(sprites.size());
    SpineToFrameAnimation::SkeletonAtlasInfo atlas;
    atlas.atlas = DataAsset(FrameInfoBytes(width, 1, pixels), name);
    atlas.size = {width, 1};
    atlas.shaderKeyword = SpineToFrameAnimation::kRangeLayoutKeyword;
    return atlas;
}

// An action of `count` frames, frame i showing sprite i of atlas 0.
inline SpineToFrameAnimation::SkeletonAnimation Action(const std::string& name, float fps, int32_t count,
                                                        int32_t atlasIndex = 0)
{
    SpineToFrameAnimation::SkeletonAnimation animation;
    animation.name = name;
    animation.fps = fps;
    for (int32_t i = 0; i < count; ++i) animation.frames.push_back({atlasIndex, i});
    return animation;
}

}  // namespace FrameAnimTesting
