/*
 * Checks the player that draws through a mesh renderer, where a frame change is one sprite index
 * written to the atlas material. A test builds the player inactive with Make(), sets fields,
 * enables it with Start() and steps time, then reads the index back through WrittenSprite() and
 * the events from events_. The first tests look at the material an atlas builds for itself: what
 * it carries, when it is kept and when it is replaced. The others cover time, restarts, broken
 * data and loading from stored fields.
 */
#include "frameanim/frame_animation_by_shader_and_atlas_skeleton.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "frameanim/mesh_utils.h"
#include "platform/engine/time.h"
#include "platform/math/mathf.h"
#include "platform/engine/scene_node.h"
#include "platform/render/shader.h"
#include "platform/resources/json_archive.h"
#include "tests/frameanim/frame_info_data.h"
#include "tests/frameanim/frameanim_fixture.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace {

using namespace SpineToFrameAnimation;
using namespace FrameAnimTesting;
using Engine::Ref;
using EventType = IFrameAnimation::EventType;
using Event = std::tuple<EventType, int32_t, float>;
using ShaderPlayer = FrameAnimationByShaderAndAtlasSkeleton;

// The same name stands in the JSON text of the loading test, so the two have to change together.
constexpr const char* kSkeletonShader = "FrameAnimation/Atlas Skeleton";

// An atlas of `sprites` RANGE sprites with its texture and shader.
SkeletonAtlasInfo Atlas(const std::string& name, int sprites = 10)
{
    // All sprites share one rectangle, because these tests tell sprites apart by the written index
    // and not by size.
    std::vector<std::pair<Engine::Vector4, Engine::Vector4>> table(sprites, {{0, 0, 8, 8}, {4, 4, 64, 64}});
    // The data asset's name differs from the texture's, so a test can see which of the two the
    // material is named after.
    SkeletonAtlasInfo atlas = RangeAtlas(table, name + "_data");
    atlas.texture = Engine::NewObject<Engine::Texture2D>(64, 64);
    atlas.texture->Name(name);
    atlas.shader = Engine::Shader::Find(kSkeletonShader);
    return atlas;
}

// Keeps the node and the recorded events. As node_ names only the newest player, a loop over cases
// destroys the node before building the next one.
class SkeletonPlayer : public FrameAnimFixture {
protected:
    Ref<ShaderPlayer> Make(std::vector<SkeletonAnimation> actions, bool withRenderer = true)
    {
        node_ = Engine::SceneNode::Create("Skeleton");
        node_->SetActive(false);
        node_->AddComponent<Engine::MeshFilter>();
        // Leaving the renderer out is a supported set-up; Renderer() then has nothing to return,
        // and WrittenSprite() must not be called.
        if (withRenderer) node_->AddComponent<Engine::MeshRenderer>();
        Ref<ShaderPlayer> player = node_->AddComponent<ShaderPlayer>();
        player->atlasInfos.push_back(Atlas("atlasA"));
        player->animations = std::move(actions);
        player->OnEvent([this](EventType type, int32_t frame, float time) { events_.emplace_back(type, frame, time); });
        player->needExtEvent(EventType::Complete | EventType::Frame | EventType::Time);
        return player;
    }
    void Start() { node_->SetActive(true); }

    Ref<Engine::MeshRenderer> Renderer() const { return node_->GetComponent<Engine::MeshRenderer>(); }
    // Reads the material the renderer holds now, not the one stored in the atlas, so it needs a
    // renderer with a material set.
    int32_t WrittenSprite() const { return Renderer()->sharedMaterial()->GetInt("_FrameIndex"); }

    Ref<Engine::SceneNode> node_;
    std::vector<Event> events_;
};

TEST_F(SkeletonPlayer, AtlasMaterialCarriesTheDataAndTheTransparentSetUp)
{
    SkeletonAtlasInfo atlas = Atlas("hero_atlas");
    Ref<Engine::Material> material = atlas.material();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->shader(), Engine::Shader::Find(kSkeletonShader));
    EXPECT_EQ(material->Name(), "hero_atlas");
    EXPECT_EQ(material->Flags(), Engine::HideFlags::HideAndDontSave);
    EXPECT_EQ(material->GetTexture("_BaseMap"), atlas.texture);
    EXPECT_EQ(material->GetTexture("_FrameInfoMap"), atlas.dataTexture());
    EXPECT_EQ(material->GetInt("_AtlasPixel"), 0);  // not set for one record per pixel
    // Blend state is stored as float properties, and the keywords, tag and pass below have to
    // agree with it for the transparent set-up.
    const std::pair<const char*, float> floats[] = {{"_Surface", 1},  {"_Blend", 0},         {"_SrcBlend", 5},
                                                    {"_DstBlend", 10}, {"_SrcBlendAlpha", 1}, {"_DstBlendAlpha", 10}};
    for (auto [name, value] : floats) EXPECT_EQ(material->GetFloat(name), value) << name;
    for (const char* keyword : {kRangeLayoutKeyword, "_SURFACE_TYPE_TRANSPARENT", "_ALPHAPREMULTIPLY_ON",
                                "_ALPHAMODULATE_ON"}) {
        EXPECT_TRUE(material->IsKeywordEnabled(keyword)) << keyword;
    }
    EXPECT_EQ(material->GetTag("RenderType", false), "Transparent");
    EXPECT_FALSE(material->GetShaderPassEnabled("DepthOnly"));
    EXPECT_EQ(atlas.material(), material);  // complete: kept

    SkeletonAtlasInfo spaced = Atlas("spaced");
    spaced.atlasPixel = 2;
    EXPECT_EQ(spaced.material()->GetInt("_AtlasPixel"), 2);
}

TEST_F(SkeletonPlayer, OnlyMaterialsItBuiltAreDestroyedOnARebuild)
{
    // A material given in the asset, perhaps shared: replaced, never destroyed.
    SkeletonAtlasInfo atlas = Atlas("given");
    auto given = Engine::NewObject<Engine::Material>(atlas.shader);
    // This material has the right shader but neither data nor keyword, so the atlas cannot use it
    // and builds its own.
    atlas.mat = given;
    Ref<Engine::Material> built = atlas.material();
    EXPECT_NE(built, given);
    // A frame runs before each check on a material's life, so that a destruction put off to the
    // end of the frame would show. A reference tests false once its object is destroyed, even
    // while the reference is still held.
    Player().StepFrame();
    EXPECT_TRUE(given);

    // A built one that lost its data is rebuilt and the old one destroyed.
    built->DisableKeyword(kRangeLayoutKeyword);
    Ref<Engine::Material> rebuilt = atlas.material();
    EXPECT_NE(rebuilt, built);
    Player().StepFrame();
    EXPECT_FALSE(built);
    EXPECT_TRUE(rebuilt);
}

TEST_F(SkeletonPlayer, WritesOneSpriteIndexPerFrameAndSwapsMaterialsOnlyAcrossAtlases)
{
    SkeletonAnimation action = Action("run", 0.1f, 4);
    // Each pair is atlas index, then sprite index. Frames 0 and 1 share atlas 0, and the step from
    // frame 1 to frame 2 crosses to atlas 1.
    action.frames = {{0, 5}, {0, 6}, {1, 2}, {1, 3}};
    auto player = Make({action});
    player->atlasInfos.push_back(Atlas("atlasB"));
    Start();
    EXPECT_EQ(node_->GetComponent<Engine::MeshFilter>()->sharedMesh(), MeshUtils::mesh());
    EXPECT_EQ(Renderer()->sharedMaterial(), player->atlasInfos[0].mat);
    EXPECT_EQ(WrittenSprite(), 5);  // shown at enable

    // Same atlas: the renderer's material reference is not touched.
    auto sentinel = Engine::NewObject<Engine::Material>();
    Renderer()->sharedMaterial(sentinel);
    Player().StepFrame(0.1f);
    EXPECT_EQ(Renderer()->sharedMaterial(), sentinel);
    // The index goes to whichever material the renderer holds, which is why the sentinel receives
    // sprite 6.
    EXPECT_EQ(sentinel->GetInt("_FrameIndex"), 6);

    // Frame 2 lies in the other atlas, so now the material is swapped and the sentinel is dropped.
    Player().StepFrame(0.1f);
    EXPECT_EQ(Renderer()->sharedMaterial(), player->atlasInfos[1].mat);
    EXPECT_EQ(WrittenSprite(), 2);
}

TEST_F(SkeletonPlayer, SkipsWholeFramesAndCarriesTheRemainder)
{
    auto player = Make({Action("run", 0.1f, 10)});
    player->RegEvent(0.5f);
    Start();
    // Three whole frames pass and 0.05 s is carried. The clock stands at 0.35, still short of the
    // registered 0.5.
    Player().StepFrame(0.35f);
    EXPECT_EQ(player->frameIndex(), 3);
    EXPECT_EQ(WrittenSprite(), 3);
    events_.clear();
    Player().StepFrame(1.0f);  // ten frames: back on 3, so nothing, not even the time 0.5
    EXPECT_EQ(player->frameIndex(), 3);
    EXPECT_TRUE(events_.empty());
    // 0.05 s carried plus 0.06 s makes one frame; the ten-frame step in between left the remainder
    // as it was.
    Player().StepFrame(0.06f);
    EXPECT_EQ(player->frameIndex(), 4);
}

TEST_F(SkeletonPlayer, OneShotReachesTheLastFrameOnce)
{
    auto player = Make({Action("die", 0.1f, 10)});
    player->loop(false);
    player->RegEvent(9);
    Start();
    // Forty steps of 0.05 s are 2 s, twice the length of the action, so repeated events at the end
    // would show.
    Player().StepFrames(40, 0.05f);
    EXPECT_EQ(player->frameIndex(), 9);
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(std::get<0>(events_[0]), EventType::Frame);
    // The frame event comes first and the completion follows with the same clock value, which
    // means both were raised by one update.
    EXPECT_EQ(events_[1], Event(EventType::Complete, 9, std::get<2>(events_[0])));
}

TEST_F(SkeletonPlayer, NameChangesRestartWithBothClocksAtZero)
{
    auto player = Make({Action("idle", 0.1f, 10), Action("run", 0.2f, 10)});
    // Beyond the last frame, so it is clamped to 9 at enable.
    player->firstFrame(25);
    Start();
    EXPECT_EQ(player->frameIndex(), 9);
    player->firstFrame(-3);
    // One frame of 0.1 s passes, wrapping 9 to 0, and 0.05 s remains. The clock now stands at
    // 0.15, past the 0.1 registered below.
    Player().StepFrame(0.15f);
    EXPECT_EQ(player->frameIndex(), 0);  // looped from 9

    player->animationName("idle");  // the current name: no restart
    EXPECT_EQ(player->frameIndex(), 0);
    player->firstFrame(2);
    player->RegEvent(0.1f);
    events_.clear();
    player->animationName("run");
    EXPECT_EQ(player->frameIndex(), 2);
    EXPECT_EQ(WrittenSprite(), 2);  // shown at once
    Player().StepFrame(0.2f);       // 0.2 s of the new action: one frame, the time 0.1 passed
    EXPECT_EQ(player->frameIndex(), 3);
    // The event proves the restart: had the clock run on from 0.15, the time 0.1 would already lie
    // behind it, and the value reported would be 0.35 and not 0.2.
    EXPECT_EQ(events_, (std::vector<Event>{{EventType::Time, 3, 0.2f}}));

    player->animationName("missing");
    // An unknown name falls back to the first action and takes over its name, whereas the canvas
    // player keeps the name it was given.
    EXPECT_EQ(player->animationName(), "idle");
}

TEST_F(SkeletonPlayer, WithoutARendererTimeAndEventsStillRun)
{
    auto player = Make({Action("run", 0.1f, 4)}, false);
    player->RegEvent(2);
    Start();
    // 0.25 s is two frames, which reaches the registered frame 2 with nothing to draw on.
    Player().StepFrame(0.25f);
    EXPECT_EQ(player->frameIndex(), 2);
    EXPECT_EQ(events_.size(), 1u);
}

TEST_F(SkeletonPlayer, BrokenActionsShowNothingAndStandStill)
{
    // The flag advances says whether time moves the index, and drawn whether the renderer ever
    // gets a material.
    struct Case {
        const char* what;
        SkeletonAnimation action;
        bool advances;
        bool drawn;
    };
    SkeletonAnimation noFrames = Action("run", 0.1f, 0);
    // The fourth argument is the atlas index given to the frames. Only atlas 0 exists, so with 7
    // or -1 no frame finds a material, though time still runs.
    SkeletonAnimation farAtlas = Action("run", 0.1f, 4, 7);
    SkeletonAnimation negativeAtlas = Action("run", 0.1f, 4, -1);
    const Case cases[] = {
        {"no frames", noFrames, false, false},
        {"atlas index outside", farAtlas, true, false},
        {"negative atlas index", negativeAtlas, true, false},
        {"fps 0", Action("run", 0.0f, 4), false, true},
        {"fps NaN", Action("run", std::numeric_limits<float>::quiet_NaN(), 4), false, true},
        {"fps negative", Action("run", -1.0f, 4), false, true},
    };
    for (const Case& c : cases) {
        auto player = Make({c.action});
        player->RegEvent(0.05f);
        events_.clear();
        Start();
        // 0.15 s is one frame and passes the time 0.05, so a running player has an event to raise
        // and a stopped one must raise none.
        Player().StepFrame(0.15f);
        EXPECT_EQ(player->frameIndex(), c.advances ? 1 : 0) << c.what;
        EXPECT_EQ(events_.empty(), !c.advances) << c.what;
        EXPECT_EQ(static_cast<bool>(Renderer()->sharedMaterial()), c.drawn) << c.what;
        Engine::DestroyImmediate(node_);
    }
}

TEST_F(SkeletonPlayer, SteadyPlayWritesOnlyTheIndexAndAllocatesNothing)
{
    auto player = Make({Action("run", 0.01f, 10)});
    Start();
    // Warm-up: two full laps or more may allocate before the counting begins.
    Player().StepFrames(20);
    Ref<Engine::Material> material = Renderer()->sharedMaterial();
    Testing::AllocationCountScope scope;
    Player().StepFrames(100);
    EXPECT_EQ(scope.Count(), 0);
    EXPECT_EQ(Renderer()->sharedMaterial(), material);
}

TEST_F(SkeletonPlayer, LoadsFromStoredFieldsWithDataBytes)
{
    // Written before the JSON is read, which names the file without its extension. Four pixels at
    // one record each hold two sprites of two records.
    WriteResource("hero/atlas0.bytes", FrameInfoBytes(4, 1, {}));
    auto player = Make({});
    // Removes the atlas Make() added, so only the stored one can be in use.
    player->atlasInfos.clear();
    Engine::FromJsonText(*player, R"({"atlasInfos": [{"atlas": "hero/atlas0", "size": {"x": 4, "y": 1},
        "shader": "FrameAnimation/Atlas Skeleton", "shaderKeyword": "_SPRITE_ANIMATION_RANGE"}],
        "animations": [{"name": "run", "fps": 0.5, "frames": [{"spriteIndex": 0}, {"spriteIndex": 1}]}],
        "_animationName": "run", "_loop": false})");
    Start();
    // Two frame lengths of 0.5 s pass, but the action has two frames and does not loop, so it
    // stops on index 1. The stored frames name no atlas index and fall to atlas 0.
    Player().StepFrame(1.0f);
    EXPECT_EQ(player->frameIndex(), 1);
    EXPECT_EQ(WrittenSprite(), 1);
    EXPECT_TRUE(Renderer()->sharedMaterial()->GetTexture("_FrameInfoMap"));
}

}  // namespace

namespace {

TEST_F(SkeletonPlayer, AHugeFrameStepWrapsWithoutOverflow)
{
    // A tiny seconds-per-frame makes n close to INT32_MAX in one update.
    const float fps = 1e-9f;
    const float seconds = 2.1f;
    auto player = Make({Action("run", fps, 10)});
    // Starting on the last frame makes the sum 9 + n the largest the ten-frame action can produce.
    player->firstFrame(9);
    Start();
    Player().StepFrame(seconds);
    // The expected count comes from the delta time the step really applied, with the same float
    // division. It is kept in 64 bits so that 9 + n below cannot overflow in the test itself.
    const int64_t n = Engine::Mathf::FloorToInt(Engine::Time::DeltaTime() / fps);
    ASSERT_GT(n, int64_t{2000000000});
    EXPECT_EQ(player->frameIndex(), (9 + n) % 10);

    // Without looping the same huge step has to end on the last frame. The unknown name falls back
    // to "run", so the second assignment only repeats the current name.
    player->loop(false);
    player->animationName("other");
    player->animationName("run");
    Player().StepFrame(seconds);
    EXPECT_EQ(player->frameIndex(), 9);
}

}  // namespace
