/*
 * Drives a canvas frame player one update at a time and checks the quad, rect, pivot, texture and
 * events that result. Make() builds the player on an inactive node, the test adjusts or breaks its
 * fields, Start() enables it, and Player().StepFrame(seconds) moves time on. What is shown is read
 * back from the rect, since sprite i of the default atlas is 10 + i wide, and what is raised
 * collects in events_. The fps field holds seconds per frame, so 0.1f with a step of 0.35 s means
 * three whole frames and 0.05 s left over.
 */
#include "frameanim/image_by_frame_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "platform/engine/scene_node.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_renderer.h"
#include "platform/ui/rect_transform.h"
#include "tests/frameanim/frame_info_data.h"
#include "tests/frameanim/frameanim_fixture.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace {

using namespace SpineToFrameAnimation;
using namespace FrameAnimTesting;
using SpineToFrameAnimation::UI::ImageByFrameAnimation;
using Engine::Ref;
using Engine::Vector4;
using EventType = IFrameAnimation::EventType;
using Event = std::tuple<EventType, int32_t, float>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Sprite i of the default atlas: a (10 + i) x 20 rectangle at (i, 0) with its
// pivot at (5, 4), in a 256 x 128 atlas.
std::pair<Vector4, Vector4> Sprite(int i) { return {{float(i), 0, 10.0f + i, 20}, {5, 4, 256, 128}}; }

// Holds the canvas, the newest player's node and the events raised so far. Make() overwrites
// node_, so a test that calls it in a loop destroys the node at the end of each round; an older
// player would otherwise stay under the canvas and could still write to events_.
class UiPlayer : public FrameAnimFixture {
protected:
    UiPlayer()
    {
        // The canvas has to exist before Make() runs, because every player node is created as its
        // child.
        canvasNode_ = Engine::SceneNode::Create("Canvas", Engine::TypeOf<Engine::UI::RectTransform>());
        canvasNode_->AddComponent<Engine::UI::Canvas>();
    }

    // A player on an inactive node, so its fields are set before it is
    // enabled, as a stored scene does; Start() activates it.
    Ref<ImageByFrameAnimation> Make(std::vector<SkeletonAnimation> animations, int sprites = 10)
    {
        node_ = Engine::SceneNode::CreateChild(canvasNode_, "Player", Engine::TypeOf<Engine::UI::RectTransform>());
        node_->SetActive(false);
        Ref<ImageByFrameAnimation> player = node_->AddComponent<ImageByFrameAnimation>();
        std::vector<std::pair<Vector4, Vector4>> table;
        // The widths run from 10 to 19 by default and are all different, which is what lets
        // ShownSprite() tell the sprites apart.
        for (int i = 0; i < sprites; ++i) table.push_back(Sprite(i));
        player->atlasInfos.push_back(RangeAtlas(table));
        player->animations = std::move(animations);
        player->OnEvent([this](EventType type, int32_t frame, float time) { events_.emplace_back(type, frame, time); });
        // All three kinds are requested, so an empty events_ in a test means that nothing was
        // raised, not that a kind was left out.
        player->needExtEvent(EventType::Complete | EventType::Frame | EventType::Time);
        return player;
    }
    void Start() { node_->SetActive(true); }

    Ref<Engine::UI::RectTransform> Rect() const
    {
        // The cast holds because Make() creates the node with a RectTransform as its transform.
        return Engine::RefCast<Engine::UI::RectTransform>(node_->GetTransform());
    }

    // Width of the rect, which is 10 + the sprite index for the default atlas.
    int ShownSprite() const { return static_cast<int>(Rect()->rect().width) - 10; }

    Ref<Engine::SceneNode> canvasNode_;
    Ref<Engine::SceneNode> node_;
    std::vector<Event> events_;
};

TEST_F(UiPlayer, RangeSpriteGivesTheRectPivotAndQuad)
{
    auto player = Make({Action("idle", 0.1f, 1)});
    // One sprite with uneven numbers replaces the default atlas: the rectangle is 30 x 40 at (10,
    // 20), the pivot (15, 5), the atlas 256 x 256.
    player->atlasInfos[0] = RangeAtlas({{{10, 20, 30, 40}, {15, 5, 256, 256}}});
    Start();
    Player().StepFrame();

    const ImageByFrameAnimation::Quad& q = player->vertices();
    // Each corner is x, y, u, v. Positions are relative to the pivot: x runs from -15 to 30 - 15 =
    // 15 and y from -5 to 40 - 5 = 35. Texture coordinates are the rectangle's edges over the
    // atlas size: 10 and 10 + 30 = 40 across, 20 and 20 + 40 = 60 up.
    const Vector4 expected[4] = {{-15, -5, 10 / 256.0f, 20 / 256.0f},
                                 {-15, 35, 10 / 256.0f, 60 / 256.0f},
                                 {15, 35, 40 / 256.0f, 60 / 256.0f},
                                 {15, -5, 40 / 256.0f, 20 / 256.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(q[i].y, expected[i].y);
        EXPECT_FLOAT_EQ(q[i].z, expected[i].z);
        EXPECT_FLOAT_EQ(q[i].w, expected[i].w);
    }
    EXPECT_FLOAT_EQ(Rect()->rect().width, 30);
    EXPECT_FLOAT_EQ(Rect()->rect().height, 40);
    // The rect's pivot is a fraction of the sprite size: 15 / 30 = 0.5 and 5 / 40 = 0.125.
    EXPECT_FLOAT_EQ(Rect()->pivot().x, 0.5f);
    EXPECT_FLOAT_EQ(Rect()->pivot().y, 0.125f);
    // While enabled the player drives the rect; disabling it further down must release that again,
    // or the rect would stay marked as driven by a player that no longer runs.
    EXPECT_NE(static_cast<int32_t>(Rect()->drivenProperties()), 0);

    // The canvas renderer got the quad as two triangles in the graphic's colour.
    Ref<Engine::Mesh> mesh = player->canvasRenderer()->GetMesh();
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->vertexCount(), 4);
    EXPECT_FLOAT_EQ(mesh->vertices()[2].x, 15);
    EXPECT_FLOAT_EQ(mesh->GetUVs(0)[0].y, 20 / 256.0f);
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));

    player->Enabled(false);
    EXPECT_EQ(static_cast<int32_t>(Rect()->drivenProperties()), 0);
}

// In this layout a sprite is four records, one per corner, so sprite 1 starts at record 4. The
// data stores the bottom pair before the top pair, while the quad goes round the outline, hence
// the order 4, 6, 7, 5.
TEST_F(UiPlayer, VertexSpriteTakesItsFourCornerRecordsInQuadOrder)
{
    auto player = Make({Action("idle", 0.1f, 2)});
    SkeletonAtlasInfo& atlas = player->atlasInfos[0];
    std::vector<std::pair<int32_t, Vector4>> records;
    // The x of each record is its own number, so a corner's x tells which record it was read from.
    for (int32_t r = 0; r < 8; ++r) records.emplace_back(r, Vector4(r, 100 + r, 0.5f, 0.25f));
    atlas.atlas = DataAsset(FrameInfoBytes(8, 1, records), "vertex");
    atlas.size = {8, 1};
    atlas.shaderKeyword = kVertexLayoutKeyword;
    // Starting on frame 1 selects the second sprite; with sprite 0 a wrong starting offset would
    // go unnoticed.
    player->firstFrame(1);
    Start();
    Player().StepFrame();
    // Sprite 1: records 4, 6, 7, 5 as bottom-left, top-left, top-right, bottom-right.
    const auto& q = player->vertices();
    EXPECT_EQ(q[0].x, 4);
    EXPECT_EQ(q[1].x, 6);
    EXPECT_EQ(q[2].x, 7);
    EXPECT_EQ(q[3].x, 5);
}

TEST_F(UiPlayer, LoopsSkipFramesAndCarryTheRemainder)
{
    auto player = Make({Action("run", 0.1f, 10)});
    // The integer overload registers a frame and the float overload a time in seconds, so the
    // literal's type decides which event is meant.
    player->RegEvent(3);
    player->RegEvent(0.2f);
    player->RegEvent(1.0f);
    Start();
    Player().StepFrame(0.35f);
    EXPECT_EQ(player->frameIndex(), 3);
    EXPECT_EQ(ShownSprite(), 3);
    // 0.35 s at 0.1 s per frame lands on frame 3. The time 0.2 has passed and 1.0 has not, so two
    // events come, the frame before the time, both carrying the clock value 0.35.
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0], Event(EventType::Frame, 3, 0.35f));
    EXPECT_EQ(events_[1], Event(EventType::Time, 3, 0.35f));

    // 0.05 s carried + 1.0 s is ten whole frames: back on frame 3, no change,
    // so nothing is raised, not even the time 1.0 that passed.
    events_.clear();
    Player().StepFrame(1.0f);
    EXPECT_EQ(player->frameIndex(), 3);
    EXPECT_TRUE(events_.empty());
    // The carried 0.05 s plus 0.06 s is 0.11 s, enough for one more frame; without the remainder
    // 0.06 s would not move it.
    Player().StepFrame(0.06f);
    EXPECT_EQ(player->frameIndex(), 4);
}

TEST_F(UiPlayer, OneShotStopsOnItsLastFrameWithOneCompletion)
{
    auto player = Make({Action("die", 0.1f, 10)});
    Start();
    player->Play("die", false);
    // Thirty steps of 0.05 s are 1.5 s, well past the 1.0 s the ten frames last, so a completion
    // repeated on later updates would be counted.
    for (int i = 0; i < 30; ++i) Player().StepFrame(0.05f);
    EXPECT_EQ(player->frameIndex(), 9);
    int completions = 0;
    for (const Event& e : events_) {
        if (std::get<0>(e) == EventType::Complete) {
            ++completions;
            EXPECT_EQ(std::get<1>(e), 9);
        }
    }
    EXPECT_EQ(completions, 1);
}

TEST_F(UiPlayer, FirstFrameIsClampedIntoTheActionAndStoredBack)
{
    // The action has frames 0 to 7, so 12 becomes 7, -3 becomes 0, and 5 is kept.
    const std::pair<int32_t, int32_t> cases[] = {{12, 7}, {-3, 0}, {5, 5}};
    for (auto [given, expected] : cases) {
        auto player = Make({Action("walk", 0.1f, 8)});
        // Set while the node is still inactive; the clamped value is read back once enabling has
        // run.
        player->firstFrame(given);
        Start();
        EXPECT_EQ(player->firstFrame(), expected) << given;
        EXPECT_EQ(player->frameIndex(), expected) << given;
        Engine::DestroyImmediate(node_);
    }
}

TEST_F(UiPlayer, ActionChangesRebuildFromTheNewActionAndKeepTheClocks)
{
    auto player = Make({Action("a", 0.1f, 4), Action("b", 0.1f, 4)});
    player->atlasInfos.push_back(RangeAtlas({Sprite(7), Sprite(8)}, "second"));
    // Both frames of "b" point into atlas 1, whose first sprite is Sprite(7), 17 wide.
    // ShownSprite() therefore gives 7 although the sprite index in that atlas is 0.
    player->animations[1].frames = {{1, 0}, {1, 1}};
    Start();
    Player().StepFrame();
    EXPECT_EQ(ShownSprite(), 0);
    player->RegEvent(0.5f);

    // Same frame index (0), other action: the quad comes from the new atlas.
    player->animationName("b");
    Player().StepFrame(0.01f);
    EXPECT_EQ(player->frameIndex(), 0);
    EXPECT_EQ(ShownSprite(), 7);
    // The texture follows the atlas of the shown frame, and the white texture stands in when that
    // atlas has none.
    EXPECT_EQ(player->mainTexture(), player->atlasInfos[1].texture ? player->atlasInfos[1].texture
                                                                     : Engine::Texture2D::whiteTexture());

    // An unknown name plays the first action and keeps the requested name.
    player->animationName("missing");
    EXPECT_EQ(player->animationName(), "missing");
    Player().StepFrame(0.01f);
    EXPECT_EQ(ShownSprite(), 0);

    // Registered times count from creation: the clock was not reset above.
    events_.clear();
    Player().StepFrame(0.5f);
    EXPECT_EQ(std::count_if(events_.begin(), events_.end(),
                            [](const Event& e) { return std::get<0>(e) == EventType::Time; }),
              1);
}

TEST_F(UiPlayer, WrittenFramesShowAtTheEndOfTheUpdateAndRebuildOnlyOnChange)
{
    auto player = Make({Action("run", 0.1f, 8), Action("still", 0.1f, 1)});
    Start();
    Player().StepFrame(0.01f);
    // The two short steps add up to 0.02 s, less than a frame, so the change to sprite 4 can only
    // come from this write.
    player->frameIndex(4);
    Player().StepFrame(0.01f);
    EXPECT_EQ(ShownSprite(), 4);

    player->Play("still", false);
    Player().StepFrame(0.01f);
    // Taken after a step, so the rebuild caused by switching to "still" is already in the count.
    const int32_t rebuilds = player->verticesDirtyCount();
    for (bool loop : {false, true}) {
        player->loop(loop);
        // Twenty steps of 0.05 s cover ten frame lengths, yet a one-frame action always lands on
        // index 0 again. Neither looping nor stopping may rebuild the quad for that.
        Player().StepFrames(20, 0.05f);
    }
    EXPECT_EQ(player->verticesDirtyCount(), rebuilds);
    EXPECT_EQ(player->frameIndex(), 0);
}

// Asking for the action already playing must not return before the flag is stored. Play() with the
// name alone turns looping on.
TEST_F(UiPlayer, PlayTakesTheLoopFlagEvenForTheCurrentAction)
{
    auto player = Make({Action("run", 0.1f, 8)});
    Start();
    ASSERT_TRUE(player->loop());
    player->Play(player->animationName(), false);
    EXPECT_FALSE(player->loop());
    player->Play("run");
    EXPECT_TRUE(player->loop());
}

TEST_F(UiPlayer, BrokenDataShowsTheZeroQuadAndReadsNothingOutside)
{
    // The flag advances says whether the index reaches 1 after both steps, and shows whether the
    // first frame is drawn in spite of the defect.
    struct Case {
        const char* what;
        void (*breakIt)(ImageByFrameAnimation&);
        bool advances;
        bool shows = false;
    };
    // Defects in a frame or an atlas hide the picture but let time run, while an empty action or
    // an unusable fps stops time too. With an unusable fps the first frame can still be shown. The
    // sprite index 1 << 30 is chosen for its size: at two records per sprite it means record 2^31,
    // one above the int32_t range.
    const Case cases[] = {
        {"no frames", [](ImageByFrameAnimation& p) { p.animations[0].frames.clear(); }, false},
        {"atlas index outside", [](ImageByFrameAnimation& p) { p.animations[0].frames[0].atlasIndex = 5; }, true},
        {"negative atlas index", [](ImageByFrameAnimation& p) { p.animations[0].frames[0].atlasIndex = -1; }, true},
        {"sprite outside the data", [](ImageByFrameAnimation& p) { p.animations[0].frames[0].spriteIndex = 1 << 30; }, true},
        {"unknown keyword", [](ImageByFrameAnimation& p) { p.atlasInfos[0].shaderKeyword = "_OTHER"; }, true},
        {"NaN record", [](ImageByFrameAnimation& p) { p.atlasInfos[0] = RangeAtlas({{{0, 0, kNaN, 20}, {5, 4, 256, 128}}}); }, true},
        {"infinite record", [](ImageByFrameAnimation& p) { p.atlasInfos[0] = RangeAtlas({{{0, 0, 10, 20}, {INFINITY, 4, 256, 128}}}); }, true},
        {"zero atlas width", [](ImageByFrameAnimation& p) { p.atlasInfos[0] = RangeAtlas({{{0, 0, 10, 20}, {5, 4, 0, 128}}}); }, true},
        {"data of the wrong length", [](ImageByFrameAnimation& p) { p.atlasInfos[0].size = {1000, 1000}; }, true},
        {"no spacing", [](ImageByFrameAnimation& p) { p.atlasInfos[0].atlasPixel = 0; }, true},
        {"fps 0", [](ImageByFrameAnimation& p) { p.animations[0].fps = 0; }, false, true},
        {"fps negative", [](ImageByFrameAnimation& p) { p.animations[0].fps = -0.1f; }, false, true},
        {"fps NaN", [](ImageByFrameAnimation& p) { p.animations[0].fps = kNaN; }, false, true},
    };
    for (const Case& c : cases) {
        auto player = Make({Action("run", 0.1f, 1)});
        // A second, intact frame gives the player somewhere to advance to; the frame defects touch
        // only frame 0.
        player->animations[0].frames.push_back({0, 1});
        player->RegEvent(0.05f);
        c.breakIt(*player);
        // A pivot unlike any the sprites would give, so an unwanted write to it shows when the
        // quad is zero.
        Rect()->pivot({0.25f, 0.75f});
        events_.clear();
        Start();
        Player().StepFrame(0.01f);
        if (c.shows) {
            EXPECT_EQ(ShownSprite(), 0) << c.what;  // the first frame, standing still
        } else {
            for (const Vector4& corner : player->vertices()) {
                EXPECT_EQ(corner.x, 0) << c.what;
                EXPECT_EQ(corner.w, 0) << c.what;
            }
            EXPECT_EQ(Rect()->rect().width, 0) << c.what;
            EXPECT_EQ(Rect()->pivot().x, 0.25f) << c.what;  // kept
        }
        // Together the steps make 0.11 s: one frame, and past the registered 0.05 s. A player that
        // stands still must not raise that time event either.
        Player().StepFrame(0.1f);
        EXPECT_EQ(player->frameIndex(), c.advances ? 1 : 0) << c.what;
        EXPECT_EQ(events_.empty(), !c.advances) << c.what;
        Engine::DestroyImmediate(node_);
    }
}

TEST_F(UiPlayer, AFrameIndexOutsideTheActionShowsNothing)
{
    auto player = Make({Action("run", 0.1f, 4)});
    Start();
    // Pausing keeps playback from moving the index, so the written value is what each update sees.
    // It is not clamped: the player keeps it and shows the zero quad with the white texture until
    // a valid index is written.
    player->paused(true);
    for (int32_t index : {99, -1, std::numeric_limits<int32_t>::min()}) {
        player->frameIndex(index);
        Player().StepFrame();
        EXPECT_EQ(player->frameIndex(), index);
        EXPECT_EQ(player->vertices()[2].x, 0) << index;
        EXPECT_EQ(player->mainTexture(), Engine::Texture2D::whiteTexture());
    }
    player->frameIndex(2);
    Player().StepFrame();
    EXPECT_EQ(ShownSprite(), 2);
}

TEST_F(UiPlayer, NoActionsOrNoAtlasesMeanNoPlayAndNoDrive)
{
    auto player = Make({});
    Start();
    Player().StepFrames(5, 0.2f);
    EXPECT_EQ(player->frameIndex(), 0);
    // With no action to play the player leaves the rect's properties to others.
    EXPECT_EQ(static_cast<int32_t>(Rect()->drivenProperties()), 0);
    EXPECT_EQ(player->mainTexture(), Engine::Texture2D::whiteTexture());
}

TEST_F(UiPlayer, SteadyPlayAllocatesNothingOnceEveryQuadIsCached)
{
    auto player = Make({Action("run", 0.1f, 10)});
    int events = 0;
    // This handler only counts, so it adds no allocation of its own to the measurement.
    player->OnEvent([&events](EventType, int32_t, float) { ++events; });
    player->RegEvent(3);
    Start();
    Player().StepFrames(100, 0.1f);  // every frame shown, buffers grown
    events = 0;
    // Counting starts after ten full laps, when each of the ten quads has been built once. The
    // next hundred steps are ten more laps, with two events in each.
    Testing::AllocationCountScope scope;
    Player().StepFrames(100, 0.1f);
    EXPECT_EQ(scope.Count(), 0);
    EXPECT_EQ(events, 20);  // frame 3 and the last frame, once per lap
}

}  // namespace
