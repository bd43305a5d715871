/*
 * Checks that the adapter sets the scaler's match value to 1, for height, when the display is
 * wider in proportion than the reference, and to 0, for width, otherwise. It acts as soon as it is
 * added or enabled, so no frame is stepped.
 */
#include "launcher/login_canvas_adapter.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/screen.h"
#include "tests/launcher/views/views_test_support.h"

namespace {

using Engine::Ref;
using NativeScripts::LoginCanvasAdapter;

struct ScreenCase {
    int32_t width;
    int32_t height;
    float match;
};

class LoginCanvasAdapterTest : public ViewsTesting::ViewsTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(LoginCanvasAdapterTest, MatchesHeightOnlyWhenWiderThanTheReference)
{
    const ScreenCase& screen = GetParam();
    SetScreen(screen.width, screen.height);
    Ref<Engine::SceneNode> root = MakeCanvasRoot();
    Ref<Engine::UI::CanvasScaler> scaler = root->GetComponent<Engine::UI::CanvasScaler>();
    // Neither of the two possible results, so the test fails if the adapter leaves the scaler
    // alone.
    scaler->matchWidthOrHeight(0.5f);

    root->AddComponent<LoginCanvasAdapter>();
    EXPECT_EQ(scaler->matchWidthOrHeight(), screen.match);
}

// The ratio of width to height decides: 2048 / 2732 is about 0.75 and gives 1, although the screen
// is upright. 1080 / 1920 = 0.5625 still gives 0.
INSTANTIATE_TEST_SUITE_P(Screens, LoginCanvasAdapterTest,
                         ::testing::Values(ScreenCase{1280, 720, 1.0f}, ScreenCase{720, 1280, 0.0f},
                                           ScreenCase{1080, 2400, 0.0f}, ScreenCase{1080, 1920, 0.0f},
                                           ScreenCase{2048, 2732, 1.0f}));

class LoginCanvasAdapterDisplayTest : public ViewsTesting::ViewsTest {};

// A canvas on a second display is fitted to that display, not the screen.
TEST_F(LoginCanvasAdapterDisplayTest, FollowsTheCanvasTargetDisplay)
{
    SetScreen(720, 1280);
    // The screen alone would give 0. Only the second display, which is wider than high, leads to
    // 1.
    Engine::Screen::Displays({Engine::Display{720, 1280}, Engine::Display{1920, 1080}});
    Ref<Engine::SceneNode> root = MakeCanvasRoot();
    // Display indexes start at 0, so this is the 1920 x 1080 one.
    root->GetComponent<Engine::UI::Canvas>()->targetDisplay(1);
    Ref<Engine::UI::CanvasScaler> scaler = root->GetComponent<Engine::UI::CanvasScaler>();

    root->AddComponent<LoginCanvasAdapter>();
    EXPECT_EQ(scaler->matchWidthOrHeight(), 1.0f);
}

TEST_F(LoginCanvasAdapterDisplayTest, UsesTheGivenCanvasAndSkipsWithoutOne)
{
    SetScreen(1280, 720);
    Ref<Engine::SceneNode> root = MakeCanvasRoot();
    Ref<Engine::SceneNode> elsewhere = Engine::SceneNode::Create("adapter");
    Ref<LoginCanvasAdapter> adapter = elsewhere->AddComponent<LoginCanvasAdapter>();  // no canvas: nothing
    EXPECT_FALSE(adapter->canvas);

    // Switching the component off and on makes it run again, with the canvas assigned in between.
    adapter->Enabled(false);
    adapter->canvas = root->GetComponent<Engine::UI::Canvas>();
    adapter->Enabled(true);
    EXPECT_EQ(root->GetComponent<Engine::UI::CanvasScaler>()->matchWidthOrHeight(), 1.0f);
}

}  // namespace
