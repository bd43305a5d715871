/*
 * Keeps a texture's pixels in one float colour array and converts between it and raw bytes, single
 * pixel writes and filtered reads. Both raw-data paths end in LoadRawTextureData, which decodes by
 * format, while SetPixel and SetPixels pass colours through Stored first. Reads turn coordinates
 * into array indices with WrappedIndex, which needs a non-empty texture, so GetPixel and
 * GetPixelBilinear return early on an empty one. Pixel access checks readability first, and
 * Apply(true) ends it for good. The shared white texture sits in a process-wide slot that a test
 * reset empties.
 */
#include "platform/render/texture_2d.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/engine/test_reset.h"
#include "platform/math/color32.h"
#include "platform/math/mathf.h"

namespace Engine {

namespace {

Ref<Texture2D>& WhiteTextureSlot()
{
    static auto* slot = new Ref<Texture2D>();  // never destroyed
    return *slot;
}

// Registration runs during static initialisation. The slot is a function-local static, so the
// callback does not depend on initialisation order.
[[maybe_unused]] const bool kResetRegistered =
    (RegisterTestReset("render.white_texture", [] { WhiteTextureSlot().Reset(); }), true);

size_t BytesPerPixel(TextureFormat format) { return format == TextureFormat::RGBAFloat ? 16 : 4; }

// Size must be at least 1, since Repeat divides by it. With size 4, index -1 gives remainder -1
// and wraps to 3 under Repeat, but becomes 0 under Clamp.
int32_t Wrap(int32_t index, int32_t size, TextureWrapMode mode)
{
    if (mode == TextureWrapMode::Clamp) return Mathf::Clamp(index, 0, size - 1);
    const int32_t wrapped = index % size;
    return wrapped < 0 ? wrapped + size : wrapped;
}

// Converting NaN or infinity to an integer is undefined, so such coordinates are replaced before
// the texel arithmetic.
float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

}  // namespace

// The pixel count uses the stored sizes, not the parameters: a negative parameter cast to size_t
// would ask for a huge array.
Texture2D::Texture2D(int32_t width, int32_t height, TextureFormat format)
    : Texture(width, height),
      format_(format),
      pixels_(static_cast<size_t>(this->width()) * static_cast<size_t>(this->height()))
{
}

Ref<Texture2D> Texture2D::FromRawData(int32_t width, int32_t height, TextureFormat format, const uint8_t* data,
                                      size_t size)
{
    // The constructor would quietly turn a negative size into 0, so it is refused here.
    if (width < 1 || height < 1) {
        throw ArgumentException(
            fmt::format("Texture size {} x {} is refused: each side must be at least 1", width, height), "width, height");
    }
    RequireWithinMaximum(width, height);
    // Both sides are below 2^31, so the pixel count fits in 64 bits; the byte count may not.
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t bytesPerPixel = BytesPerPixel(format);
    // The division test comes first so that the multiplication after it cannot wrap round to a
    // matching size. A 2 x 2 RGBA32 texture needs exactly 16 bytes.
    if (pixels > UINT64_MAX / bytesPerPixel || pixels * bytesPerPixel != size || (size > 0 && data == nullptr)) {
        throw ArgumentException(fmt::format("Texture data of {} bytes does not match {} x {} pixels of {} bytes", size,
                                            width, height, bytesPerPixel),
                                "data");
    }
    Ref<Texture2D> texture = NewObject<Texture2D>(width, height, format);
    texture->LoadRawTextureData(data, size);
    return texture;
}

Ref<Texture2D> Texture2D::whiteTexture()
{
    Ref<Texture2D>& slot = WhiteTextureSlot();
    if (!slot) {
        slot = NewObject<Texture2D>(4, 4);
        slot->Name("White");
        slot->Flags(HideFlags::HideAndDontSave);
        slot->pixels_.assign(slot->pixels_.size(), Color::White);
    }
    return slot;
}

void Texture2D::RequireReadable() const
{
    if (!readable_) {
        throw InvalidOperationException(
            fmt::format("Texture '{}' is not readable: its pixels are no longer kept in memory", Name()));
    }
}

// In a 4 x 4 texture, (-1, 5) gives column 3, row 1, index 7 under Repeat, and column 0, row 3,
// index 12 under Clamp.
size_t Texture2D::WrappedIndex(int32_t x, int32_t y) const
{
    const auto column = static_cast<size_t>(Wrap(x, width(), wrapMode()));
    const auto row = static_cast<size_t>(Wrap(y, height(), wrapMode()));
    return row * static_cast<size_t>(width()) + column;
}

Color Texture2D::Stored(const Color& color) const
{
    return format_ == TextureFormat::RGBA32 ? Color(Color32(color)) : color;
}

Color Texture2D::GetPixel(int32_t x, int32_t y) const
{
    RequireReadable();
    if (pixels_.empty()) return Color::Clear;
    return pixels_[WrappedIndex(x, y)];
}

Color Texture2D::GetPixelBilinear(float u, float v) const
{
    RequireReadable();
    if (pixels_.empty()) return Color::Clear;
    // The half-texel shift puts texel centres on whole numbers. At width 4, u = 0.5 gives x = 1.5,
    // an equal blend of columns 1 and 2; u = 0 gives -0.5, so column -1 goes through the wrap
    // mode.
    const float x = FiniteOrZero(u) * static_cast<float>(width()) - 0.5f;
    const float y = FiniteOrZero(v) * static_cast<float>(height()) - 0.5f;
    const float x0 = Mathf::Floor(x);
    const float y0 = Mathf::Floor(y);
    const float fx = x - x0;
    const float fy = y - y0;
    const int32_t ix = Mathf::FloorToInt(x0);
    const int32_t iy = Mathf::FloorToInt(y0);
    const Color bottom = Color::LerpUnclamped(pixels_[WrappedIndex(ix, iy)], pixels_[WrappedIndex(ix + 1, iy)], fx);
    const Color top =
        Color::LerpUnclamped(pixels_[WrappedIndex(ix, iy + 1)], pixels_[WrappedIndex(ix + 1, iy + 1)], fx);
    return Color::LerpUnclamped(bottom, top, fy);
}

// The reference is to the live array: later writes show through it, and Apply(true) empties it.
const std::vector<Color>& Texture2D::GetPixels() const
{
    RequireReadable();
    return pixels_;
}

void Texture2D::SetPixel(int32_t x, int32_t y, const Color& color)
{
    RequireReadable();
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x)] = Stored(color);
}

void Texture2D::SetPixels(const std::vector<Color>& colors)
{
    RequireReadable();
    // Checked before the loop, so a refused call leaves the pixels unchanged.
    if (colors.size() != pixels_.size()) {
        throw ArgumentException("SetPixels needs exactly one colour per pixel", "colors");
    }
    for (size_t i = 0; i < colors.size(); ++i) pixels_[i] = Stored(colors[i]);
}

void Texture2D::LoadRawTextureData(const uint8_t* data, size_t size)
{
    RequireReadable();
    if (size != pixels_.size() * BytesPerPixel(format_) || (size > 0 && data == nullptr)) {
        throw ArgumentException("LoadRawTextureData: the data size does not match the texture's size and format",
                                "data");
    }
    for (size_t i = 0; i < pixels_.size(); ++i) {
        if (format_ == TextureFormat::RGBAFloat) {
            float channels[4];
            static_assert(std::endian::native == std::endian::little, "raw float data is little-endian");
            // Copied bytewise because the data pointer need not be aligned for float.
            std::memcpy(channels, data + i * 16, sizeof(channels));
            pixels_[i] = Color(channels[0], channels[1], channels[2], channels[3]);
        } else {
            const uint8_t* bytes = data + i * 4;
            pixels_[i] = Color(Color32(bytes[0], bytes[1], bytes[2], bytes[3]));
        }
    }
}

void Texture2D::Apply(bool makeNoLongerReadable)
{
    if (!makeNoLongerReadable) return;
    readable_ = false;
    pixels_.clear();
    // clear() alone keeps the capacity; this asks the vector to give the memory back.
    pixels_.shrink_to_fit();
}

}  // namespace Engine
