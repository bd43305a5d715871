// CameraHorizontalFieldController: orthographic and perspective fitting at
// several view sizes, the recompute triggers, the camera's own values given
// back, and views without size or without a camera.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/scene_node.h"
#include "platform/engine/screen.h"
#include "platform/engine/testing/test_player.h"
#include "platform/render/camera.h"
#include "widgets/scene/camera_horizontal_field_controller.h"

namespace {

using Engine::Camera;
using Engine::Ref;
using Engine::SceneNode;
using Controller = CameraHorizontalFieldController;

// The vertical field of view that keeps `horizontal` degrees across a W x H
// view, worked in double.
float VerticalFov(double horizontal, double width, double height)
{
    // Dividing by 360 rather than 180 halves the angle while turning it into radians, because the
    // tangent needs half the field. At 1080 x 1920, 160 degrees gives tan 80 = 5.671, times 1920 /
    // 1080 = 10.08, whose arc tangent is 84.34 degrees; doubled, that is 168.67.
    constexpr double kPi = 3.14159265358979323846;
    return static_cast<float>(2.0 * std::atan(std::tan(horizontal * kPi / 360.0) * height / width) * 180.0 / kPi);
}

// The camera gets its size 3 and field 50 before the controller joins the same node, so these are
// the values the controller must hand back when disabled. They also differ from the fitted results
// in these tests, which tells a fitted camera from an untouched one.
class CameraFieldTest : public ::testing::Test {
protected:
    CameraFieldTest()
    {
        Ref<SceneNode> node = SceneNode::Create("Camera");
        camera_ = node->AddComponent<Camera>();
        camera_->orthographicSize(3.0f);
        camera_->fieldOfView(50.0f);
        controller_ = node->AddComponent<Controller>();
    }

    // Only records the new view size; the camera follows when the test steps a frame or calls
    // DoCorrect. Inside the fixture this name hides the engine's class, hence the full
    // qualification.
    void Screen(int32_t width, int32_t height)
    {
        Engine::Screen::Width(width);
        Engine::Screen::Height(height);
    }

    // Declared first so that it exists before the constructor body creates nodes and outlives the
    // references below.
    Engine::TestPlayer player_;
    Ref<Camera> camera_;
    Ref<Controller> controller_;
};

TEST_F(CameraFieldTest, TheReferenceWidthSpansEveryScreen)
{
    struct Case {
        int32_t width, height;
        // 800 / 100 is a width of 8 units, and the size is half the height: 4 * height / width.
        // For 1920 x 1080 that is 4 * 0.5625 = 2.25.
        float orthographic;  // with the defaults: 800 px at 100 px per unit
    };
    // Neighbouring cases need different aspect ratios. 720 x 1280 and 1080 x 1920 share one, so
    // placed side by side they would give equal fields of view and fail the check against the
    // previous value.
    for (const Case& c : {Case{720, 1280, 7.1111f}, Case{1080, 2400, 8.8889f}, Case{1080, 1920, 7.1111f},
                          Case{1920, 1080, 2.25f}, Case{1, 1, 4.0f}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Screen(c.width, c.height);
        // The previous pass left the camera in perspective.
        camera_->orthographic(true);
        player_.StepFrame();
        EXPECT_NEAR(camera_->orthographicSize(), c.orthographic, 1e-4f);
        EXPECT_NEAR(controller_->CalculateOrthographicSize(), c.orthographic, 1e-4f);
        // Switching to perspective recomputes in the next frame.
        camera_->orthographic(false);
        // The setter alone leaves the field as it was: 50 in the first pass, later the fit for the
        // previous view.
        const float before = camera_->fieldOfView();
        player_.StepFrame();
        EXPECT_NEAR(camera_->fieldOfView(), VerticalFov(160.0, c.width, c.height), 1e-3f);
        EXPECT_NE(camera_->fieldOfView(), before);
    }
    // The mode stays perspective here, so the new screen size alone has to trigger the recompute
    // from 160 to 168.67 degrees.
    Screen(1080, 1920);
    player_.StepFrame();
    EXPECT_NEAR(camera_->fieldOfView(), 168.67f, 0.01f);
}

TEST_F(CameraFieldTest, PropertyChangesAndTheViewPointSizeRecompute)
{
    Screen(1000, 1000);
    camera_->orthographic(true);
    player_.StepFrame();
    EXPECT_NEAR(camera_->orthographicSize(), 4.0f, 1e-5f);

    // Each setter marks a recompute due (the camera was changed behind the
    // controller's back and is set again).
    camera_->orthographicSize(1.0f);
    // 800 / 50 is 16 units across, so a square view needs a half height of 8. The camera still
    // reads 1 until the frame runs.
    controller_->referencePixelsPerUnit(50.0f);
    EXPECT_EQ(camera_->orthographicSize(), 1.0f) << "applied in the frame";
    player_.StepFrame();
    EXPECT_NEAR(camera_->orthographicSize(), 8.0f, 1e-5f);
    // 400 / 50 is 8 units across, which brings the square view back to 4.
    controller_->referenceResolutionWidth(400.0f);
    player_.StepFrame();
    EXPECT_NEAR(camera_->orthographicSize(), 4.0f, 1e-5f);

    // From here the rectangle replaces the screen as the view: 4 * 1280 / 720 = 7.1111, although
    // the screen is still square.
    controller_->ctrlType(Controller::EControllerType::ViewPoint);
    player_.StepFrame();
    EXPECT_NEAR(camera_->orthographicSize(), 4.0f * 1280.0f / 720.0f, 1e-4f) << "720 x 1280 by default";
    controller_->rectHeight(2160);
    player_.StepFrame();
    EXPECT_NEAR(camera_->orthographicSize(), 12.0f, 1e-4f);
    // Were the screen counted, 500 x 2000 would give 4 * 4 = 16 instead of 12.
    Screen(500, 2000);
    player_.StepFrame();
    EXPECT_NEAR(camera_->orthographicSize(), 12.0f, 1e-4f) << "the screen does not count in ViewPoint mode";

    camera_->orthographic(false);
    controller_->horizontalFoV(90.0f);
    player_.StepFrame();
    EXPECT_NEAR(camera_->fieldOfView(), VerticalFov(90.0, 720, 2160), 1e-3f);

    // DoCorrect applies at once.
    controller_->rectWeight(2160);
    // No frame is stepped between the setter and the check. rectWeight serves as the rectangle's
    // width, so the view is now 2160 x 2160 and the vertical field equals the horizontal 90
    // degrees.
    controller_->DoCorrect();
    EXPECT_NEAR(camera_->fieldOfView(), 90.0f, 1e-3f);
}

TEST_F(CameraFieldTest, DisablingGivesTheCameraItsOwnValuesBack)
{
    Screen(720, 1280);
    camera_->orthographic(true);
    player_.StepFrames(2);
    camera_->orthographic(false);
    player_.StepFrame();
    // Both values must have been fitted first, or the restore checks below would pass without any
    // restoring.
    ASSERT_NE(camera_->orthographicSize(), 3.0f);
    ASSERT_NE(camera_->fieldOfView(), 50.0f);
    controller_->Enabled(false);
    EXPECT_EQ(camera_->orthographicSize(), 3.0f);
    EXPECT_EQ(camera_->fieldOfView(), 50.0f);
    // Further frames must not fit the camera again while the controller is disabled.
    player_.StepFrames(2);
    EXPECT_EQ(camera_->fieldOfView(), 50.0f);

    // Enabled again, it takes the values of that moment.
    camera_->fieldOfView(70.0f);
    controller_->Enabled(true);
    player_.StepFrame();
    EXPECT_NEAR(camera_->fieldOfView(), VerticalFov(160.0, 720, 1280), 1e-3f);
    // The value given back is 70, set while the controller was off, and not the 50 from the first
    // time it was enabled.
    controller_->Enabled(false);
    EXPECT_EQ(camera_->fieldOfView(), 70.0f);
}

TEST_F(CameraFieldTest, AViewWithoutSizeOrABadResultKeepsTheLastValues)
{
    Screen(720, 1280);
    camera_->orthographic(true);
    player_.StepFrame();
    const float fitted = camera_->orthographicSize();
    for (auto [width, height] : {std::pair{0, 1280}, std::pair{720, 0}, std::pair{-5, -5}, std::pair{0, 0}}) {
        Screen(width, height);
        player_.StepFrame();
        EXPECT_EQ(camera_->orthographicSize(), fitted);
        // Zero is the answer for a view without size; it is returned to the caller but not written
        // to the camera.
        EXPECT_EQ(controller_->CalculateOrthographicSize(), 0.0f);
        camera_->orthographic(false);
        player_.StepFrame();
        // No valid view has been fitted in perspective yet, so the last value is still the
        // camera's own 50.
        EXPECT_EQ(camera_->fieldOfView(), 50.0f);
        camera_->orthographic(true);
    }
    Screen(1920, 1080);
    player_.StepFrame();
    EXPECT_NEAR(camera_->orthographicSize(), 2.25f, 1e-5f) << "a valid size applies again";

    // Pixels per unit of 0 or NaN give no finite size: nothing changes.
    for (float ppu : {0.0f, std::numeric_limits<float>::quiet_NaN()}) {
        controller_->referencePixelsPerUnit(ppu);
        player_.StepFrame();
        EXPECT_NEAR(camera_->orthographicSize(), 2.25f, 1e-5f);
    }
}

TEST_F(CameraFieldTest, WithoutACameraOnlyTheViewSizeIsRecorded)
{
    Screen(720, 1280);
    // This node has no camera, yet the controller still computes a size from the screen seen in
    // the frame.
    Ref<Controller> lone = SceneNode::Create("Lone")->AddComponent<Controller>();
    player_.StepFrame();
    EXPECT_NEAR(lone->CalculateOrthographicSize(), 7.1111f, 1e-4f);
    // Neither call has a camera to write to; the test only needs them to return.
    lone->DoCorrect();
    lone->Enabled(false);
    // A camera destroyed under an enabled controller.
    Engine::DestroyImmediate(camera_);
    Screen(1080, 1920);
    player_.StepFrame();
    // Disabling would normally give the camera its values back, but that camera is gone, so this
    // must cope with the dead reference.
    controller_->Enabled(false);
    EXPECT_NEAR(controller_->CalculateOrthographicSize(), 7.1111f, 1e-4f);
}

}  // namespace
