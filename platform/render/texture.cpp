/*
 * Applies one process-wide limit to texture sides, which a test reset puts back to its default,
 * and derives the texel size from the stored sides.
 */
#include "platform/render/texture.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/engine/test_reset.h"

namespace Engine {

namespace {

int32_t& MaxTextureSizeSetting()
{
    static int32_t size = Texture::kDefaultMaxTextureSize;
    return size;
}

[[maybe_unused]] const bool kResetRegistered = (RegisterTestReset("render.max_texture_size",
                                                                  [] { MaxTextureSizeSetting() = Texture::kDefaultMaxTextureSize; }),
                                                true);

}  // namespace

// The comma expression runs the size check before width_ is set, so an oversized texture throws
// out of the constructor. Negative sides pass that check and become 0: 4 x -1 is stored as 4 x 0.
Texture::Texture(int32_t width, int32_t height)
    : width_((RequireWithinMaximum(width, height), std::max(width, 0))), height_(std::max(height, 0))
{
}

void Texture::RequireWithinMaximum(int32_t width, int32_t height)
{
    const int32_t maxSize = maxTextureSize();
    // Each side is tested on its own, and one exactly at the limit passes.
    if (width > maxSize || height > maxSize) {
        throw ArgumentException(
            fmt::format("Texture size {} x {} is refused: each side may be at most {}", width, height, maxSize),
            "width, height");
    }
}

int32_t Texture::maxTextureSize() { return MaxTextureSizeSetting(); }

void Texture::maxTextureSize(int32_t size)
{
    if (size < 1) {
        throw ArgumentOutOfRangeException(fmt::format("The maximum texture size must be at least 1, not {}", size),
                                          "size");
    }
    MaxTextureSizeSetting() = size;
}

Vector2 Texture::texelSize() const
{
    return {1.0f / static_cast<float>(width_), 1.0f / static_cast<float>(height_)};
}

}  // namespace Engine
