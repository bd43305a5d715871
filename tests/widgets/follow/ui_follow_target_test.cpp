/*
 * Checks a label that follows a world target across the screen: the game camera turns the target
 * into a screen point and the UI camera turns that into a place on the canvas. The fixtures fix
 * the screen size, both cameras and the "Main" rectangle that bounds the movement, so the expected
 * positions can be worked out by hand. A test sets its options, wires the cameras and then the
 * target, which places the label at once, and afterwards moves things and steps frames. Besides
 * plain placement the tests cover change detection, holding at the screen edge, lost references
 * and per-frame allocation.
 */
#include "widgets/follow/ui_follow_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/engine/time.h"
#include "platform/render/texture_2d.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/image.h"
#include "tests/platform/ui/ui_test_scene.h"
#include "tests/support/allocation_counter/allocation_counter.h"
#include "widgets/anim/ui_sprite_change.h"

namespace {

using Engine::Ref;
using Engine::SceneNode;
using Engine::Vector2;
using Engine::Vector3;
using UIWidget::UIFollowTarget;

// The tolerance can be widened by the caller, because large scales and large screen coordinates
// lose more float precision than the usual 0.001 allows.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A follower on an overlay canvas (world units are screen pixels). The UI
// camera is orthographic over the whole screen, so its world point of a
// screen point is (x, y, z - 10); the parent's world-to-local direction is
// the identity, so the element's local position is the screen point.
class UIFollowTargetTest : public Engine::UI::Testing::UITest {
protected:
    // The order counts: "Main" has to exist before a follower is added, because a follower looks
    // for it on being added and warns when it is absent. The half height of the UI camera and its
    // centre come from the screen size, so one world unit stays one pixel for any size passed in.
    explicit UIFollowTargetTest(int width = 800, int height = 600, Vector2 mainSize = {800, 600})
    {
        Engine::Screen::Width(width);
        Engine::Screen::Height(height);
        main_ = AddRectNode(canvasNode_, "Main");
        RectOf(main_)->sizeDelta(mainSize);
        uiCamera_ = SceneNode::Create("UICamera")->AddComponent<Engine::Camera>();
        uiCamera_->orthographic(true);
        uiCamera_->orthographicSize(static_cast<float>(height) / 2);
        uiCamera_->GetTransform()->Position({static_cast<float>(width) / 2, static_cast<float>(height) / 2, -10});
        gameCamera_ = SceneNode::Create("GameCamera")->AddComponent<Engine::Camera>();
        target_ = SceneNode::Create("Target")->GetTransform();
    }

    // An element with background, arrow and text children.
    Ref<UIFollowTarget> AddFollower(const std::string& name = "Label")
    {
        Ref<SceneNode> node = AddRectNode(canvasNode_, name);
        Ref<SceneNode> bg = AddRectNode(node, "Bg");
        bg->AddComponent<Engine::UI::Image>();
        Ref<UISpriteChange> sprites = bg->AddComponent<UISpriteChange>();
        sprites->NormalSprite = normal_;
        sprites->HighLightedSprite = high_;
        AddRectNode(node, "Arrow");
        AddRectNode(node, "Text");
        Ref<UIFollowTarget> follower = node->AddComponent<UIFollowTarget>();
        // The parts are given by name, so the children are created first. The tests reach them
        // afterwards through bgTran, arrowTran and textTran.
        follower->SetBgObj("Bg");
        follower->SetArrow("Arrow");
        follower->SetTextObj("Text");
        return follower;
    }

    // The target goes last because setting it, with both cameras present, enables the follower and
    // places it immediately. Options that should affect the first placement must be set before
    // this call.
    void Wire(const Ref<UIFollowTarget>& follower)
    {
        follower->gameCamera(gameCamera_);
        follower->uiCamera(uiCamera_);
        follower->targetTran(target_);
    }

    // The local position is what the tests compare, as on this canvas it equals the screen point.
    static Vector3 Local(const Ref<UIFollowTarget>& follower) { return follower->GetTransform()->LocalPosition(); }

    // Goes through bgTran, so it needs a follower whose background name has been set.
    static Ref<Engine::UI::Image> Background(const Ref<UIFollowTarget>& follower)
    {
        return follower->bgTran->GetComponent<Engine::UI::Image>();
    }

    // The game camera orthographic over the whole screen at z = 0: a world
    // point (x, y, z) is the screen point (x, y) at depth z.
    void FlatGameCamera()
    {
        // Reads the current screen size, so it also fits the larger screen of the edge tests. Call
        // it before Wire, or the first placement uses the camera as it was.
        const auto width = static_cast<float>(Engine::Screen::Width());
        const auto height = static_cast<float>(Engine::Screen::Height());
        gameCamera_->orthographic(true);
        gameCamera_->orthographicSize(height / 2);
        gameCamera_->GetTransform()->Position({width / 2, height / 2, 0});
    }

    // Two separate sprites, so that comparing references tells the normal background from the
    // highlighted one.
    Ref<Engine::Sprite> normal_ = Engine::Sprite::Create(Engine::NewObject<Engine::Texture2D>(4, 4), {0, 0, 4, 4}, {0.5f, 0.5f});
    Ref<Engine::Sprite> high_ = Engine::Sprite::Create(Engine::NewObject<Engine::Texture2D>(4, 4), {0, 0, 4, 4}, {0.5f, 0.5f});
    Ref<SceneNode> main_;
    Ref<Engine::Camera> uiCamera_;
    Ref<Engine::Camera> gameCamera_;
    Ref<Engine::Transform> target_;
};

TEST_F(UIFollowTargetTest, RunsOnlyWithBothCamerasAndATargetAndPlacesAtOnceWhenStarted)
{
    Ref<UIFollowTarget> follower = AddFollower();
    EXPECT_FALSE(follower->Enabled());
    // Half the reference distance of 18, which doubles the factor F and with it the horizontal
    // offset.
    target_->Position({0, 0, 9});
    follower->gameCamera(gameCamera_);
    follower->uiCamera(uiCamera_);
    // Two cameras without a target are not enough to enable the follower.
    EXPECT_FALSE(follower->Enabled());
    follower->wPercent(0.1f);
    follower->targetTran(target_);
    EXPECT_TRUE(follower->Enabled());
    // On the axis: the screen centre. F = 18 / 9 = 2; x = 400 + 2 (0 + 0.1 x 800).
    ExpectNear(Local(follower), {560, 300, 0});
}

TEST_F(UIFollowTargetTest, ScalesByDistanceAfterAMoveWhenAsked)
{
    Ref<UIFollowTarget> follower = AddFollower();
    follower->isUpdateScale(true);
    // Twice the reference distance: the farther target gives the smaller scale.
    target_->Position({0, 0, 36});
    Wire(follower);
    // F = 18 / 36 = 0.5: 0.35 + 0.5 x 0.9.
    ExpectNear(follower->GetTransform()->LocalScale(), {0.8f, 0.8f, 0.8f});
    target_->Position({0, 0, 9});
    player_.StepFrame();
    // At distance 9 the factor is 18 / 9 = 2, so the scale is 0.35 + 2 x 0.9 = 2.15.
    ExpectNear(follower->GetTransform()->LocalScale(), {2.15f, 2.15f, 2.15f});
}

TEST_F(UIFollowTargetTest, StillFramesPlaceNothingAndMovesOfACameraOrTheTargetDo)
{
    Ref<UIFollowTarget> first = AddFollower("First");
    Ref<UIFollowTarget> second = AddFollower("Second");
    target_->Position({0, 0, 18});
    Wire(first);
    Wire(second);
    // This frame uses up the changes left over from the setup, so that the frames counted as still
    // really are.
    player_.StepFrame();
    // (1, 2) is a place that no expected result has. If it survives a frame, nothing was written;
    // if it is replaced, a placement ran. The later tests use the same marker.
    for (const Ref<UIFollowTarget>& follower : {first, second}) follower->GetTransform()->LocalPosition({1, 2, 0});
    player_.StepFrames(3);
    ExpectNear(Local(first), {1, 2, 0});
    ExpectNear(Local(second), {1, 2, 0});

    // Both followers of the camera see its one change record.
    gameCamera_->GetTransform()->Position({0, 0, -18});
    // The target stays on the camera's axis, so the result is the screen centre again; what
    // matters is that both labels left (1, 2).
    player_.StepFrame();
    ExpectNear(Local(first), {400, 300, 0});
    ExpectNear(Local(second), {400, 300, 0});

    // The first to update clears the target's report: the second stays.
    for (const Ref<UIFollowTarget>& follower : {first, second}) follower->GetTransform()->LocalPosition({1, 2, 0});
    // Unlike a camera's change, which both followers can see, the target's report is used up by
    // its first reader. Two labels sharing a target therefore do not both react to its move.
    target_->Position({0, 0, 0});
    player_.StepFrame();
    ExpectNear(Local(first), {400, 300, 0});
    ExpectNear(Local(second), {1, 2, 0});

    // The UI camera's moves count too.
    uiCamera_->GetTransform()->Position({410, 300, -10});
    player_.StepFrame();
    ExpectNear(Local(second), {410, 300, 0});
}

TEST_F(UIFollowTargetTest, WhileGameTimeStandsStillOnlyTheTargetsOwnReportIsSeen)
{
    Ref<UIFollowTarget> follower = AddFollower();
    target_->Position({0, 0, 18});
    Wire(follower);
    player_.StepFrame();
    Engine::Time::TimeScale(0);
    // One frame passes at scale 0 before the first move, so game time already stands still when
    // the camera changes.
    player_.StepFrame();
    // Displaces the label before moving the camera, so each call answers one question: did this
    // camera move lead to a placement?
    const auto moveCameraAndStep = [&](float z) {
        follower->GetTransform()->LocalPosition({1, 2, 0});
        gameCamera_->GetTransform()->Position({0, 0, z});
        player_.StepFrame();
    };
    // The first move is stamped with the frozen time, newer than the start.
    moveCameraAndStep(-1);
    ExpectNear(Local(follower), {400, 300, 0});
    // A second move gets the same stamp: not seen.
    moveCameraAndStep(-2);
    ExpectNear(Local(follower), {1, 2, 0});
    // The target's report does not depend on the time stamp, so its move is noticed while time is
    // frozen.
    target_->Position({0, 0, 1});
    player_.StepFrame();
    ExpectNear(Local(follower), {400, 300, 0});
    // Once time moves on, camera moves are seen again.
    Engine::Time::TimeScale(1);
    moveCameraAndStep(-3);
    ExpectNear(Local(follower), {400, 300, 0});
}

TEST_F(UIFollowTargetTest, ATargetBehindTheCameraIsHeldAtTheBottomLeftCorner)
{
    Ref<UIFollowTarget> follower = AddFollower();
    follower->alwayInScreen = true;
    // Four different values show which ones are chosen: at the bottom left corner the pivot
    // becomes (0.2, 0.1), the third argument for x and the second for y.
    follower->SetPivot(0.9f, 0.1f, 0.2f, 0.8f);
    follower->SetBoundScale(0.5f);
    // The game camera is at the origin looking along positive z, so this target is 18 units behind
    // it.
    target_->Position({0, 0, -18});
    Wire(follower);
    // Screen centre negated: (-400, -300), then held at (0, 0).
    ExpectNear(Local(follower), {0, 0, 0});
    EXPECT_EQ(follower->rectTran->pivot(), (Vector2{0.2f, 0.1f}));
    ExpectNear(follower->GetTransform()->LocalScale(), {0.5f, 0.5f, 0.5f});
    EXPECT_EQ(Background(follower)->sprite(), high_);
    EXPECT_FALSE(follower->arrowTran->Node()->ActiveSelf());
    EXPECT_FALSE(follower->textTran->Node()->ActiveSelf());
    // Holding the label switches distance scaling off, so that the bound scale of 0.5 is not
    // overwritten.
    EXPECT_FALSE(follower->isUpdateScale());

    // Back in front: original pivot, normal background, arrow and text shown,
    // a raycaster added, the distance scale applied.
    target_->Position({0, 0, 18});
    player_.StepFrame();
    ExpectNear(Local(follower), {400, 300, 0});
    EXPECT_EQ(follower->rectTran->pivot(), follower->originPivot);
    EXPECT_EQ(Background(follower)->sprite(), normal_);
    EXPECT_TRUE(follower->arrowTran->Node()->ActiveSelf());
    EXPECT_TRUE(follower->Node()->GetComponent<Engine::UI::GraphicRaycaster>());
    // F = 18 / 18 = 1 gives 0.35 + 0.9 = 1.25. Scaling was off while the label was held, so coming
    // back has turned it on.
    ExpectNear(follower->GetTransform()->LocalScale(), {1.25f, 1.25f, 1.25f});

    target_->Position({0, 0, -18});
    player_.StepFrame();
    // The raycaster added on the way back is kept and disabled when the label is held again, not
    // removed.
    EXPECT_FALSE(follower->Node()->GetComponent<Engine::UI::GraphicRaycaster>()->Enabled());
}

TEST_F(UIFollowTargetTest, ATargetAtTheCameraIsNotBehindAndHasTheFactorOfItsDistance)
{
    Ref<UIFollowTarget> follower = AddFollower();
    FlatGameCamera();
    follower->isUpdateScale(true);
    // One percent of the width of 800 is 8 pixels, multiplied by F below.
    follower->wPercent(0.01f);
    // This is exactly the camera's position, so the distance is 0 and the divisor becomes 1
    // instead.
    target_->Position({400, 300, 0});
    Wire(follower);
    // F = dist / 1 = 18: x = 400 + 18 x (0 + 8), and the scale 0.35 + 18 x 0.9.
    ExpectNear(Local(follower), {544, 300, 0});
    ExpectNear(follower->GetTransform()->LocalScale(), {16.55f, 16.55f, 16.55f}, 1e-2f);
}

TEST_F(UIFollowTargetTest, APointOutsideTheBoundMovesOutOnceAndThenStays)
{
    Ref<UIFollowTarget> follower = AddFollower();
    FlatGameCamera();
    // With a distance of 0 the factor F is 0 too, which removes the distance-dependent offset and
    // leaves the bare screen point.
    follower->dist(0);
    target_->Position({100, 100, 5});
    Wire(follower);
    ExpectNear(Local(follower), {100, 100, 0});
    // Half bound: 400 + 200 wide, 300 + 200 high.
    target_->Position({700, 100, 5});
    player_.StepFrame();
    ExpectNear(Local(follower), {700, 100, 0});
    // Outside the half bound, but the element still lies within the full
    // bound width (800): it moves out once, then stays.
    target_->Position({900, 100, 5});
    player_.StepFrame();
    ExpectNear(Local(follower), {900, 100, 0});
    // The element now lies at 900, past the full width of 800, so a further point outside is
    // ignored and the label stays where it left the bound.
    target_->Position({1000, 100, 5});
    player_.StepFrame();
    ExpectNear(Local(follower), {900, 100, 0});
    // A point inside the half bound is followed again, so a label that has moved out is not stuck
    // there.
    target_->Position({100, 450, 5});
    player_.StepFrame();
    ExpectNear(Local(follower), {100, 450, 0});
}

TEST_F(UIFollowTargetTest, NullAndDestroyedReferencesStopTheFollowing)
{
    Ref<UIFollowTarget> follower = AddFollower();
    target_->Position({0, 0, 18});
    Wire(follower);
    // Capturing starts after the wiring, so the list compared below holds just the warning from
    // setting null.
    Engine::LogCapture log;
    follower->targetTran(nullptr);
    EXPECT_EQ(log.Messages(Engine::LogLevel::Warning),
              std::vector<std::string>{"Label UI Follow Target set null, Canvas"});
    follower->GetTransform()->LocalPosition({1, 2, 0});
    player_.StepFrame();
    ExpectNear(Local(follower), {1, 2, 0});

    // Setting a live target after null starts the following again; destroying its node then tests
    // a reference that is set but dead, which differs from the null case above.
    follower->targetTran(target_);
    Engine::DestroyImmediate(target_->Node());
    follower->GetTransform()->LocalPosition({1, 2, 0});
    player_.StepFrame();
    // Called directly as well, because the frame alone would not show that UpdatePosition reports
    // failure.
    EXPECT_FALSE(follower->UpdatePosition());
    ExpectNear(Local(follower), {1, 2, 0});

    Ref<Engine::Transform> other = SceneNode::Create("Other")->GetTransform();
    // A live target is needed again here, so that the destroyed camera is the one reference that
    // fails.
    follower->targetTran(other);
    Engine::DestroyImmediate(gameCamera_);
    player_.StepFrame();
    EXPECT_FALSE(follower->UpdatePosition());
    // Covers the whole test: neither null, the dead target nor the dead camera may log an error.
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0);
}

// The screen point is converted into the parent's space, so without a parent there is no place to
// compute. UpdatePosition returns false and the element keeps its position at zero.
TEST_F(UIFollowTargetTest, AnElementWithoutAParentDoesNotMove)
{
    Ref<UIFollowTarget> follower = SceneNode::Create("Loose")->AddComponent<UIFollowTarget>();
    target_->Position({0, 0, 18});
    Wire(follower);
    EXPECT_FALSE(follower->UpdatePosition());
    ExpectNear(Local(follower), {0, 0, 0});
}

TEST_F(UIFollowTargetTest, OneCameraCanPlayBothRoles)
{
    Ref<UIFollowTarget> follower = AddFollower();
    FlatGameCamera();
    follower->dist(0);
    follower->gameCamera(gameCamera_);
    follower->uiCamera(gameCamera_);
    target_->Position({100, 200, 5});
    follower->targetTran(target_);
    // Screen (100, 200) at depth 5 back through the same camera.
    ExpectNear(Local(follower), {100, 200, 0});
    follower->GetTransform()->LocalPosition({1, 2, 0});
    // Moving the shared camera 10 to the right puts the target at screen x = 90, and the same
    // camera turns 90 back into 100. The position is therefore unchanged, and only the replaced
    // (1, 2) marker shows that a placement ran.
    gameCamera_->GetTransform()->Position({410, 300, 0});
    player_.StepFrame();
    ExpectNear(Local(follower), {100, 200, 0});
}

TEST_F(UIFollowTargetTest, AnElementLowOnTheScreenGetsACanvasSortedOnTopWhileHeld)
{
    Ref<UIFollowTarget> follower = AddFollower();
    FlatGameCamera();
    follower->dist(0);
    follower->alwayInScreen = true;
    follower->SetOnTopPos(100);
    // At y = 50 the label is below the limit of 100 but still on the screen: it gets a canvas on
    // its own node, without a sorting override.
    target_->Position({400, 50, 5});
    Wire(follower);
    Ref<Engine::UI::Canvas> canvas = follower->Node()->GetComponent<Engine::UI::Canvas>();
    ASSERT_TRUE(canvas);
    EXPECT_FALSE(canvas->overrideSorting());
    // Below the screen the label is held at the edge, and that is what switches the override on.
    // The following move to y = 300 must switch it off on the same canvas.
    target_->Position({400, -50, 5});
    player_.StepFrame();
    EXPECT_TRUE(canvas->overrideSorting());
    target_->Position({400, 300, 5});
    player_.StepFrame();
    EXPECT_FALSE(canvas->overrideSorting());
}

TEST_F(UIFollowTargetTest, StillFramesAllocateNothing)
{
    Ref<UIFollowTarget> follower = AddFollower();
    // Turns the edge handling on, so that its work is part of what is measured.
    follower->alwayInScreen = true;
    target_->Position({0, 0, 18});
    Wire(follower);
    // Lets first-time work finish before counting starts; the scope below then counts from its
    // construction, over 100 frames.
    player_.StepFrames(3);
    Testing::AllocationCountScope counting;
    player_.StepFrames(100);
    EXPECT_EQ(counting.Count(), 0);
}

// The edges on a 1080 x 1920 screen with hOffset 25: margins of 43 pixels
// at the left and 76 at the top, none at the right and bottom.
class UIFollowTargetEdgeTest : public UIFollowTargetTest {
protected:
    // "Main" is far larger than the screen, so the movement bound does not interfere and the edges
    // alone decide the outcome.
    UIFollowTargetEdgeTest() : UIFollowTargetTest(1080, 1920, {4000, 4000}) {}
};

TEST_F(UIFollowTargetEdgeTest, OnlyTheLeftAndTopEdgesHaveAMargin)
{
    struct Case {
        int32_t hOffset;
        Vector2 point;
        Vector2 held;
        bool clamped;
    };
    const Case cases[] = {
        {25, {42.5f, 1000}, {0, 1000}, true},
        {25, {43.5f, 1000}, {43.5f, 1000}, false},
        {25, {1080, 1000}, {1080, 1000}, false},
        {25, {1080.5f, 1000}, {1080, 1000}, true},
        {25, {500, 1843.5f}, {500, 1843.5f}, false},
        {25, {500, 1844.5f}, {500, 1920}, true},
        {25, {500, 0}, {500, 0}, false},
        {25, {500, -0.5f}, {500, 0}, true},
        {0, {0.5f, 1919.5f}, {0.5f, 1919.5f}, false},
        {0, {-0.5f, 1920.5f}, {0, 1920}, true},
        {-25, {-42, 1000}, {-42, 1000}, false},  // a negative divisor: a negative margin
    };
    Ref<UIFollowTarget> follower = AddFollower();
    FlatGameCamera();
    follower->dist(0);
    follower->alwayInScreen = true;
    target_->Position({540, 960, 5});
    Wire(follower);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hOffset) + " (" + std::to_string(c.point.x) + ", " + std::to_string(c.point.y) + ")");
        // The new hOffset takes effect with the next placement, which the target's move triggers.
        // Successive rows must therefore use different points, or the frame may have nothing to
        // do.
        follower->hOffset = c.hOffset;
        target_->Position({c.point.x, c.point.y, 5});
        player_.StepFrame();
        ExpectNear(Local(follower), {c.held.x, c.held.y, 0}, 2e-3f);
        // The arrow is hidden exactly when the label is held, which also tells a held label from
        // one that merely lies on the edge, as at x = 1080.
        EXPECT_EQ(follower->arrowTran->Node()->ActiveSelf(), !c.clamped);
    }
}

// Derives directly from the base UI fixture, so no "Main" node exists until a test adds one. The
// tests themselves fill both members.
class UIFollowTargetBadScreenTest : public Engine::UI::Testing::UITest {
protected:
    Ref<Engine::Transform> target_;
    Ref<Engine::Camera> camera_;
};

TEST_F(UIFollowTargetBadScreenTest, WithoutMainTheBoundIsMeasuredByALaterFollower)
{
    target_ = SceneNode::Create("Target")->GetTransform();
    camera_ = SceneNode::Create("Camera")->AddComponent<Engine::Camera>();
    target_->Position({0, 0, 18});
    Engine::LogCapture log;
    Ref<UIFollowTarget> first = AddRectNode(canvasNode_, "First")->AddComponent<UIFollowTarget>();
    // The warning comes from adding the component, before any camera or target is set.
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "\"Main\""), 1);
    first->gameCamera(camera_);
    first->uiCamera(camera_);
    first->targetTran(target_);
    EXPECT_EQ(first->GetTransform()->LocalPosition(), Vector3::Zero);

    // The rectangle appears after the first follower was added, so the second one finds it, adds
    // no further warning and can be placed.
    RectOf(AddRectNode(canvasNode_, "Main"))->sizeDelta({800, 600});
    Ref<UIFollowTarget> second = AddRectNode(canvasNode_, "Second")->AddComponent<UIFollowTarget>();
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "\"Main\""), 1);
    second->gameCamera(camera_);
    second->uiCamera(camera_);
    second->targetTran(target_);
    EXPECT_TRUE(second->UpdatePosition());
}

// Division by the zero size makes the offsets infinite or NaN. The test therefore checks no
// position, just that the immediate placement and two more frames log no error with edge handling
// on.
TEST_F(UIFollowTargetBadScreenTest, AZeroScreenSizeGivesNonFiniteOffsetsWithoutFailing)
{
    Engine::Screen::Width(0);
    Engine::Screen::Height(0);
    RectOf(AddRectNode(canvasNode_, "Main"))->sizeDelta({800, 600});
    target_ = SceneNode::Create("Target")->GetTransform();
    camera_ = SceneNode::Create("Camera")->AddComponent<Engine::Camera>();
    target_->Position({0, 0, 18});
    Ref<UIFollowTarget> follower = AddRectNode(canvasNode_, "Label")->AddComponent<UIFollowTarget>();
    follower->alwayInScreen = true;
    follower->gameCamera(camera_);
    follower->uiCamera(camera_);
    // Starts before the target is set, because that call already performs the first placement.
    Engine::LogCapture log;
    follower->targetTran(target_);
    player_.StepFrames(2);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0);
}

}  // namespace
