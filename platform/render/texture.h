#pragma once
// Texture: the base of the engine's image assets. A headless texture has a
// size and sampling settings and no GPU side; Texture2D adds pixels.
//
// Sizes: each side is at most maxTextureSize() (a setting, 16384 by
// default); a texture asked for larger throws ArgumentException before
// anything is allocated.
//
// Lifetime: an engine object (NewObject / Destroy); refs keep it readable.
// Threading: main thread only.

#include <cstdint>

#include "platform/engine/object.h"
#include "platform/engine/type.h"
#include "platform/math/vector2.h"

namespace Engine {

enum class FilterMode : int32_t { Point = 0, Bilinear = 1, Trilinear = 2 };

enum class TextureWrapMode : int32_t { Repeat = 0, Clamp = 1 };

class Texture : public Object {
    ENGINE_TYPE(Texture, "Engine.Texture", Object)

public:
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // (1 / width, 1 / height); infinite on an axis of size 0.
    Vector2 texelSize() const;

    FilterMode filterMode() const { return filterMode_; }
    void filterMode(FilterMode mode) { filterMode_ = mode; }
    TextureWrapMode wrapMode() const { return wrapMode_; }
    void wrapMode(TextureWrapMode mode) { wrapMode_ = mode; }

    static constexpr int32_t kDefaultMaxTextureSize = 16384;
    // The largest side a texture may have; a test reset restores the default.
    static int32_t maxTextureSize();
    // Throws ArgumentOutOfRangeException below 1.
    static void maxTextureSize(int32_t size);

protected:
    // Negative sizes are stored as 0; a side above maxTextureSize() throws
    // ArgumentException.
    Texture(int32_t width, int32_t height);

    // Throws ArgumentException (with the figures) when a side is above maxTextureSize().
    static void RequireWithinMaximum(int32_t width, int32_t height);

private:
    int32_t width_;
    int32_t height_;
    FilterMode filterMode_ = FilterMode::Bilinear;
    TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
};

}  // namespace Engine
