/*
 * Checks the conversions between screen points, world points and a rect's local points, with no
 * camera, a perspective one and an orthographic one, and then the nearest-rect lookup and pixel
 * snapping. The tests share one target rect under the 800 x 600 canvas, whose centre is at screen
 * (400, 300). A mapping prepared in advance must agree with the step-by-step conversion and notice
 * when its inputs have changed. Conversions that fail return false and leave the output as it was.
 */
#include "platform/ui/rect_transform_utility.h"

#include <functional>
#include <iterator>

#include "platform/engine/screen.h"
#include "platform/engine/transform.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::UITest;

class RectTransformUtilityTest : public UITest {
protected:
    RectTransformUtilityTest()
    {
        // On the overlay canvas one unit is one pixel, so the target covers x 450 to 550 and y 325
        // to 375 on screen.
        rect_ = RectOf(AddRectNode(canvasNode_, "Target"));
        rect_->sizeDelta({100, 50});
        rect_->anchoredPosition({100, 50});  // centre on screen (500, 350)
    }

    // Tests that go through a camera pass a wider tolerance, since projecting a point and bringing
    // it back costs float precision.
    static void ExpectNear(const Vector2& actual, const Vector2& expected, float tolerance = 1e-3f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
    }

    Ref<Camera> MakeCamera(const Vector3& position, const Quaternion& rotation = Quaternion::Identity)
    {
        Ref<SceneNode> node = SceneNode::Create("Camera");
        node->GetTransform()->Position(position);
        node->GetTransform()->Rotation(rotation);
        return node->AddComponent<Camera>();
    }

    Ref<RectTransform> rect_;
};

TEST_F(RectTransformUtilityTest, OverlayPointsMapLinearlyIntoTheRect)
{
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect_, {510, 340}, {}, local));
    // Measured from the pivot at screen (500, 350): 510 - 500 = 10 and 340 - 350 = -10.
    ExpectNear(local, {10, -10});
    // The lower edges count as inside and the right edge as outside, so two rects side by side do
    // not both contain a point on their shared edge.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rect_, {450, 325}, {}));   // bottom-left corner
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rect_, {550, 350}, {}));  // right edge
    EXPECT_TRUE(RectTransformUtility::WorldToScreenPoint({}, {1, 2, 3}).Equals({1, 2}));

    // Turned edge-on, the rect's plane never meets the line.
    rect_->LocalRotation(Quaternion::Euler(0, 90, 0));
    // A marker value: it shows below that a failed conversion does not write its output.
    local = {7, 7};
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect_, {510, 340}, {}, local));
    EXPECT_TRUE(local.Equals({7, 7}));
}

TEST_F(RectTransformUtilityTest, PerspectivePointsMeetTheRectsPlane)
{
    // At distance 10 a 90 degree view reaches 10 x tan 45 = 10 units up from the centre, which
    // fills half the screen height of 300 pixels. The canvas is fitted to that view, so the screen
    // corner (800, 600) is still the local point (400, 300).
    Ref<Camera> camera = MakeCamera({0, 0, -10});
    camera->fieldOfView(90.0f);
    canvas_->planeDistance(10.0f);
    canvas_->worldCamera(camera);
    canvas_->renderMode(RenderMode::ScreenSpaceCamera);
    Ref<RectTransform> canvasRect = RectOf(canvasNode_);
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(canvasRect, {800, 600}, camera, local));
    ExpectNear(local, {400, 300}, 0.05f);
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect_, {500, 350}, camera, local));
    ExpectNear(local, {0, 0}, 0.05f);
    // The way back: the centre of the target must land on the pixel the line above started from.
    const Vector2 screen = RectTransformUtility::WorldToScreenPoint(camera, rect_->Position());
    ExpectNear(screen, {500, 350}, 0.05f);
}

TEST_F(RectTransformUtilityTest, OrthographicPointsAreLinearAndBehindTheCameraIsNothing)
{
    canvas_->renderMode(RenderMode::WorldSpace);
    Ref<RectTransform> world = RectOf(canvasNode_);
    world->Position({0, 0, 0});
    // One canvas unit is 0.01 world units, so a local coordinate is 100 times the world distance
    // from the canvas centre.
    world->LocalScale({0.01f, 0.01f, 0.01f});
    Ref<Camera> camera = MakeCamera({0, 0, -10});
    camera->orthographic(true);
    camera->orthographicSize(3.0f);
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(world, {800, 300}, camera, local));
    ExpectNear(local, {400, 0}, 0.05f);  // x = 3 x 4/3 = 4 world units = 400 local units

    Ref<Camera> away = MakeCamera({0, 0, 10});  // looks along +z, away from the canvas
    // The canvas plane at z = 0 lies 10 units behind this camera. A line extended backwards would
    // meet it, so the direction has to be checked as well.
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(world, {400, 300}, away, local));
}

TEST_F(RectTransformUtilityTest, APreparedMappingMapsLikeTheWorldPointUntilSomethingItTookChanges)
{
    Ref<Camera> camera = MakeCamera({0, 0, -10});
    camera->fieldOfView(90.0f);
    canvas_->planeDistance(10.0f);
    canvas_->worldCamera(camera);
    canvas_->renderMode(RenderMode::ScreenSpaceCamera);
    // Turned away from the screen plane, so that perspective matters and a plain scale and offset
    // could not give the right points.
    rect_->LocalRotation(Quaternion::Euler(0, 20, 0));
    // The expected local point the long way: the world point, then back.
    auto expected = [&](const Vector2& screen, const Ref<Camera>& with) {
        Vector3 world;
        EXPECT_TRUE(RectTransformUtility::ScreenPointToWorldPointInRectangle(rect_, screen, with, world));
        return Vector2(rect_->InverseTransformPoint(world));
    };
    // The null camera stands for the overlay case, where the screen point is used as a world x and
    // y directly.
    for (const Ref<Camera>& with : {camera, Ref<Camera>()}) {
        const RectTransformUtility::ScreenToLocalMapping mapping(rect_, with);
        EXPECT_TRUE(mapping.Matches(rect_, with));
        // The last two points lie outside the target; mapping works on the rect's whole plane, not
        // just within its edges.
        for (const Vector2 screen : {Vector2(500, 350), Vector2(123, 456), Vector2(799, 1)}) {
            Vector2 local;
            ASSERT_TRUE(mapping.ToLocal(screen, local));
            EXPECT_TRUE(local.Equals(expected(screen, with))) << screen.x << ", " << screen.y;
        }
    }

    // The changes are not undone, so each one adds to those before it. The re-parent comes last
    // because it takes the rect out from under the canvas, after which the plane distance would no
    // longer move it.
    const std::function<void()> changes[] = {
        [&] { canvas_->planeDistance(12.0f); },                              // the rect's ancestor moves
        [&] { camera->GetTransform()->Position({1, 0, -10}); },              // the camera moves
        [&] { camera->fieldOfView(60.0f); },                                 // a camera setting
        [&] { Screen::Width(1024); },                                        // the screen
        [&] { rect_->SetParent(canvasNode_->GetTransform()->Parent()); },  // a re-parent
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        // Prepared anew for each change, so a mismatch can come only from the change that follows.
        const RectTransformUtility::ScreenToLocalMapping mapping(rect_, camera);
        ASSERT_TRUE(mapping.Matches(rect_, camera));
        changes[i]();
        EXPECT_FALSE(mapping.Matches(rect_, camera)) << "change " << i;
    }
    const RectTransformUtility::ScreenToLocalMapping fresh(rect_, camera);
    rect_->sizeDelta({300, 300});  // a size is no placement
    EXPECT_TRUE(fresh.Matches(rect_, camera));
    // A mapping belongs to the rect and camera it was prepared with; another camera or another
    // rect must not match.
    EXPECT_FALSE(fresh.Matches(rect_, MakeCamera({0, 0, -10})));
    EXPECT_FALSE(fresh.Matches(RectOf(canvasNode_), camera));
    Vector2 untouched{7, 7};
    // A default-constructed mapping has no rect, so it maps nothing and leaves the output alone.
    EXPECT_FALSE(RectTransformUtility::ScreenToLocalMapping().ToLocal({1, 1}, untouched));
    EXPECT_TRUE(untouched.Equals({7, 7}));
}

// The search begins at the node itself and climbs: Below and Plain have no rect transform, so
// Below finds the target two levels up. A loose node and a null one both give null.
TEST_F(RectTransformUtilityTest, TheNearestRectTransformIsAtOrAboveTheNode)
{
    Ref<SceneNode> plain = SceneNode::CreateChild(rect_->Node(), "Plain");
    Ref<SceneNode> below = SceneNode::CreateChild(plain, "Below");
    EXPECT_EQ(RectTransformUtility::NearestRectTransform(below), rect_);
    EXPECT_EQ(RectTransformUtility::NearestRectTransform(rect_->Node()), rect_);
    EXPECT_TRUE(RectTransformUtility::HasRectTransform(rect_->Node()));
    EXPECT_FALSE(RectTransformUtility::HasRectTransform(plain));
    EXPECT_FALSE(RectTransformUtility::NearestRectTransform(SceneNode::Create("Loose")));
    EXPECT_FALSE(RectTransformUtility::NearestRectTransform(Ref<SceneNode>()));
}

TEST_F(RectTransformUtilityTest, PixelPerfectCanvasesSnapTheCornersToWholePixels)
{
    rect_->sizeDelta({10.4f, 10.6f});
    rect_->anchoredPosition({0.3f, 0.2f});  // corners on screen (395.1, 294.9) and (405.5, 305.5)
    const Rect unsnapped = rect_->rect();
    // Without pixel-perfect the rect comes back exactly, hence the plain equality.
    EXPECT_TRUE(RectTransformUtility::PixelAdjustRect(rect_, canvas_) == unsnapped);

    canvas_->pixelPerfect(true);
    const Rect snapped = RectTransformUtility::PixelAdjustRect(rect_, canvas_);
    // Corners are rounded on screen and then taken back relative to the pivot at (400.3, 300.2):
    // 395.1 becomes 395 and 294.9 becomes 295, so the 10.4 x 10.6 rect grows to 11 x 11.
    EXPECT_NEAR(snapped.xMin(), 395 - 400.3f, 1e-3f);
    EXPECT_NEAR(snapped.yMin(), 295 - 300.2f, 1e-3f);
    EXPECT_NEAR(snapped.xMax(), 406 - 400.3f, 1e-3f);  // halves to even
    EXPECT_NEAR(snapped.yMax(), 306 - 300.2f, 1e-3f);

    // The pixel-perfect flag is still on, but a world-space canvas is not snapped.
    canvas_->renderMode(RenderMode::WorldSpace);
    EXPECT_TRUE(RectTransformUtility::PixelAdjustRect(rect_, canvas_) == unsnapped);
    EXPECT_TRUE(RectTransformUtility::PixelAdjustRect(Ref<RectTransform>(), canvas_) == Rect::Zero);
}

}  // namespace
}  // namespace Engine::UI
