/*
 * Checks how bake settings and baked action data are created, loaded from JSON, looked up by
 * animation name and turned into atlas rectangles. The fixture gives each test a fresh engine and
 * resource folder, so stored project settings must be written before the shared instance is first
 * asked for. Skeleton settings fall back to the project settings, which ties the two types
 * together in the lookup test. Log counts are part of the contract, because missing tools and bad
 * sizes are logged, not thrown.
 */
#include <gtest/gtest.h>

#include "frameanim/animation_info.h"
#include "frameanim/spine2_frame_conf.h"
#include "frameanim/spine_ani_frames.h"
#include "platform/engine/object.h"
#include "platform/resources/json_archive.h"
#include "platform/resources/resources.h"
#include "tests/frameanim/frameanim_fixture.h"

namespace {

using namespace SpineToFrameAnimation;
using Engine::LogLevel;
using Engine::Vector2Int;
using Engine::Vector4;

using BakeSettings = FrameAnimTesting::FrameAnimFixture;

TEST_F(BakeSettings, ProjectSettingsMadeInMemoryProbeTheToolsOnce)
{
    Engine::Ref<Spine2FrameConf> conf = Spine2FrameConf::sInstance();
    ASSERT_TRUE(conf);
    EXPECT_EQ(conf, Spine2FrameConf::sInstance());
    ASSERT_TRUE(conf->config.has_value());
    EXPECT_EQ(conf->config->aniName, "default");
    EXPECT_EQ(conf->padding, (Vector2Int{2, 2}));
    EXPECT_EQ(conf->frameSize, std::vector<int32_t>{1});
    // Nothing is installed at the Windows locations here: both probes say so, once.
    EXPECT_EQ(log_.Messages(LogLevel::Error), (std::vector<std::string>{
                                                  "Photoshop executable not found in standard locations.",
                                                  "Spine executable not found in standard locations.",
                                              }));
    // Checked after the full message list, because this read logs the Photoshop error a second
    // time.
    EXPECT_EQ(conf->photoshopPath(), "");
    EXPECT_EQ(log_.Count(LogLevel::Error, "Photoshop"), 2);  // an unfound path probes again on read

    Engine::DestroyImmediate(conf);
    EXPECT_TRUE(Spine2FrameConf::sInstance());  // a destroyed instance is replaced
}

TEST_F(BakeSettings, ProjectSettingsLoadFromTheirResource)
{
    std::string tool = (Root() / "Spine.com").string();
    { std::ofstream(tool) << "#"; }
    WriteResource("Spine2Frames/Spine2FrameConf.json",
                  R"({"_spinePath": ")" + tool + R"(", "spineVersion": "4.1", "kind": 4, "powerOfTwo": true,
                      "padding": {"x": 1, "y": 3}, "frameSize": [64, 128]})");
    Engine::Ref<Spine2FrameConf> conf = Spine2FrameConf::sInstance();
    ASSERT_TRUE(conf);
    EXPECT_EQ(conf->spineVersion, "4.1");
    EXPECT_EQ(conf->kind, Spine2FrameConf::EKind::Shader_Range_Atlas_Skeleton);
    EXPECT_TRUE(conf->powerOfTwo);
    EXPECT_EQ(conf->padding, (Vector2Int{1, 3}));
    EXPECT_EQ(conf->frameSize, (std::vector<int32_t>{64, 128}));
    // The JSON has no config, and loading does not fill in the default one that the in-memory
    // instance gets.
    EXPECT_FALSE(conf->config.has_value());
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);  // a loaded asset probes nothing at load
    EXPECT_EQ(conf->spinePath(), tool);         // an existing file is kept
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);

    // Stored and read back, an absent config stays absent and a set one survives.
    conf->config = AniFrame{"walk", 12, 2, "red", {3}};
    auto copy = Engine::NewObject<Spine2FrameConf>();
    Engine::FromJsonText(*copy, Engine::ToJsonText(*conf));
    ASSERT_TRUE(copy->config.has_value());
    EXPECT_EQ(copy->config->aniName, "walk");
    EXPECT_EQ(copy->config->fps, 12);
    EXPECT_EQ(copy->spinePath(), tool);
}

// The order is the first entry with the requested name, then the last entry called "default", then
// the project's config. Asking for "run" among default 1, walk 2, default 3 therefore gives 3,
// while run 1, run 2 gives 1. The fps values differ within each list so that the result tells
// which entry was chosen. With no usable entry the project default supplies 8.
TEST_F(BakeSettings, AnimationSettingsLookupFallsBackToDefaultsThenTheProject)
{
    auto named = [](std::initializer_list<std::pair<const char*, int>> entries) {
        auto frames = Engine::NewObject<SpineAniFrames>();
        for (auto [name, fps] : entries) frames->aniFrames.push_back(AniFrame{name, fps, 3, "none", {1}});
        return frames;
    };
    struct Case {
        Engine::Ref<SpineAniFrames> frames;
        const char* name;
        int32_t expectedFps;
    };
    const Case cases[] = {
        {named({{"default", 1}, {"run", 2}, {"default", 3}}), "run", 2},
        {named({{"default", 1}, {"walk", 2}, {"default", 3}}), "run", 3},
        {named({{"run", 1}, {"run", 2}}), "run", 1},
        {named({{"walk", 5}}), "run", 8},  // the project default
        {named({}), "run", 8},
    };
    for (const Case& c : cases) EXPECT_EQ((*c.frames)[c.name].fps, c.expectedFps) << c.name;

    // Project settings stored without a default: a default AniFrame, not none.
    WriteResource("Spine2Frames/Spine2FrameConf.json", "{}");
    // The live instance would be returned again, so it is destroyed first; unloading then drops
    // cached resources, and the next sInstance() has to read the "{}" just written.
    Engine::DestroyImmediate(Spine2FrameConf::sInstance());
    Engine::Resources::UnloadAll();
    ASSERT_FALSE(Spine2FrameConf::sInstance()->config.has_value());
    AniFrame fallback = (*named({}))["run"];
    // The name shows that the fallback is returned as it is, not renamed to the requested "run".
    EXPECT_EQ(fallback.aniName, "default");
    EXPECT_EQ(fallback.fps, 8);
}

TEST_F(BakeSettings, CloneCopiesTheSettingsButNotTheFrameSizes)
{
    AniFrame source{"idle", 24, 5, "blue", {2, 3}};
    AniFrame clone = source.Clone("attack");
    EXPECT_EQ(clone.aniName, "attack");
    EXPECT_EQ(clone.fps, 24);
    EXPECT_EQ(clone.minFrameCount, 5);
    EXPECT_EQ(clone.skin, "blue");
    EXPECT_EQ(clone.frameSize, std::vector<int32_t>{1});
}

TEST_F(BakeSettings, SkeletonSettingsLoadFromTheirResource)
{
    WriteResource("hero/HeroFrames.json", R"({"dataAsset": "hero_SkeletonData", "frameSize": [256],
        "aniFrames": [{"aniName": "run", "fps": 15, "skin": "gold"}, {"aniName": "idle", "frameSize": [2, 4]}]})");
    auto frames = Engine::Resources::Load<SpineAniFrames>("hero/HeroFrames");
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->dataAsset, "hero_SkeletonData");
    ASSERT_EQ(frames->aniFrames.size(), 2u);
    EXPECT_EQ((*frames)["run"].skin, "gold");
    EXPECT_EQ((*frames)["run"].minFrameCount, 3);  // missing fields keep their defaults
    EXPECT_EQ((*frames)["idle"].frameSize, (std::vector<int32_t>{2, 4}));
}

// One grid and the frame asked for, with the expected column count, cell rectangle (x, y, then
// width and height as fractions of the atlas) and number of warnings.
struct CellCase {
    Vector2Int texSize;
    Vector2Int frameSize;
    int32_t frame;
    int32_t columns;
    Vector4 rect;
    int warnings;
};

// A 512-wide atlas with 128-wide cells has 4 columns, so frame 5 is column 1, row 1: x = 128/512 =
// 0.25, y = 128/256 = 0.5. Columns round down: 512/100 gives 5 and the rest of the row stays
// unused. With the single column used for bad sizes, rows keep counting and y may pass 1, as in 3
// * 0.5 = 1.5. A non-positive atlas side gives the cell an extent of 1 on that axis.
TEST_F(BakeSettings, GridCellsFillTheAtlasRowByRow)
{
    const CellCase cases[] = {
        {{512, 256}, {128, 128}, 5, 4, {0.25f, 0.5f, 0.25f, 0.5f}, 0},
        {{512, 256}, {128, 128}, 0, 4, {0.0f, 0.0f, 0.25f, 0.5f}, 0},
        {{512, 512}, {100, 128}, 5, 5, {0.0f, 0.25f, 100.0f / 512.0f, 0.25f}, 0},
        // Bad sizes: one column instead of a division by zero.
        {{512, 256}, {0, 128}, 3, 1, {0.0f, 1.5f, 0.0f, 0.5f}, 1},
        {{64, 64}, {128, 128}, 2, 1, {0.0f, 4.0f, 2.0f, 2.0f}, 1},
        {{-5, 64}, {-1, 32}, 1, 1, {0.0f, 0.5f, 1.0f, 0.5f}, 2},
        {{0, 0}, {16, 16}, 1, 1, {0.0f, 1.0f, 1.0f, 1.0f}, 3},
    };
    for (const CellCase& c : cases) {
        log_.Clear();
        auto info = Engine::NewObject<AnimationInfo>();
        info->texSize = c.texSize;
        info->frameSize = c.frameSize;
        EXPECT_EQ(info->colum(), c.columns);
        Vector4 rect = info->FrameUV(c.frame);
        EXPECT_FLOAT_EQ(rect.x, c.rect.x);
        EXPECT_FLOAT_EQ(rect.y, c.rect.y);
        EXPECT_FLOAT_EQ(rect.z, c.rect.z);
        EXPECT_FLOAT_EQ(rect.w, c.rect.w);
        // A further frame must not add warnings: the count below covers colum() and both FrameUV
        // calls, so a bad size is not reported again per call.
        info->FrameUV(c.frame + 1);
        EXPECT_EQ(log_.Count(LogLevel::Warning), c.warnings) << c.texSize.x << "x" << c.texSize.y;
    }
}

TEST_F(BakeSettings, ActionsLoadFromJsonNamedAfterTheirFile)
{
    WriteResource("hero/run.json", R"({"aniName": "hero_run", "frameCount": 8, "frameSize": {"x": 128, "y": 96},
        "texSize": {"x": 512, "y": 256}, "rate": 0.1, "center": {"x": 0.5, "y": 0.25}})");
    auto info = Engine::Resources::Load<AnimationInfo>("hero/run");
    ASSERT_TRUE(info);
    // The object is named after the file, not after the "hero_run" in its aniName field.
    EXPECT_EQ(info->Name(), "run");
    EXPECT_EQ(info->frameCount, 8);
    EXPECT_EQ(info->frameSize, (Vector2Int{128, 96}));
    EXPECT_EQ(info->texSize, (Vector2Int{512, 256}));
    EXPECT_FLOAT_EQ(info->rate, 0.1f);
    EXPECT_FLOAT_EQ(info->center.y, 0.25f);
}

}  // namespace
