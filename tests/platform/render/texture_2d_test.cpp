/*
 * Checks texture reads, raw-data loading, size limits and the readable state on textures small
 * enough to work out the expected colours by hand. Several tests read one 2 x 2 helper texture,
 * where pixel lists run along x first and start at the bottom row. Others hand in raw bytes and
 * expect either exact pixels or an exception. The maximum side length is static state shared by
 * all textures, so a test that changes it depends on the engine being reset before another reads
 * the default.
 */
#include "platform/render/texture_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/engine/test_reset.h"
#include "platform/engine/testing/test_player.h"

namespace Engine {
namespace {

class Texture2DTest : public ::testing::Test {
protected:
    TestPlayer player_;
};

// A 2 x 2 texture: bottom row black, white; top row red, transparent.
Ref<Texture2D> Checker(TextureFormat format = TextureFormat::RGBAFloat)
{
    Ref<Texture2D> texture = NewObject<Texture2D>(2, 2, format);
    // The list index is y * 2 + x, so red at index 2 is texel (0, 1) and the clear colour at index
    // 3 is (1, 1).
    texture->SetPixels({Color::Black, Color::White, Color::Red, Color::Clear});
    return texture;
}

TEST_F(Texture2DTest, BilinearReadsTexelCentresExactlyAndBlendsBetweenThem)
{
    Ref<Texture2D> texture = Checker();
    texture->wrapMode(TextureWrapMode::Clamp);
    // The centre of texel i lies at (i + 0.5) / 2, which gives 0.25 and 0.75; there a neighbour
    // has no weight.
    EXPECT_TRUE(texture->GetPixelBilinear(0.25f, 0.25f).Equals(Color::Black));
    EXPECT_TRUE(texture->GetPixelBilinear(0.75f, 0.25f).Equals(Color::White));
    EXPECT_TRUE(texture->GetPixelBilinear(0.25f, 0.75f).Equals(Color::Red));
    // Red is (0 + 1 + 1 + 0) / 4, green (0 + 1 + 0 + 0) / 4 and alpha (1 + 1 + 1 + 0) / 4.
    const Color middle = texture->GetPixelBilinear(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(middle.r, 0.5f);  // the four texels weigh alike
    EXPECT_FLOAT_EQ(middle.g, 0.25f);
    EXPECT_FLOAT_EQ(middle.a, 0.75f);
    // Clamped: beyond the edge reads the edge texel.
    EXPECT_TRUE(texture->GetPixelBilinear(-3.0f, 0.25f).Equals(Color::Black));
}

TEST_F(Texture2DTest, RepeatWrapsReadsAroundTheEdges)
{
    Ref<Texture2D> texture = Checker();
    texture->wrapMode(TextureWrapMode::Repeat);
    EXPECT_TRUE(texture->GetPixel(2, 0).Equals(Color::Black));
    // Negative indices wrap upwards: -1 becomes 1 on both axes, the clear texel. A plain C++
    // remainder would stay at -1.
    EXPECT_TRUE(texture->GetPixel(-1, -1).Equals(Color::Clear));
    EXPECT_TRUE(texture->GetPixelBilinear(1.25f, 0.25f).Equals(Color::Black));
}

TEST_F(Texture2DTest, NonFiniteCoordinatesAndEmptyTexturesReadWithoutNaN)
{
    Ref<Texture2D> texture = Checker();
    const Color atNaN = texture->GetPixelBilinear(std::nanf(""), INFINITY);
    EXPECT_FALSE(std::isnan(atNaN.r) || std::isnan(atNaN.a));
    // The constructor accepts a zero side and turns a negative one into 0, whereas FromRawData
    // below throws for both.
    Ref<Texture2D> empty = NewObject<Texture2D>(0, -4);
    EXPECT_EQ(empty->height(), 0);
    EXPECT_TRUE(empty->GetPixelBilinear(0.5f, 0.5f).Equals(Color::Clear));
}

TEST_F(Texture2DTest, RawDataLoadsInEitherFormatAndWrongSizesAreRefused)
{
    Ref<Texture2D> bytes = NewObject<Texture2D>(1, 1, TextureFormat::RGBA32);
    bytes->LoadRawTextureData(std::vector<uint8_t>{255, 0, 51, 128});
    EXPECT_TRUE(bytes->GetPixel(0, 0).Equals(Color(1.0f, 0.0f, 0.2f, 128.0f / 255.0f)));
    EXPECT_THROW(bytes->LoadRawTextureData(std::vector<uint8_t>{1, 2, 3}), ArgumentException);

    Ref<Texture2D> floats = NewObject<Texture2D>(1, 1, TextureFormat::RGBAFloat);
    // Float channels must come back unclamped, so the values lie well outside 0 to 1.
    const float channels[4] = {0.1f, -2.0f, 3.5f, 1e9f};
    std::vector<uint8_t> raw(sizeof(channels));
    std::memcpy(raw.data(), channels, sizeof(channels));
    floats->LoadRawTextureData(raw);
    EXPECT_TRUE(floats->GetPixel(0, 0).Equals(Color(0.1f, -2.0f, 3.5f, 1e9f)));
}

TEST_F(Texture2DTest, FloatDataFromOutsideSizesIsBuiltOnlyWhenTheSizesHold)
{
    // 4 x 2 float pixels are 128 bytes; pixel p holds (p, 2p, 3p, 4p).
    std::vector<uint8_t> raw(128);
    for (int p = 0; p < 8; ++p) {
        const float channels[4] = {float(p), 2.0f * p, 3.0f * p, 4.0f * p};
        std::memcpy(raw.data() + p * 16, channels, 16);
    }
    Ref<Texture2D> data = Texture2D::FromRawData(4, 2, TextureFormat::RGBAFloat, raw);
    EXPECT_EQ(data->width(), 4);
    EXPECT_EQ(data->format(), TextureFormat::RGBAFloat);
    EXPECT_TRUE(data->GetPixel(1, 1).Equals(Color(5, 10, 15, 20))) << "row 0 first: pixel 5 is (1, 1)";

    struct Refused {
        int32_t width;
        int32_t height;
        size_t bytes;
        const char* text;
    };
    // Apart from the second row, each row breaks one rule. Zero bytes would match 0 x 2 pixels,
    // and 16385 * 16 bytes match their size, so only the side checks can refuse those.
    const Refused refused[] = {
        {0, 2, 0, "Texture size 0 x 2 is refused: each side must be at least 1"},
        {4, -1, 128, "Texture size 4 x -1 is refused: each side must be at least 1"},
        {16385, 1, 16385 * 16, "Texture size 16385 x 1 is refused: each side may be at most 16384"},
        {4, 2, 127, "Texture data of 127 bytes does not match 4 x 2 pixels of 16 bytes"},
        {4, 2, 129, "Texture data of 129 bytes does not match 4 x 2 pixels of 16 bytes"},
        {16384, 16384, 128, "Texture data of 128 bytes does not match 16384 x 16384 pixels of 16 bytes"},
    };
    const int64_t texturesBefore = Object::LiveCount(TypeOf<Texture2D>());
    for (const Refused& r : refused) {
        std::vector<uint8_t> bytes(r.bytes);
        try {
            Texture2D::FromRawData(r.width, r.height, TextureFormat::RGBAFloat, bytes);
            ADD_FAILURE() << r.text;
        } catch (const ArgumentException& error) {
            EXPECT_STREQ(error.what(), r.text);
        }
    }
    EXPECT_EQ(Object::LiveCount(TypeOf<Texture2D>()), texturesBefore) << "nothing was made for a refused size";

    // With the largest possible sides the byte count overflows 64 bits: refused, not wrapped.
    Texture::maxTextureSize(INT32_MAX);
    uint8_t none = 0;
    // (2^31 - 1)^2 pixels of 16 bytes come to almost 2^66 bytes. The pointer is not null, so
    // missing data cannot be the reason for the refusal.
    EXPECT_THROW(Texture2D::FromRawData(INT32_MAX, INT32_MAX, TextureFormat::RGBAFloat, &none, 0), ArgumentException);
    // 32 bytes is the right count for 2 x 1 float pixels, which leaves the null pointer as the
    // only reason to throw.
    EXPECT_THROW(Texture2D::FromRawData(2, 1, TextureFormat::RGBAFloat, nullptr, 32), ArgumentException);
}

TEST_F(Texture2DTest, TheMaximumTextureSizeIsASettingEveryTextureObeys)
{
    // Holds only if the limit was reset after any earlier test in the same process that raised it.
    EXPECT_EQ(Texture::maxTextureSize(), 16384);
    Texture::maxTextureSize(8);
    EXPECT_NO_THROW(NewObject<Texture2D>(8, 8));
    EXPECT_THROW(NewObject<Texture2D>(9, 1), ArgumentException);
    EXPECT_THROW(NewObject<Texture2D>(1, 9), ArgumentException);
    EXPECT_THROW(Texture2D::FromRawData(9, 1, TextureFormat::RGBA32, std::vector<uint8_t>(36)), ArgumentException);
    // A refused limit must leave the previous one, 8, in force.
    EXPECT_THROW(Texture::maxTextureSize(0), ArgumentOutOfRangeException);
    EXPECT_EQ(Texture::maxTextureSize(), 8);
    ResetEngineForTests();
    EXPECT_EQ(Texture::maxTextureSize(), 16384);
}

TEST_F(Texture2DTest, EightBitTexturesKeepOnlyWhatABytePerChannelHolds)
{
    Ref<Texture2D> texture = NewObject<Texture2D>(1, 1, TextureFormat::RGBA32);
    texture->SetPixel(0, 0, Color(0.5f, 2.0f, -1.0f, 0.3f));
    // Channels are clamped, then scaled by 255 and rounded: 127.5 becomes 128 but 76.5 becomes 76,
    // as rounding halves to even gives.
    EXPECT_TRUE(texture->GetPixel(0, 0).Equals(Color(128.0f / 255.0f, 1.0f, 0.0f, 76.0f / 255.0f)));
    texture->SetPixel(5, 0, Color::White);  // outside: ignored
    // If x were clamped or wrapped, 5 would land on the only texel and turn it white.
    EXPECT_FALSE(texture->GetPixel(0, 0).Equals(Color::White));
}

TEST_F(Texture2DTest, AnUnreadableTextureRefusesEveryRead)
{
    Ref<Texture2D> texture = Checker();
    texture->Name("atlas");
    // Passing true gives up the readable pixels, so the reads below must throw instead of
    // returning old colours.
    texture->Apply(true);
    EXPECT_FALSE(texture->isReadable());
    EXPECT_THROW(texture->GetPixelBilinear(0.5f, 0.5f), InvalidOperationException);
    EXPECT_THROW(texture->GetPixel(0, 0), InvalidOperationException);
    try {
        texture->GetPixels();
        FAIL();
    } catch (const InvalidOperationException& error) {
        EXPECT_NE(std::string(error.what()).find("'atlas'"), std::string::npos);
    }
}

TEST_F(Texture2DTest, TheWhiteTextureIsSharedOpaqueWhite)
{
    Ref<Texture2D> white = Texture2D::whiteTexture();
    EXPECT_EQ(white, Texture2D::whiteTexture());
    EXPECT_EQ(white->width(), 4);
    EXPECT_TRUE(white->GetPixelBilinear(0.3f, 0.9f).Equals(Color::White));
    EXPECT_FLOAT_EQ(white->texelSize().x, 0.25f);
}

}  // namespace
}  // namespace Engine
