/*
 * Raises negative sizes to 0 so that pixel counts derived from them cannot go negative.
 */
#include "platform/render/texture.h"

#include <algorithm>

namespace Engine {

Texture::Texture(int32_t width, int32_t height) : width_(std::max(width, 0)), height_(std::max(height, 0)) {}

Vector2 Texture::texelSize() const
{
    return {1.0f / static_cast<float>(width_), 1.0f / static_cast<float>(height_)};
}

}  // namespace Engine
