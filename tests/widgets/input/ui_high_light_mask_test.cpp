// UIHighLightMask: the hole against hand-computed rectangles while the
// target moves, the four bands it draws, which points it catches, and
// pointer events through the event system in its visible and hidden modes.

#include "widgets/input/ui_high_light_mask.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/math/quaternion.h"
#include "tests/platform/ui/event_test_scene.h"

namespace {

using namespace Engine;
using namespace Engine::UI;
using Engine::UI::Testing::EventTest;
using Engine::UI::Testing::PressRecorder;

// A 1024 x 512 screen seen by an orthographic camera whose view is exactly
// the screen, with the canvas in camera mode at scale 1: a screen point
// (x, y) is the canvas (and full-screen mask) local point (x - 512, y - 256),
// exactly, so edges can be tested to the bit.
class UIHighLightMaskTest : public EventTest {
protected:
    UIHighLightMaskTest()
    {
        Screen::Width(1024);
        Screen::Height(512);
        Ref<SceneNode> cameraNode = SceneNode::Create("UICamera");
        camera_ = cameraNode->AddComponent<Camera>();
        camera_->orthographic(true);
        camera_->orthographicSize(256);
        canvas_->renderMode(RenderMode::ScreenSpaceCamera);
        canvas_->worldCamera(camera_);
        // Behind everything, a button covering the screen; then the target.
        background_ = AddTarget(canvasNode_, "Background", 0, 0, 1024, 512)->Node();
        Record<PressRecorder>(background_);
        // Pivot (0, 0) at local (10, 20), 100 x 40: the hole (10, 20)-(110, 60),
        // screen x 522..622, y 276..316.
        target_ = AddTarget(canvasNode_, "Target", 522, 276, 100, 40)->Node();
        Record<PressRecorder>(target_);
        Ref<SceneNode> maskNode = AddRectNode(canvasNode_, "Mask");
        RectOf(maskNode)->anchorMin({0, 0});
        RectOf(maskNode)->anchorMax({1, 1});
        RectOf(maskNode)->sizeDelta({0, 0});
        mask_ = maskNode->AddComponent<UIHighLightMask>();
        mask_->uiCamera = camera_;
        mask_->color({0, 0, 0, 0.5f});
        mask_->onPointerDown = [this](UIHighLightMask&, PointerEventData&) { trace_.push_back("mask:down"); };
        mask_->onPointerUp = [this](UIHighLightMask&, PointerEventData&) { trace_.push_back("mask:up"); };
        mask_->onClick = [this](UIHighLightMask&, PointerEventData&) { trace_.push_back("mask:click"); };
        mask_->onReset = [this](UIHighLightMask&) { ++resets_; };
        Frame();
    }

    static void ExpectRect(const Rect& actual, const Rect& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4);
        EXPECT_NEAR(actual.y, expected.y, 1e-4);
        EXPECT_NEAR(actual.width, expected.width, 1e-4);
        EXPECT_NEAR(actual.height, expected.height, 1e-4);
    }

    Ref<RectTransform> TargetRect() { return RectOf(target_); }
    bool Catches(float x, float y) { return mask_->IsRaycastLocationValid({x, y}, Ref<Camera>()); }

    Ref<Camera> camera_;
    Ref<SceneNode> background_;
    Ref<SceneNode> target_;
    Ref<UIHighLightMask> mask_;
    int resets_ = 0;
};

TEST_F(UIHighLightMaskTest, TheHoleSitsOverTheTargetAndFollowsItsMovesAndPivot)
{
    mask_->SetTargetRectTransform(TargetRect());
    ExpectRect(mask_->GetTargetRect(), {10, 20, 100, 40});
    EXPECT_EQ(resets_, 1);

    TargetRect()->anchoredPosition(TargetRect()->anchoredPosition() + Vector2(5, 0));
    EXPECT_EQ(resets_, 1) << "followed in the frame, not at once";
    Frame();
    ExpectRect(mask_->GetTargetRect(), {15, 20, 100, 40});
    EXPECT_EQ(resets_, 2);
    Frame();
    EXPECT_EQ(resets_, 2) << "no move, no recomputation";

    // A centred pivot: the hole is centred on the target's position. (A
    // pivot change alone neither moves nor resizes the target: it is taken
    // up when the target is assigned again.)
    TargetRect()->pivot({0.5f, 0.5f});
    mask_->SetTargetRectTransform(TargetRect());
    const Vector3 local = RectOf(mask_->Node())->InverseTransformPoint(TargetRect()->Position());
    ExpectRect(mask_->GetTargetRect(), {local.x - 50, local.y - 20, 100, 40});
    // A resize moves the edges around the centre.
    TargetRect()->sizeDelta({60, 80});
    Frame();
    ExpectRect(mask_->GetTargetRect(), {local.x - 30, local.y - 40, 60, 80});
}

TEST_F(UIHighLightMaskTest, ResizesBelowTheThresholdDoNotMoveTheHole)
{
    TargetRect()->sizeDelta({1, 1});
    mask_->SetTargetRectTransform(TargetRect());
    const int before = resets_;
    TargetRect()->sizeDelta({1.000005f, 1.000005f});  // squared difference 5e-11
    Frame();
    EXPECT_EQ(resets_, before);
    EXPECT_FLOAT_EQ(mask_->GetTargetRect().width, 1.0f);
    TargetRect()->sizeDelta({1.00001f, 1.00001f});  // 2e-10
    Frame();
    EXPECT_EQ(resets_, before + 1);
    EXPECT_FLOAT_EQ(mask_->GetTargetRect().width, 1.00001f);
}

TEST_F(UIHighLightMaskTest, VisibleModeDrawsFourBandsAroundTheHole)
{
    EXPECT_TRUE(Positions(*mask_).empty()) << "nothing before a target";
    mask_->SetTargetRectTransform(TargetRect());
    Frame();
    EXPECT_TRUE(mask_->isValid());
    // The mask's rect is (-512, -256)-(512, 256); the hole (10, 20)-(110, 60).
    const std::vector<Vector2> expected = {
        {-512, -256}, {-512, 256}, {10, 256},  {10, -256},   // left band
        {10, 60},     {10, 256},   {110, 256}, {110, 60},    // top band
        {110, -256},  {110, 256},  {512, 256}, {512, -256},  // right band
        {10, -256},   {10, 20},    {110, 20},  {110, -256},  // bottom band
    };
    const std::vector<Vector3> positions = Positions(*mask_);
    ASSERT_EQ(positions.size(), expected.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_NEAR(positions[i].x, expected[i].x, 1e-3) << "vertex " << i;
        EXPECT_NEAR(positions[i].y, expected[i].y, 1e-3) << "vertex " << i;
        EXPECT_EQ(positions[i].z, 0.0f);
    }
    const std::vector<UIVertex> stream = Stream(*mask_);
    ASSERT_EQ(stream.size(), 24u) << "eight triangles";
    const int32_t order[] = {0, 1, 2, 2, 3, 0};
    for (size_t i = 0; i < stream.size(); ++i) {
        const Vector3& corner = positions[static_cast<size_t>((i / 6) * 4 + order[i % 6])];
        EXPECT_TRUE(stream[i].position.Equals(corner)) << "stream vertex " << i;
        EXPECT_EQ(stream[i].color.a, 128);
        EXPECT_TRUE(stream[i].normal.Equals(UIVertex::simpleVert.normal));
    }

    // Hidden: the bands go in the next frame.
    mask_->ClearTargetRectTransform();
    Frame();
    EXPECT_FALSE(mask_->isValid());
    EXPECT_TRUE(Positions(*mask_).empty());
}

TEST_F(UIHighLightMaskTest, TheHoleTestIsHalfOpen)
{
    mask_->SetTargetRectTransform(TargetRect());
    const struct {
        Vector2 point;
        bool inside;
    } cases[] = {
        {{522, 296}, true},   // left edge
        {{622, 296}, false},  // right edge
        {{572, 276}, true},   // bottom edge
        {{572, 316}, false},  // top edge
        {{621.99f, 315.99f}, true},
        {{521.99f, 296}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mask_->IsTargetRectContainsScreenPoint(c.point), c.inside) << c.point.x << ", " << c.point.y;
    }
}

TEST_F(UIHighLightMaskTest, TheHoleTestFollowsTheCameraAndTheMaskAtOnce)
{
    mask_->SetTargetRectTransform(TargetRect());
    EXPECT_TRUE(mask_->IsTargetRectContainsScreenPoint({572, 296}));
    // The camera 100 to the right: the same local points lie 100 further left on screen.
    camera_->GetTransform()->Position({100, 0, 0});
    EXPECT_FALSE(mask_->IsTargetRectContainsScreenPoint({572, 296}));
    EXPECT_TRUE(mask_->IsTargetRectContainsScreenPoint({472, 296}));
    // The mask itself 50 up (the hole, in its local space, goes with it).
    RectOf(mask_->Node())->anchoredPosition({0, 50});
    EXPECT_FALSE(mask_->IsTargetRectContainsScreenPoint({472, 296}));
    EXPECT_TRUE(mask_->IsTargetRectContainsScreenPoint({472, 346}));
    camera_->orthographicSize(512);  // the view twice as large: half the pixels per unit
    EXPECT_TRUE(mask_->IsTargetRectContainsScreenPoint({512 + (10 - 100) / 2.0f, 256 + (20 + 50) / 2.0f}));
}

TEST_F(UIHighLightMaskTest, WhichPointsTheMaskCatchesInEachState)
{
    // No target: everything passes.
    EXPECT_FALSE(Catches(572, 296));
    EXPECT_FALSE(Catches(10, 10));
    // Visible: the whole rect, hole included.
    mask_->SetTargetRectTransform(TargetRect());
    EXPECT_TRUE(Catches(572, 296));
    EXPECT_TRUE(Catches(10, 10));
    // Hidden: the hole only.
    mask_->ClearTargetRectTransform();
    EXPECT_TRUE(Catches(572, 296));
    EXPECT_FALSE(Catches(10, 10));
    // An inactive target without active hide: no target at all.
    target_->SetActive(false);
    EXPECT_FALSE(Catches(572, 296));
}

TEST_F(UIHighLightMaskTest, AnInactiveTargetRemovesTheBandsUnlessActiveHideKeepsThem)
{
    mask_->SetTargetRectTransform(TargetRect());
    Frame();
    target_->SetActive(false);
    Frame();
    EXPECT_FALSE(mask_->isValid());
    EXPECT_TRUE(Positions(*mask_).empty());
    EXPECT_FALSE(Catches(10, 10));

    target_->SetActive(true);
    Frame();
    EXPECT_TRUE(mask_->isValid());
    mask_->SetActiveHide(true);
    target_->SetActive(false);
    TargetRect()->anchoredPosition(TargetRect()->anchoredPosition() + Vector2(0, 10));
    Frame();
    EXPECT_TRUE(mask_->isValid());
    EXPECT_EQ(Positions(*mask_).size(), 16u);
    ExpectRect(mask_->GetTargetRect(), {10, 30, 100, 40});  // still tracked
}

TEST_F(UIHighLightMaskTest, VisibleModeCatchesPressesAndReportsOnlyThoseInTheHole)
{
    mask_->SetTargetRectTransform(TargetRect());
    Frame();
    TakeTrace();
    ClickAt(572, 296);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"mask:down", "mask:up", "mask:click"}));
    ClickAt(100, 100);
    EXPECT_TRUE(TakeTrace().empty()) << "caught, but outside the hole";
}

TEST_F(UIHighLightMaskTest, HiddenModeCatchesTheHoleAndLetsEverythingElseThrough)
{
    mask_->SetTargetRectTransform(TargetRect());
    mask_->ClearTargetRectTransform();
    Frame();
    TakeTrace();
    ClickAt(572, 296);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"mask:down", "mask:up", "mask:click"}));
    ClickAt(100, 100);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"Background:down", "Background:up", "Background:click"}));
}

TEST_F(UIHighLightMaskTest, WithoutACameraNothingIsDrawnOrInTheHoleButVisibleModeStillCatches)
{
    mask_->uiCamera = nullptr;
    mask_->SetTargetRectTransform(TargetRect());
    Frame();
    EXPECT_FALSE(mask_->isValid());
    EXPECT_TRUE(Positions(*mask_).empty());
    EXPECT_FALSE(mask_->IsTargetRectContainsScreenPoint({572, 296}));
    EXPECT_TRUE(Catches(572, 296));
    TakeTrace();
    ClickAt(572, 296);
    EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(UIHighLightMaskTest, AListenerGivenWithTheTargetReplacesTheEarlierOnes)
{
    std::vector<std::string> calls;
    mask_->SetTargetRectTransform(TargetRect(), [&] { calls.push_back("first"); });
    mask_->SetTargetRectTransform(TargetRect(), [&] { calls.push_back("second"); });
    mask_->SetTargetRectTransform(TargetRect());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
    // An untrackable target keeps them and computes nothing.
    target_->SetActive(false);
    mask_->SetTargetRectTransform(TargetRect(), [&] { calls.push_back("third"); });
    EXPECT_EQ(calls.size(), 3u);
    target_->SetActive(true);
    TargetRect()->anchoredPosition(TargetRect()->anchoredPosition() + Vector2(1, 0));
    Frame();
    EXPECT_EQ(calls.back(), "second");
}

TEST_F(UIHighLightMaskTest, AnotherTargetIsDrawnAtOnceWhileTheMaskIsDrawing)
{
    mask_->SetTargetRectTransform(TargetRect());
    Frame();
    Ref<SceneNode> other = AddTarget(canvasNode_, "Other", 112, 56, 50, 50)->Node();
    mask_->SetTargetRectTransform(RectOf(other));
    Frame();
    ExpectRect(mask_->GetTargetRect(), {-400, -200, 50, 50});
    EXPECT_NEAR(Positions(*mask_)[2].x, -400.0f, 1e-3) << "the left band ends at the new hole";
}

TEST_F(UIHighLightMaskTest, BadTargetsAndCamerasDrawNothingAndCatchNothingInTheHole)
{
    // The target destroyed while followed.
    mask_->SetTargetRectTransform(TargetRect());
    Frame();
    DestroyImmediate(target_);
    Frame();
    EXPECT_FALSE(mask_->isValid());
    EXPECT_FALSE(Catches(572, 296));

    // A NaN size: no NaN reaches the vertex stream.
    Ref<SceneNode> broken = AddTarget(canvasNode_, "Broken", 10, 10, 10, 10)->Node();
    RectOf(broken)->sizeDelta({std::numeric_limits<float>::quiet_NaN(), 10});
    mask_->SetTargetRectTransform(RectOf(broken));
    Frame();
    EXPECT_TRUE(Positions(*mask_).empty());
    EXPECT_FALSE(mask_->IsTargetRectContainsScreenPoint({15, 15}));

    // A camera that sees the mask edge-on cannot map screen points into it:
    // no point is in the hole, and the hole keeps its last place.
    Ref<SceneNode> fine = AddTarget(canvasNode_, "Fine", 522, 276, 100, 40)->Node();
    mask_->SetTargetRectTransform(RectOf(fine));
    RectOf(mask_->Node())->LocalRotation(Quaternion::Euler(0, 90, 0));
    RectOf(fine)->anchoredPosition({600, 300});
    Frame();
    EXPECT_FALSE(mask_->IsTargetRectContainsScreenPoint({522, 276}));
    ExpectRect(mask_->GetTargetRect(), {10, 20, 100, 40});

    // A destroyed camera counts as none.
    RectOf(mask_->Node())->LocalRotation(Quaternion::Identity);
    DestroyImmediate(camera_->Node());
    Frame();
    EXPECT_FALSE(mask_->isValid());
    EXPECT_FALSE(mask_->IsTargetRectContainsScreenPoint({572, 296}));
}

}  // namespace
