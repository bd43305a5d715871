#pragma once
// Texture2D: a 2D texture whose pixels live in memory, for the alpha hit
// test of images, data textures read back per pixel, and the white fallback
// texture of UI graphics.
//
// Pixels are stored as float colours, row by row from the bottom row up.
// An RGBA32 texture keeps only what 8-bit channels can hold: each value
// written is rounded as Color32 rounds. Reads outside the texture follow the
// wrap mode (Repeat wraps, Clamp takes the edge pixel); writes outside it
// are ignored. A texture made unreadable (Apply(true)) drops its pixels, and
// every later read throws InvalidOperationException.
//
// Lifetime: an engine object; whiteTexture() is shared and never destroyed
// by the engine (a test reset makes a fresh one).
// Threading: main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math/color.h"
#include "platform/render/texture.h"

namespace Engine {

enum class TextureFormat : int32_t {
    RGBA32 = 4,     // four 8-bit channels
    RGBAFloat = 20  // four 32-bit float channels, little-endian
};

class Texture2D : public Texture {
    ENGINE_TYPE(Texture2D, "Engine.Texture2D", Texture)

public:
    // All pixels start as (0, 0, 0, 0). Negative sizes are stored as 0.
    Texture2D(int32_t width, int32_t height, TextureFormat format = TextureFormat::RGBA32);

    // A texture of that size and format holding the raw pixel bytes (see
    // LoadRawTextureData), for sizes and bytes that come from outside. The
    // sizes are checked before anything is allocated: each side from 1 to
    // maxTextureSize(), and width x height x bytes per pixel (computed in 64
    // bits) equal to the data length. A refused size throws
    // ArgumentException whose text gives the figures.
    static Ref<Texture2D> FromRawData(int32_t width, int32_t height, TextureFormat format, const uint8_t* data,
                                      size_t size);
    static Ref<Texture2D> FromRawData(int32_t width, int32_t height, TextureFormat format,
                                      const std::vector<uint8_t>& data)
    {
        return FromRawData(width, height, format, data.data(), data.size());
    }

    // A 4 x 4 opaque white texture shared by everyone who asks.
    static Ref<Texture2D> whiteTexture();

    TextureFormat format() const { return format_; }
    bool isReadable() const { return readable_; }

    // Throw InvalidOperationException when the texture is not readable.
    Color GetPixel(int32_t x, int32_t y) const;
    // Bilinear read at normalised coordinates (0..1 spans the texture; texel
    // centres at (i + 0.5) / size). A non-finite coordinate reads as 0; an
    // empty texture reads as (0, 0, 0, 0).
    Color GetPixelBilinear(float u, float v) const;
    const std::vector<Color>& GetPixels() const;

    // Throw InvalidOperationException when the texture is not readable.
    void SetPixel(int32_t x, int32_t y, const Color& color);
    // Throws ArgumentException unless there is exactly one colour per pixel.
    void SetPixels(const std::vector<Color>& colors);
    // Raw pixel bytes in the texture's format, bottom row first. Throws
    // ArgumentException unless the size is width x height x bytes per pixel.
    void LoadRawTextureData(const uint8_t* data, size_t size);
    void LoadRawTextureData(const std::vector<uint8_t>& data) { LoadRawTextureData(data.data(), data.size()); }

    // Headless: uploads nothing. makeNoLongerReadable drops the pixels.
    void Apply(bool makeNoLongerReadable = false);

private:
    void RequireReadable() const;
    size_t WrappedIndex(int32_t x, int32_t y) const;
    Color Stored(const Color& color) const;

    TextureFormat format_;
    bool readable_ = true;
    std::vector<Color> pixels_;
};

}  // namespace Engine
