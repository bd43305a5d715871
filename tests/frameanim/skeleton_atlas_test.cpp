/*
 * Checks how an atlas reads its sprite data: as four-float records straight from the bytes, and as
 * a float texture built on demand. Both views must agree and both must refuse data that does not
 * match the stated size, giving zeros and a null texture. The texture belongs to the data asset,
 * so atlases that share an asset share it. The remaining tests load atlases and actions from JSON
 * and hold resource paths inside the resources folder.
 */
#include "frameanim/skeleton_atlas.h"

#include "frameanim/bake_fields.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/type.h"
#include "platform/resources/json_archive.h"
#include "platform/resources/resources.h"
#include "tests/frameanim/frame_info_data.h"
#include "tests/frameanim/frameanim_fixture.h"

namespace {

using namespace SpineToFrameAnimation;
using namespace FrameAnimTesting;
using Engine::LogLevel;
using Engine::Vector4;

using FrameInfoData = FrameAnimFixture;

// Tests compare this count with one taken earlier, since other textures may be alive already.
int64_t LiveTextures() { return Engine::Object::LiveCount(Engine::TypeOf<Engine::Texture2D>()); }

// An expected value written as {} is the all-zero record, which is what unreadable records give.
void ExpectRecord(const Vector4& actual, const Vector4& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
}

TEST_F(FrameInfoData, RecordsArePixelsRowByRowSpacedByAtlasPixel)
{
    std::vector<std::pair<int32_t, Vector4>> pixels;
    // Every record differs, with a negative and a very large component that only a float format
    // keeps unchanged.
    for (int32_t i = 0; i < 8; ++i) pixels.emplace_back(i, Vector4(i, i + 0.5f, -i, 1e30f));
    std::string bytes = FrameInfoBytes(4, 2, pixels);
    // 4 x 2 pixels of four 4-byte floats: 8 * 16 = 128 bytes.
    ASSERT_EQ(bytes.size(), 128u);

    SkeletonAtlasInfo atlas;
    atlas.atlas = DataAsset(bytes);
    atlas.size = {4, 2};
    ExpectRecord(atlas[5], {5, 5.5f, -5, 1e30f});  // pixel (1, 1)
    Engine::Ref<Engine::Texture2D> texture = atlas.dataTexture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->format(), Engine::TextureFormat::RGBAFloat);
    EXPECT_EQ(texture->filterMode(), Engine::FilterMode::Point);
    EXPECT_TRUE(texture->isReadable());
    EXPECT_EQ(texture->Name(), "atlas0");
    EXPECT_FLOAT_EQ(texture->GetPixel(1, 1).g, 5.5f);

    SkeletonAtlasInfo spaced = atlas;
    spaced.atlasPixel = 2;
    ExpectRecord(spaced[3], {6, 6.5f, -6, 1e30f});  // pixel 6
    ExpectRecord(spaced[4], {});                    // pixel 8 lies outside

    // Records outside the data and spacings <= 0 read zeros.
    for (int64_t r : {int64_t{-1}, int64_t{8}, std::numeric_limits<int64_t>::max(),
                      std::numeric_limits<int64_t>::min()}) {
        ExpectRecord(atlas[r], {});
    }
    for (int32_t pixel : {0, -1, std::numeric_limits<int32_t>::min()}) {
        SkeletonAtlasInfo broken = atlas;
        broken.atlasPixel = pixel;
        // Spacing 0 must be refused and not multiplied: 1 * 0 would lead to pixel 0, whose record
        // is not zero.
        ExpectRecord(broken[1], {});
    }
    SkeletonAtlasInfo wide = atlas;
    wide.atlasPixel = std::numeric_limits<int32_t>::max();
    // Record 1 times the largest spacing is far outside the data, while record 0 stays at pixel 0
    // whatever the positive spacing.
    ExpectRecord(wide[1], {});
    ExpectRecord(wide[0], {0, 0.5f, 0, 1e30f});
}

TEST_F(FrameInfoData, OneDataTexturePerDataAssetForEveryAtlas)
{
    Engine::Ref<Engine::TextAsset> shared = DataAsset(FrameInfoBytes(2, 2, {{3, {1, 2, 3, 4}}}));
    const int64_t before = LiveTextures();
    SkeletonAtlasInfo first, second, other;
    first.atlas = second.atlas = shared;
    first.size = second.size = {2, 2};
    other.atlas = DataAsset(FrameInfoBytes(2, 2, {}), "other");
    other.size = {2, 2};

    EXPECT_EQ(first.dataTexture(), second.dataTexture());
    EXPECT_EQ(first.dataTexture(), first.dataTexture());
    EXPECT_EQ(LiveTextures(), before + 1);
    EXPECT_NE(other.dataTexture(), first.dataTexture());
    EXPECT_EQ(LiveTextures(), before + 2);

    // A destroyed texture is built again.
    Engine::DestroyImmediate(first.dataTexture());
    // Asked through the other atlas, which shares the asset, so the rebuilt texture brings the
    // count back to two.
    EXPECT_TRUE(second.dataTexture());
    EXPECT_EQ(LiveTextures(), before + 2);
}

TEST_F(FrameInfoData, DataThatDoesNotFitItsSizeIsRefusedBeforeAnyTexture)
{
    struct Case {
        int32_t width;
        int32_t height;
        size_t bytes;
    };
    // Several sizes are picked for what their products do. -4 x -2 gives 8 pixels and would match
    // 128 bytes if the signs went unchecked. 100000 x 100000 exceeds 32 bits, and the two largest
    // sides times 16 bytes exceed 64 bits. The smallest int32_t times -1 is 2^31, which does not
    // fit int32_t.
    const Case cases[] = {
        {4, 2, 127},
        {4, 2, 129},
        {4, 2, 0},
        {0, 2, 0},
        {-4, -2, 128},
        {100000, 100000, 16},
        {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 64},
        {std::numeric_limits<int32_t>::min(), -1, 32},
        {20000, 1, 320000},  // the bytes fit, the side is above the maximum texture size
    };
    const int64_t before = LiveTextures();
    for (const Case& c : cases) {
        log_.Clear();
        SkeletonAtlasInfo atlas;
        // The filler is not zero, so a zero record below cannot have come from the bytes.
        atlas.atlas = DataAsset(std::string(c.bytes, '\x7f'), "bad");
        atlas.size = {c.width, c.height};
        EXPECT_FALSE(atlas.dataTexture());
        ExpectRecord(atlas[0], {});
        EXPECT_FALSE(atlas.dataTexture());
        // Three reads of the same bad asset log one error, so a player asking every frame does not
        // flood the log.
        EXPECT_EQ(log_.Count(LogLevel::Error, "frame-info data bad"), 1) << c.width << " x " << c.height;
    }
    EXPECT_EQ(LiveTextures(), before);

    SkeletonAtlasInfo missing;
    EXPECT_FALSE(missing.dataTexture());
    ExpectRecord(missing[0], {});
}

TEST_F(FrameInfoData, AtlasesAndActionsLoadFromJsonWithTheirDataBytes)
{
    WriteResource("hero/atlas0.bytes", FrameInfoBytes(2, 1, {{1, {7, 8, 9, 10}}}));
    SkeletonAtlasInfo atlas;
    Engine::FromJsonText(atlas, R"({"atlas": "hero/atlas0", "size": {"x": 2, "y": 1}, "shader": "Frame/Skeleton",
        "atlasPixel": 1, "shaderKeyword": "_SPRITE_ANIMATION_RANGE"})");
    ASSERT_TRUE(atlas.atlas);
    // Two pixels of 16 bytes each.
    EXPECT_EQ(atlas.atlas->Bytes().size(), 32u);
    ExpectRecord(atlas[1], {7, 8, 9, 10});
    EXPECT_EQ(atlas.shaderKeyword, kRangeLayoutKeyword);

    SkeletonAnimation action;
    Engine::FromJsonText(action, R"({"name": "run", "fps": 0.1,
        "frames": [{"atlasIndex": 0, "spriteIndex": 3}, {"atlasIndex": 1, "spriteIndex": 0}]})");
    EXPECT_EQ(action.name, "run");
    EXPECT_FLOAT_EQ(action.fps, 0.1f);
    ASSERT_EQ(action.frameCount(), 2);
    EXPECT_EQ(action[0].spriteIndex, 3);
    EXPECT_EQ(action[1].atlasIndex, 1);
    // A frame index outside the action throws, unlike a record outside the data, which reads as
    // zeros.
    EXPECT_THROW(action[2], std::out_of_range);
    EXPECT_THROW(action[-1], std::out_of_range);
}

}  // namespace

namespace {

using namespace SpineToFrameAnimation;

TEST(ResourcePaths, OnlyPathsInsideTheResourcesFolderAreTaken)
{
    for (const char* good : {"atlas0", "hero/atlas0", "a/b/c.d", "name with space"}) {
        EXPECT_TRUE(IsResourcePath(good)) << good;
    }
    // Refused are empty and absolute paths, drive prefixes, backslashes, control characters, and
    // empty, "." or ".." segments at any place. A dot inside a name, as in "c.d", is fine.
    for (const char* bad : {"", "/etc/passwd", "../secret", "hero/../../x", "./x", "a//b", "a/", "C:/x",
                            "a\\b", "line\nbreak", "a/./b", ".."}) {
        EXPECT_FALSE(IsResourcePath(bad)) << bad;
    }
}

TEST_F(FrameInfoData, AnAtlasPathLeavingTheResourcesFolderIsRefused)
{
    WriteResource("inside.bytes", FrameInfoBytes(1, 1, {}));
    for (const char* path : {"../outside", "/etc/passwd", "hero/../../x"}) {
        // The log is cleared for each path, so the count of one belongs to this path alone.
        log_.Clear();
        SkeletonAtlasInfo atlas;
        Engine::FromJsonText(atlas, std::string(R"({"atlas": ")") + path + R"(", "size": {"x": 1, "y": 1}})");
        EXPECT_FALSE(atlas.atlas) << path;
        EXPECT_EQ(log_.Count(LogLevel::Error, "names no resource inside the resources folder"), 1) << path;
    }
}

}  // namespace
