// Fuzzes the frame-info data reader and its record indexer with arbitrary
// downloaded data. Input: width, height and pixels per record (three
// little-endian int32), then the data bytes. A data texture must exist
// exactly when each side is from 1 to the maximum texture size and the
// bytes hold width x height pixels of 16 bytes; every record must read as the pixel it names, or as
// zeros when it lies outside the data; nothing may read out of bounds.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "frameanim/skeleton_atlas.h"
#include "platform/core/log.h"
#include "platform/engine/object.h"
#include "platform/render/texture.h"
#include "platform/resources/text_asset.h"

namespace {

int32_t ReadInt32(const uint8_t* bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return static_cast<int32_t>(value);
}

bool SameFloat(float a, float b) { return a == b || (a != a && b != b); }

// The pixel's four floats decoded from the data on their own, little-endian.
void ExpectPixel(const std::string& data, int64_t pixel, const Engine::Vector4& record)
{
    float channels[4];
    for (int c = 0; c < 4; ++c) {
        channels[c] = std::bit_cast<float>(static_cast<uint32_t>(ReadInt32(
            reinterpret_cast<const uint8_t*>(data.data()) + static_cast<size_t>(pixel) * 16 + c * 4)));
    }
    if (!SameFloat(record.x, channels[0]) || !SameFloat(record.y, channels[1]) ||
        !SameFloat(record.z, channels[2]) || !SameFloat(record.w, channels[3])) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Engine::Log::SetConsoleEnabled(false);  // refused data logs an error each
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 12) return 0;
    const int32_t width = ReadInt32(data);
    const int32_t height = ReadInt32(data + 4);
    const int32_t atlasPixel = ReadInt32(data + 8);
    std::string bytes(reinterpret_cast<const char*>(data + 12), size - 12);

    SpineToFrameAnimation::SkeletonAtlasInfo atlas;
    atlas.atlas = Engine::NewObject<Engine::TextAsset>(bytes);
    atlas.size = {width, height};
    atlas.atlasPixel = atlasPixel;

    const int32_t maximum = Engine::Texture::maxTextureSize();
    const bool fits = width > 0 && height > 0 && width <= maximum && height <= maximum && bytes.size() % 16 == 0 &&
                      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) == bytes.size() / 16;
    if (static_cast<bool>(atlas.dataTexture()) != fits) __builtin_trap();
    const int64_t pixels = fits ? static_cast<int64_t>(width) * height : 0;

    const int64_t probes[] = {0, 1, 2, 3, 5, pixels / 2, pixels - 1, pixels, pixels + 1, -1,
                              INT32_MAX, INT64_MAX, INT64_MIN, static_cast<int64_t>(width) * 4 + 3};
    for (int64_t r : probes) {
        Engine::Vector4 record = atlas[r];
        const bool inside = fits && atlasPixel > 0 && r >= 0 && r <= (pixels - 1) / atlasPixel;
        if (inside) {
            ExpectPixel(bytes, r * atlasPixel, record);
        } else if (record.x != 0 || record.y != 0 || record.z != 0 || record.w != 0) {
            __builtin_trap();
        }
        // A second read answers from the cache, the same.
        Engine::Vector4 again = atlas[r];
        if (!SameFloat(again.x, record.x) || !SameFloat(again.w, record.w)) __builtin_trap();
    }
    SpineToFrameAnimation::SkeletonAtlasInfo::ForgetDataTextures();
    return 0;
}
