/*
 * Checks the camera's conversions between world space, screen pixels and rays with numbers that
 * can be worked out by hand. The fixture sets a screen of 800 by 400 and puts the camera at (10,
 * 20, -100) looking along +z, so points at z = 0 are at depth 100. Screen points carry that depth
 * in z, which is what lets ScreenToWorldPoint undo the projection.
 */
#include "platform/render/camera.h"

#include <gtest/gtest.h>

#include "platform/engine/scene_node.h"
#include "platform/engine/screen.h"
#include "platform/engine/testing/test_player.h"
#include "platform/engine/transform.h"

namespace Engine {
namespace {

class CameraTest : public ::testing::Test {
protected:
    CameraTest()
    {
        Screen::Width(800);
        Screen::Height(400);
        node_ = SceneNode::Create("Camera");
        node_->GetTransform()->Position({10, 20, -100});
        camera_ = node_->AddComponent<Camera>();
    }

    static void ExpectNear(const Vector3& actual, const Vector3& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-2f);
        EXPECT_NEAR(actual.y, expected.y, 1e-2f);
        EXPECT_NEAR(actual.z, expected.z, 1e-2f);
    }

    TestPlayer player_;
    Ref<SceneNode> node_;
    Ref<Camera> camera_;
};

TEST_F(CameraTest, APointOnTheAxisLandsInTheMiddleOfTheViewport)
{
    ExpectNear(camera_->WorldToScreenPoint({10, 20, 0}), {400, 200, 100});
    // The viewport becomes the right half, 400 by 400 pixels starting at x = 400, so its aspect is
    // 1 and its middle is at x = 600.
    camera_->rect({0.5f, 0.0f, 0.5f, 1.0f});
    EXPECT_FLOAT_EQ(camera_->aspect(), 1.0f);
    ExpectNear(camera_->WorldToScreenPoint({10, 20, 0}), {600, 200, 100});
}

TEST_F(CameraTest, PerspectiveSpansTheFieldOfViewVertically)
{
    camera_->fieldOfView(90.0f);  // half height at distance d is d
    // The point is 100 above the camera at depth 100, where the half height is also 100, so it
    // lands on the top edge at y = 400.
    ExpectNear(camera_->WorldToScreenPoint({10, 120, 0}), {400, 400, 100});
    ExpectNear(camera_->WorldToScreenPoint({10 - 200, 20, 0}), {0, 200, 100});  // aspect 2
}

TEST_F(CameraTest, OrthographicSpansTwiceItsSizeWhateverTheDistance)
{
    camera_->orthographic(true);
    camera_->orthographicSize(50.0f);
    // The size is half the visible height: 50 above the camera's y of 20 is the top edge, at any
    // depth.
    ExpectNear(camera_->WorldToScreenPoint({10, 70, 0}), {400, 400, 100});
    ExpectNear(camera_->WorldToScreenPoint({10, 70, 900}), {400, 400, 1000});
}

TEST_F(CameraTest, ScreenToWorldInvertsWorldToScreenInBothProjections)
{
    // Turning about three axes makes the round trip depend on the full rotation and not just on
    // the camera's position.
    node_->GetTransform()->Rotation(Quaternion::Euler(10, 30, 5));
    for (bool orthographic : {false, true}) {
        camera_->orthographic(orthographic);
        const Vector3 world{37, -12, 40};
        ExpectNear(camera_->ScreenToWorldPoint(camera_->WorldToScreenPoint(world)), world);
    }
}

TEST_F(CameraTest, RaysStartOnTheNearPlaneAndRunThroughThePoint)
{
    camera_->fieldOfView(90.0f);
    const Ray ray = camera_->ScreenPointToRay({800, 200});
    EXPECT_NEAR(ray.origin.z, -100 + 0.3f, 1e-4f);
    // Dividing by direction.z turns the remaining depth of 99.7 into a length along the slanted
    // ray. At depth 100 the half width is 200, which gives x = 210.
    ExpectNear(ray.GetPoint((100.0f - 0.3f) / ray.direction.z), {210, 20, 0});  // right edge at distance 100

    camera_->orthographic(true);
    const Ray parallel = camera_->ScreenPointToRay({800, 200});
    ExpectNear(parallel.direction, {0, 0, 1});
    // The orthographic size is left at its default of 5, so with aspect 2 the right edge is 10
    // units from the camera.
    EXPECT_NEAR(parallel.origin.x, 10 + 5 * 2, 1e-4f);
}

}  // namespace
}  // namespace Engine
