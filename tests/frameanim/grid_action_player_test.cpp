/*
 * Exercises a player that shows the frames of an action as atlas cells on one quad, by stepping a
 * test engine through chosen durations. Each step, scaled by the speed, moves the player's clock;
 * the clock divided by the action's rate, in seconds per frame, gives a frame that loops or holds
 * at the end. Results are read from the current frame, UV channel 3 of the mesh and the recorded
 * events. The player is configured on an inactive node first and starts when that node is
 * activated.
 */
#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "frameanim/frame_animation_by_shader_and_atlas_action.h"
#include "platform/engine/scene_node.h"
#include "platform/render/material.h"
#include "platform/resources/json_archive.h"
#include "tests/frameanim/frameanim_fixture.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace {

using namespace SpineToFrameAnimation;
using Engine::LogLevel;
using Engine::Ref;
using Engine::Vector4;
using EventType = IFrameAnimation::EventType;
using Event = std::tuple<EventType, int32_t, float>;
using GridAction = FrameAnimationByShaderAndAtlasAction;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class GridPlayer : public FrameAnimTesting::FrameAnimFixture {
protected:
    // An action named `name`: `frames` cells of 128 x 64 in a 512 x 256 atlas.
    static Ref<AnimationInfo> Action(const std::string& name, float rate, int32_t frames)
    {
        auto info = Engine::NewObject<AnimationInfo>();
        info->Name(name);
        info->frameCount = frames;
        info->rate = rate;
        // Four columns by four rows, so a cell spans 0.25 by 0.25 of the atlas and 8 frames fill
        // the first two rows. The off-centre pivot below makes swapped axes show up.
        info->frameSize = {128, 64};
        info->texSize = {512, 256};
        info->center = {0.5f, 0.25f};
        // A material of its own lets a test tell which action is shown, even when two share a
        // name.
        info->mat = Engine::NewObject<Engine::Material>();
        info->mat->Name(name + " material");
        return info;
    }

    // A player on an inactive node with a mesh filter and renderer; Start() enables it.
    Ref<GridAction> Make(std::vector<Ref<AnimationInfo>> actions)
    {
        node_ = Engine::SceneNode::Create("Hero");
        // Inactive before the player is added, so that it is not enabled until its actions and
        // handler are set.
        node_->SetActive(false);
        node_->AddComponent<Engine::MeshFilter>();
        node_->AddComponent<Engine::MeshRenderer>();
        Ref<GridAction> player = node_->AddComponent<GridAction>();
        player->animations = std::move(actions);
        player->OnEvent([this](EventType type, int32_t frame, float time) { events_.emplace_back(type, frame, time); });
        player->needExtEvent(EventType::Complete | EventType::Frame | EventType::Time);
        return player;
    }
    // Enabling already builds the quad and shows the start frame; no step is needed for that.
    void Start() { node_->SetActive(true); }

    int Count(EventType type) const
    {
        return static_cast<int>(
            std::count_if(events_.begin(), events_.end(), [type](const Event& e) { return std::get<0>(e) == type; }));
    }

    Ref<Engine::SceneNode> node_;
    // Shared by the players made in one test and not cleared by Make(), so a test clears it where
    // earlier events would interfere.
    std::vector<Event> events_;
};

TEST_F(GridPlayer, BuildsItsQuadFromTheCellSizeCentreAndRectangle)
{
    auto player = Make({Action("run", 0.1f, 8)});
    Start();
    Player().StepFrame(0.15f);  // frame 1

    Ref<Engine::Mesh> mesh = player->mesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(node_->GetComponent<Engine::MeshFilter>()->sharedMesh(), mesh);
    EXPECT_EQ(node_->GetComponent<Engine::MeshRenderer>()->sharedMaterial(), player->animations[0]->mat);
    EXPECT_EQ(mesh->Name(), "Hero");
    EXPECT_EQ(mesh->Flags(), Engine::HideFlags::HideAndDontSave);
    // 128 x 64 pixels at 100 per unit, pivot (0.5, 0.25).
    const Engine::Vector3 corners[4] = {{-0.64f, -0.16f, 0}, {0.64f, -0.16f, 0}, {-0.64f, 0.48f, 0}, {0.64f, 0.48f, 0}};
    // The left edge is -0.5 * 1.28 = -0.64 and the bottom -0.25 * 0.64 = -0.16, which leaves 0.48
    // for the top. The order is bottom left, bottom right, top left, top right. This must be an
    // ASSERT, as the loop indexes all four.
    ASSERT_EQ(mesh->vertexCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(mesh->vertices()[i].x, corners[i].x) << i;
        EXPECT_FLOAT_EQ(mesh->vertices()[i].y, corners[i].y) << i;
    }
    // Both triangles run clockwise and share the edge between corners 1 and 2.
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<int32_t>{0, 2, 1, 2, 3, 1}));
    EXPECT_FLOAT_EQ(mesh->GetUVs(0)[3].x, 1);
    EXPECT_FLOAT_EQ(mesh->GetUVs(0)[3].y, 1);
    EXPECT_EQ(mesh->colors32()[2], Engine::Color32(255, 255, 255, 255));
    // The four vertices carry the same rectangle. Frame 1 is column 1, row 0, hence x 0.25 and y
    // 0.
    for (const Vector4& cell : mesh->GetUVs(3)) {
        EXPECT_FLOAT_EQ(cell.x, 0.25f);
        EXPECT_FLOAT_EQ(cell.y, 0);
        EXPECT_FLOAT_EQ(cell.z, 0.25f);
        EXPECT_FLOAT_EQ(cell.w, 0.25f);
    }
    EXPECT_FLOAT_EQ(mesh->bounds().size().x, 1.28f);

    // Frame changes write channel 3 only: positions and material stay.
    const auto before = mesh->vertices();
    // The clock is now 0.55 s. Frame 5 is column 1, row 1, so x keeps its value and y moves to
    // 0.25.
    Player().StepFrame(0.4f);  // frame 5: second row
    EXPECT_EQ(player->currentFrameIndex(), 5);
    EXPECT_FLOAT_EQ(mesh->GetUVs(3)[0].x, 0.25f);
    EXPECT_FLOAT_EQ(mesh->GetUVs(3)[0].y, 0.25f);
    EXPECT_EQ(mesh->vertices(), before);

    Engine::Destroy(player);
    Player().StepFrame();
    EXPECT_FALSE(mesh);  // the quad goes with its player
}

TEST_F(GridPlayer, FramesFollowTheClock)
{
    // Steps add up and are not absolute times. In the first row the clock reaches 0.35 and then
    // 0.85 s: frame 3, then 8 mod 8 = 0. Without looping the same kind of overrun stays at 7. At
    // speed 2, two steps of 0.2 s make 0.4 and 0.8 s of play. Rates that give no usable frame
    // number hold frame 0.
    struct Case {
        bool loop;
        float speed;
        float rate;
        std::vector<std::pair<float, int32_t>> steps;  // seconds, expected frame
    };
    const Case cases[] = {
        {true, 1, 0.1f, {{0.35f, 3}, {0.5f, 0}}},
        {false, 1, 0.1f, {{0.35f, 3}, {0.4f, 7}, {5.0f, 7}}},
        {true, 2, 0.1f, {{0.2f, 4}, {0.2f, 0}}},
        {true, -1, 0.1f, {{0.0f, 0}}},  // a negative clock holds frame 0
        {true, 1, 0.0f, {{0.35f, 0}, {1.0f, 0}}},
        {true, 1, -0.1f, {{0.35f, 0}}},
        {true, 1, kNaN, {{0.35f, 0}}},
        {true, 1, std::numeric_limits<float>::infinity(), {{0.35f, 0}}},
        {true, 1, std::numeric_limits<float>::denorm_min(), {{0.35f, 0}}},  // an infinite quotient
    };
    for (const Case& c : cases) {
        auto player = Make({Action("run", c.rate, 8)});
        player->loop(c.loop);
        player->speed(c.speed);
        Start();
        for (auto [seconds, frame] : c.steps) {
            Player().StepFrame(seconds);
            EXPECT_EQ(player->currentFrameIndex(), frame) << "rate " << c.rate << " after " << seconds;
        }
        Engine::DestroyImmediate(node_);
    }
}

TEST_F(GridPlayer, NegativeSpeedPlaysBackwardsThenHoldsTheFirstFrame)
{
    auto player = Make({Action("run", 0.1f, 8)});
    Start();
    Player().StepFrame(0.55f);
    EXPECT_EQ(player->currentFrameIndex(), 5);
    // The new speed applies to later steps and the clock keeps its 0.55 s: it falls to 0.35 s,
    // frame 3, and then to -0.65 s, which holds frame 0 and does not wrap to the end.
    player->speed(-1);
    Player().StepFrame(0.2f);
    EXPECT_EQ(player->currentFrameIndex(), 3);
    Player().StepFrame(1.0f);
    EXPECT_EQ(player->currentFrameIndex(), 0);
}

TEST_F(GridPlayer, EventsFollowTheUpdateOrderAndTheirRules)
{
    auto player = Make({Action("run", 0.1f, 8)});
    player->loop(false);
    // The argument type picks the kind of event: an integer registers a frame, a float such as
    // 1.0f a time in seconds.
    player->RegEvent(2);
    Start();
    for (int i = 0; i < 12; ++i) Player().StepFrame(0.05f);  // 0.6 s: frame 2 shown in two updates
    EXPECT_EQ(Count(EventType::Frame), 2);
    // The action lasts 0.8 s and only 0.6 s are played, so no Complete is mixed in with the frame
    // events.
    for (const Event& e : events_) EXPECT_EQ(std::get<1>(e), 2);
    Engine::DestroyImmediate(node_);

    auto timed = Make({Action("run", 0.1f, 8)});
    timed->loop(false);
    timed->RegEvent(1.0f);
    Start();
    events_.clear();
    Player().StepFrames(4, 0.25f);  // to 1.0 s, exactly on the registered time
    EXPECT_EQ(Count(EventType::Complete), 1);
    EXPECT_EQ(Count(EventType::Time), 1);
    Player().StepFrame(0.25f);  // the time equal to the old clock is reported again
    EXPECT_EQ(Count(EventType::Time), 2);
    EXPECT_EQ(Count(EventType::Complete), 1);  // held on the last frame: once

    // Within one update: Frame, then Time, then Complete.
    auto ordered = Make({Action("jump", 0.1f, 4)});
    // The timed player has not been destroyed and reports to the same events_, but it is held past
    // its registered time and has completed, so it adds nothing to the exact list below.
    ordered->loop(false);
    ordered->RegEvent(3);
    ordered->RegEvent(0.3f);
    ordered->RegEvent(0.1f);
    events_.clear();
    Start();
    // Both registered times lie within this one update and are reported with the clock, 0.35 s,
    // not with their own values. Complete arrives although four frames last 0.4 s, because
    // reaching the last frame, index 3, raises it.
    Player().StepFrame(0.35f);
    EXPECT_EQ(events_, (std::vector<Event>{{EventType::Frame, 3, 0.35f},
                                           {EventType::Time, 3, 0.35f},
                                           {EventType::Time, 3, 0.35f},
                                           {EventType::Complete, 3, 0.35f}}));

    // Flags select the kinds; 0 raises nothing.
    events_.clear();
    ordered->needExtEvent(EventType::Complete);
    ordered->animationName("jump");
    ordered->currentFrameIndex(0);
    Player().StepFrame(0.01f);
    // Only the kinds switched off are counted; Complete is still allowed here.
    EXPECT_EQ(Count(EventType::Frame) + Count(EventType::Time), 0);
}

TEST_F(GridPlayer, ActionChangesKeepTheClockAndEnablingRestarts)
{
    auto player = Make({Action("run", 0.1f, 8), Action("walk", 0.5f, 3)});
    player->firstFrame(1);
    Start();
    Player().StepFrames(10, 0.5f);  // 5 s
    player->animationName("walk");
    EXPECT_EQ(player->currentFrameIndex(), 1);  // the start frame until the next update
    // A step of zero seconds runs an update without moving the clock.
    Player().StepFrame(0.0f);
    EXPECT_EQ(player->currentFrameIndex(), 10 % 3);  // floor(5 / 0.5) mod 3
    EXPECT_EQ(node_->GetComponent<Engine::MeshRenderer>()->sharedMaterial(), player->animations[1]->mat);

    // Enabling again keeps the action but resets the clock and shows the start frame. Had the
    // clock gone on from 5 s, the step below would give floor(5.1 / 0.5) mod 3 = 1 instead of 0.
    player->Enabled(false);
    player->Enabled(true);
    EXPECT_EQ(player->animationName(), "walk");
    EXPECT_EQ(player->currentFrameIndex(), 1);
    Player().StepFrame(0.1f);
    EXPECT_EQ(player->currentFrameIndex(), 0);  // clock 0.1 s into a 0.5 s frame
}

TEST_F(GridPlayer, NamesResolveFirstOnEnableLastOnChangeAndFallBackWithAWarning)
{
    auto first = Action("twin", 0.1f, 8);
    auto last = Action("twin", 0.1f, 8);
    auto player = Make({Action("idle", 0.1f, 2), first, last});
    player->animationName("twin");  // not enabled yet: resolves and stores
    Start();
    EXPECT_EQ(node_->GetComponent<Engine::MeshRenderer>()->sharedMaterial(), first->mat);
    player->animationName("twin");
    Player().StepFrame();
    EXPECT_EQ(node_->GetComponent<Engine::MeshRenderer>()->sharedMaterial(), last->mat);

    log_.Clear();
    // An unknown name selects the first action and stores that action's name, so the getter never
    // returns "missing" here.
    player->animationName("missing");
    EXPECT_EQ(player->animationName(), "idle");
    EXPECT_EQ(log_.Messages(LogLevel::Warning), std::vector<std::string>{"Array index out of bounds"});

    player->paused(true);
    // Clamped to the last frame of the two-frame "idle" action, whose cell starts at x 0.25.
    player->currentFrameIndex(99);
    EXPECT_EQ(player->currentFrameIndex(), 1);
    Player().StepFrame();  // shown while paused
    EXPECT_FLOAT_EQ(player->mesh()->GetUVs(3)[0].x, 0.25f);
}

TEST_F(GridPlayer, PlayTakesTheLoopFlagEvenForTheCurrentAction)
{
    auto player = Make({Action("run", 0.1f, 8)});
    Start();
    player->Play("run", false);
    EXPECT_FALSE(player->loop());
    // Tells the two modes apart: 2.0 / 0.1 is frame 20, which would loop to 4 but holds at 7 once
    // the flag is taken.
    Player().StepFrame(2.0f);
    EXPECT_EQ(player->currentFrameIndex(), 7);
}

TEST_F(GridPlayer, EmptyOrBrokenActionsShowNothingAndRaiseNothing)
{
    auto none = Make({});
    Start();
    // With no actions the setters have nothing to act on, and the name stays empty and the frame
    // 0.
    none->animationName("run");
    none->currentFrameIndex(3);
    Player().StepFrames(3, 0.5f);
    EXPECT_EQ(none->animationName(), "");
    EXPECT_EQ(none->currentFrameIndex(), 0);
    EXPECT_FALSE(node_->GetComponent<Engine::MeshFilter>()->sharedMesh());
    Engine::DestroyImmediate(node_);

    for (int32_t frames : {0, -5}) {
        auto player = Make({Action("empty", 0.1f, frames)});
        // Frame 0 and 0.1 s would both be met within the steps below if the action had frames, so
        // the empty event list means something.
        player->RegEvent(0);
        player->RegEvent(0.1f);
        Start();
        player->currentFrameIndex(4);
        Player().StepFrames(5, 0.1f);
        EXPECT_EQ(player->currentFrameIndex(), 0);
        EXPECT_TRUE(events_.empty());
        EXPECT_TRUE(player->mesh()->GetUVs(3).empty()) << frames;
        Engine::DestroyImmediate(node_);
    }

    auto gone = Make({Action("run", 0.1f, 8)});
    Start();
    // The list still holds the entry, now referring to a destroyed object, and updates have to
    // cope with that.
    Engine::DestroyImmediate(gone->animations[0]);
    Player().StepFrames(3, 0.1f);
    EXPECT_TRUE(events_.empty());
}

TEST_F(GridPlayer, ActionsLoadFromStoredFieldsAndResources)
{
    // Written before the player's fields are read, because "hero/run" is resolved to an action
    // during that read; the action is then found by its file name, "run".
    WriteResource("hero/run.json", R"({"frameCount": 4, "frameSize": {"x": 64, "y": 64},
        "texSize": {"x": 256, "y": 64}, "rate": 0.25})");
    auto player = Make({});
    Engine::FromJsonText(*player, R"({"animations": ["hero/run"], "_animationName": "run", "_startFrame": 2,
        "_loop": false, "_speed": 2})");
    ASSERT_EQ(player->animations.size(), 1u);
    ASSERT_TRUE(player->animations[0]);
    Start();
    EXPECT_EQ(player->currentFrameIndex(), 2);
    EXPECT_FALSE(player->loop());
    // 1.0 / 0.25 is frame 4, one past the end, so the stored loop flag decides: held at 3, where
    // looping would give 0.
    Player().StepFrame(0.5f);  // 1 s of play at speed 2
    EXPECT_EQ(player->currentFrameIndex(), 3);
}

TEST_F(GridPlayer, SteadyPlayAllocatesNothing)
{
    auto player = Make({Action("run", 0.01f, 8)});
    int completions = 0;
    // No frames or times are registered, so this counts completions. It allocates nothing itself,
    // whereas growing events_ could.
    player->OnEvent([&completions](EventType, int32_t, float) { ++completions; });
    Start();
    Player().StepFrames(100);  // every cell rectangle cached
    Testing::AllocationCountScope scope;
    Player().StepFrames(100);
    EXPECT_EQ(scope.Count(), 0);
    // Makes sure the action really kept looping, since a player that stood still would also
    // allocate nothing. The warm-up steps are included.
    EXPECT_GT(completions, 10);
}

}  // namespace

namespace {

TEST_F(GridPlayer, ACallbackMayDestroyThePlayer)
{
    auto player = Make({Action("run", 0.1f, 4)});
    player->RegEvent(1);
    player->OnEvent([this](EventType, int32_t, float) { Engine::DestroyImmediate(node_); });
    Start();
    // Fetched before the step, because the player is gone after it and can no longer be asked for
    // its mesh.
    Ref<Engine::Mesh> mesh = player->mesh();
    const int64_t meshes = Engine::Object::LiveCount(Engine::TypeOf<Engine::Mesh>());
    Player().StepFrame(0.15f);
    EXPECT_FALSE(player);
    Player().StepFrame();
    EXPECT_FALSE(mesh);
    // Exactly one mesh fewer: the quad is released and the rest of the interrupted update has not
    // created another.
    EXPECT_EQ(Engine::Object::LiveCount(Engine::TypeOf<Engine::Mesh>()), meshes - 1);
}

}  // namespace

namespace {

TEST_F(GridPlayer, EditTimeValidationClampsTheStartFrameIntoTheResolvedAction)
{
    auto player = Make({Action("idle", 0.1f, 3), Action("run", 0.1f, 8)});
    player->animationName("run");
    player->firstFrame(12);
    // Validation runs here although the node was never activated. The limit comes from "run" with
    // 8 frames, so 12 becomes 7; the first action, with 3 frames, would have given 2.
    Engine::ComponentCallbacks::Validate(*player);
    EXPECT_EQ(player->firstFrame(), 7);
    player->animationName("missing");  // falls back to the first action, whose name it takes
    // Negative start frames are raised to 0, here after the fallback has changed the action to
    // "idle".
    player->firstFrame(-4);
    Engine::ComponentCallbacks::Validate(*player);
    EXPECT_EQ(player->animationName(), "idle");
    EXPECT_EQ(player->firstFrame(), 0);
}

}  // namespace
