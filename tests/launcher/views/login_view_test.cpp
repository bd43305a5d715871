#include "launcher/login_view.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "launcher/launcher_templates.h"
#include "launcher/login_canvas_adapter.h"
#include "launcher/native_main.h"
#include "launcher/pnl_grading_tip_cs.h"
#include "platform/engine/object_template.h"
#include "platform/math/vector3.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/launcher/views/views_test_support.h"

namespace {

using Engine::Ref;
using Engine::SceneNode;
using Engine::Vector3;
using NativeScripts::LoginView;

// A login view under a root canvas, with a background image and labels.
class LoginViewTest : public ViewsTesting::ViewsTest {
protected:
    // The logo and the two buttons are left unwired; tests that need them add them. Wiring after
    // AddComponent is early enough, because the view does its layout work only when a frame is
    // stepped.
    LoginViewTest()
    {
        canvasRoot_ = MakeCanvasRoot();
        view_ = UiChild(canvasRoot_, "login_view")->AddComponent<LoginView>();
        view_->m_BgImg = UiChild(view_->Node(), "BgImg")->AddComponent<Engine::UI::Image>();
        view_->m_LoginProcessTxt = Label("ProcessTxt");
        view_->m_VersionTxt = Label("VersionTxt");
        view_->m_WarningTxt = Label("WarningTxt");
        view_->m_AgeTxt = Label("AgeTxt");
        view_->m_DelayTipTxt = Label("DelayTipTxt");
    }

    Ref<Engine::UI::Text> Label(const std::string& name)
    {
        Ref<Engine::UI::Text> label = UiChild(view_->Node(), name)->AddComponent<Engine::UI::Text>();
        // A marker text: a label that still reads "old" was not touched by the setter under test.
        label->text("old");
        return label;
    }

    Vector3 BackgroundScale() const { return view_->m_BgImg->GetTransform()->LocalScale(); }

    Ref<SceneNode> canvasRoot_;
    Ref<LoginView> view_;
};

TEST_F(LoginViewTest, StepAndVersionLines)
{
    view_->SetLoginProcess("005");
    EXPECT_EQ(view_->m_LoginProcessTxt->text(), "(S005)");
    view_->SetVersionTip("1.0.3");
    // The version in brackets is that of the running app, 1.2.0, and does not come from the
    // argument.
    EXPECT_EQ(view_->m_VersionTxt->text(), "V1.0.3 (1.2.0)");
    view_->ShowDelayTip("正在初始化游戏...");
    EXPECT_EQ(view_->m_DelayTipTxt->text(), "正在初始化游戏...");
}

struct TipsCase {
    const char* sdk;
    const char* warning;
    const char* age;
};

class LoginViewTipsTest : public LoginViewTest, public ::testing::WithParamInterface<TipsCase> {};

// An empty text, a null and an absent key all count as no tip, so the label keeps what it had and
// is not blanked.
TEST_P(LoginViewTipsTest, EmptyOrMissingTipsKeepTheLabels)
{
    const TipsCase& tips = GetParam();
    LoadSdk(tips.sdk);
    view_->SetWarningTip();
    view_->SetAgeTip();
    EXPECT_EQ(view_->m_WarningTxt->text(), tips.warning);
    EXPECT_EQ(view_->m_AgeTxt->text(), tips.age);
}

INSTANTIATE_TEST_SUITE_P(Sdk, LoginViewTipsTest,
                         ::testing::Values(TipsCase{R"({"warningTip":"W","ageTip":"A"})", "W", "A"},
                                           TipsCase{R"({"warningTip":"","ageTip":""})", "old", "old"},
                                           TipsCase{R"({"warningTip":null})", "old", "old"},
                                           TipsCase{R"({})", "old", "old"}));

TEST_F(LoginViewTest, UnwiredFieldsAreSkipped)
{
    LoadSdk(R"({"gradingTip":"G","warningTip":"W","ageTip":"A"})");
    // Has no fields wired and no canvas above it, so each call below meets only empty references.
    Ref<LoginView> bare = SceneNode::Create("bare")->AddComponent<LoginView>();
    bare->SetLoginProcess("001");
    bare->SetVersionTip("1.0.3");
    bare->SetWarningTip();
    bare->SetAgeTip();
    bare->ShowDelayTip("tip");
    bare->ShowGradingTip();
    bare->ShowCustomerServiceBtn();
    // The first frame runs the initialisation and the second the recurring work; both have to cope
    // with the empty fields.
    player_.StepFrames(2);
    // There is no state to compare. Getting here without a crash or an exception is the result.
    SUCCEED();
}

TEST_F(LoginViewTest, BeforeItsFirstFrameSizesTheLogoHidesTheButtonsAndAdaptsTheCanvas)
{
    // Wired before the first frame, because that is when the logo is sized and the buttons are
    // hidden.
    view_->m_LogoImg = UiChild(view_->Node(), "LogoImg")->AddComponent<Engine::UI::Image>();
    view_->m_LogoImg->sprite(SpriteOfSize(64.0f, 32.0f));
    view_->m_GradingBtn = UiChild(view_->Node(), "GradingBtn")->AddComponent<UIButton>();
    view_->m_CustomerServiceBtn = UiChild(view_->Node(), "CustomerServiceBtn")->AddComponent<UIButton>();

    player_.StepFrame();
    // The logo takes the size of its sprite, 64 x 32. The size is a property of the rect
    // transform, hence the cast from the general transform.
    const Engine::Vector2 logoSize =
        Engine::RefCast<Engine::UI::RectTransform>(view_->m_LogoImg->GetTransform())->sizeDelta();
    EXPECT_EQ(logoSize.x, 64.0f);
    EXPECT_EQ(logoSize.y, 32.0f);
    EXPECT_FALSE(view_->m_GradingBtn->Node()->ActiveSelf());
    EXPECT_FALSE(view_->m_CustomerServiceBtn->Node()->ActiveSelf());
    // The adapter goes on the node of the root canvas and not on the view's own node.
    EXPECT_TRUE(canvasRoot_->GetComponent<NativeScripts::LoginCanvasAdapter>());
}

struct GradingCase {
    const char* sdk;
    bool shown;
};

class LoginViewGradingTest : public LoginViewTest, public ::testing::WithParamInterface<GradingCase> {};

TEST_P(LoginViewGradingTest, GradingButtonShowsOnlyWithAGradingText)
{
    view_->m_GradingBtn = UiChild(view_->Node(), "GradingBtn")->AddComponent<UIButton>();
    // Stepped first because this frame hides the button, so a visible button afterwards can only
    // be the work of ShowGradingTip.
    player_.StepFrame();
    LoadSdk(GetParam().sdk);
    view_->ShowGradingTip();
    // The customer service button is not wired here; the call must do nothing and leave the
    // grading button as it is.
    view_->ShowCustomerServiceBtn();
    EXPECT_EQ(view_->m_GradingBtn->Node()->ActiveSelf(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Sdk, LoginViewGradingTest,
                         ::testing::Values(GradingCase{R"({"gradingTip":"G"})", true},
                                           GradingCase{R"({"gradingTip":""})", false}, GradingCase{R"({})", false}));

// ---- background fit

struct FitCase {
    const char* name;
    int32_t screenWidth;
    int32_t screenHeight;
    float spriteWidth;
    float spriteHeight;
    // The canvas scale factor, which enlarges the image on screen and so reduces the scale the
    // image itself needs.
    float scaleFactor;
    bool worldSpace;
    float expected;
};

class LoginViewFitTest : public LoginViewTest, public ::testing::WithParamInterface<FitCase> {};

// The scale is the larger of screen width / sprite width and screen height / sprite height,
// divided by the canvas factor. TallScreen: 2400 / 1920 = 1.25 beats 1080 / 1080 = 1.
// ScaledCanvas: 1080 / 360 = 3, divided by 2, gives 1.5. LargeSprite would need only about 0.7 but
// stays at 1. In world space the factor is left out: 1080 / 540 = 2.
TEST_P(LoginViewFitTest, BackgroundCoversTheScreen)
{
    const FitCase& fit = GetParam();
    SetScreen(fit.screenWidth, fit.screenHeight);
    if (fit.worldSpace) {
        canvasRoot_->GetComponent<Engine::UI::Canvas>()->renderMode(Engine::UI::RenderMode::WorldSpace);
        // A world space canvas takes its factor from this setting, so the same test value has to
        // be given here.
        canvasRoot_->GetComponent<Engine::UI::CanvasScaler>()->dynamicPixelsPerUnit(fit.scaleFactor);
    } else {
        canvasRoot_->GetComponent<Engine::UI::CanvasScaler>()->scaleFactor(fit.scaleFactor);
    }
    view_->m_BgImg->sprite(SpriteOfSize(fit.spriteWidth, fit.spriteHeight));

    player_.StepFrame();
    // Confirms that the canvas really has the factor. Otherwise the world space case could pass
    // merely because the factor was 1.
    ASSERT_EQ(canvasRoot_->GetComponent<Engine::UI::Canvas>()->scaleFactor(), fit.scaleFactor);
    EXPECT_EQ(BackgroundScale(), Vector3(fit.expected, fit.expected, fit.expected));
}

// The last argument names each test after its row; GoogleTest accepts only letters, digits and
// underscores in such names, so a row's name may hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Screens, LoginViewFitTest,
    ::testing::Values(FitCase{"TallScreen", 1080, 2400, 1080.0f, 1920.0f, 1.0f, false, 1.25f},
                      FitCase{"LargeSprite", 1080, 1920, 2048.0f, 2732.0f, 1.0f, false, 1.0f},
                      FitCase{"ExactCover", 1080, 1920, 1080.0f, 1920.0f, 1.0f, false, 1.0f},
                      FitCase{"ScaledCanvas", 1080, 1920, 360.0f, 640.0f, 2.0f, false, 1.5f},
                      FitCase{"WideScreen", 2400, 1080, 1080.0f, 1920.0f, 1.0f, false, 2400.0f / 1080.0f},
                      FitCase{"WorldSpaceIgnoresTheFactor", 1080, 1920, 540.0f, 960.0f, 2.0f, true, 2.0f}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST_F(LoginViewTest, FitRunsAgainOnlyWhenTheScreenSizeChanges)
{
    SetScreen(1080, 2400);
    view_->m_BgImg->sprite(SpriteOfSize(1080.0f, 1920.0f));
    player_.StepFrame();
    ASSERT_EQ(BackgroundScale(), Vector3(1.25f, 1.25f, 1.25f));

    // A value that no fit would produce here, so it survives only if no fit runs in the next
    // frame.
    view_->m_BgImg->GetTransform()->LocalScale(Vector3(7.0f, 7.0f, 7.0f));
    player_.StepFrame();
    EXPECT_EQ(BackgroundScale(), Vector3(7.0f, 7.0f, 7.0f));

    SetScreen(1080, 1920);
    player_.StepFrame();
    // The new size calls for 1920 / 1920 = 1, and the marker is overwritten.
    EXPECT_EQ(BackgroundScale(), Vector3(1.0f, 1.0f, 1.0f));
}

TEST_F(LoginViewTest, FitPausesWhileTheViewIsDisabled)
{
    view_->m_BgImg->sprite(SpriteOfSize(1080.0f, 1920.0f));
    player_.StepFrame();
    view_->Enabled(false);
    SetScreen(1080, 2400);
    player_.StepFrame();
    // The taller screen would need 1.25, but the disabled view leaves the earlier result in place.
    EXPECT_EQ(BackgroundScale(), Vector3(1.0f, 1.0f, 1.0f));

    view_->Enabled(true);
    player_.StepFrame();
    // The change made while the view was off is still noticed, so the size has to be compared with
    // that of the last fit: 2400 / 1920 = 1.25.
    EXPECT_EQ(BackgroundScale(), Vector3(1.25f, 1.25f, 1.25f));
}

// A fit that cannot be computed leaves the scale alone and is tried again
// on a later frame, once what it needs is there.
TEST_F(LoginViewTest, FitIsSkippedUntilTheSpriteHasASize)
{
    SetScreen(1080, 2400);
    view_->m_BgImg->GetTransform()->LocalScale(Vector3(3.0f, 3.0f, 3.0f));
    player_.StepFrame();
    EXPECT_EQ(BackgroundScale(), Vector3(3.0f, 3.0f, 3.0f));  // no sprite

    Ref<Engine::Texture2D> texture = Engine::NewObject<Engine::Texture2D>(4, 4);
    view_->m_BgImg->sprite(Engine::Sprite::Create(texture, Engine::Rect(0.0f, 0.0f, 0.0f, 4.0f), {0.5f, 0.5f}));
    player_.StepFrame();
    EXPECT_EQ(BackgroundScale(), Vector3(3.0f, 3.0f, 3.0f));  // zero width

    view_->m_BgImg->sprite(SpriteOfSize(1080.0f, 1920.0f));
    player_.StepFrame();
    EXPECT_EQ(BackgroundScale(), Vector3(1.25f, 1.25f, 1.25f));
}

// The fit needs only the canvas's own scale factor: a canvas that game code
// built without a scaler is fitted too.
TEST_F(LoginViewTest, CanvasWithoutAScalerIsFitted)
{
    Engine::DestroyImmediate(canvasRoot_->GetComponent<Engine::UI::CanvasScaler>());
    canvasRoot_->GetComponent<Engine::UI::Canvas>()->scaleFactor(2.0f);
    SetScreen(1080, 1920);
    view_->m_BgImg->sprite(SpriteOfSize(360.0f, 640.0f));
    player_.StepFrame();
    EXPECT_EQ(BackgroundScale(), Vector3(1.5f, 1.5f, 1.5f));
}

TEST_F(LoginViewTest, FitIsSkippedWithoutACanvasOrBackground)
{
    // Stands outside any canvas but has a background with a sprite. The fixture's view is the
    // reverse case, with a canvas and no background.
    Ref<LoginView> detached = SceneNode::Create("detached_view")->AddComponent<LoginView>();
    detached->m_BgImg = SceneNode::Create("bg", Engine::TypeOf<Engine::UI::RectTransform>())
                            ->AddComponent<Engine::UI::Image>();
    detached->m_BgImg->sprite(SpriteOfSize(10.0f, 10.0f));
    view_->m_BgImg.Reset();
    SetScreen(1080, 2400);
    player_.StepFrame();
    // Without the canvas check, the 10 x 10 sprite would have been scaled up to 2400 / 10 = 240.
    // For the fixture's view, surviving the frame is enough.
    EXPECT_EQ(detached->m_BgImg->GetTransform()->LocalScale(), Vector3(1.0f, 1.0f, 1.0f));
}

// ---- grading panel through the launcher

class LoginViewLauncherTest : public ViewsTesting::ViewsTest {
protected:
    LoginViewLauncherTest()
    {
        const NativeScripts::LauncherTemplates templates = NativeScripts::RegisterLauncherTemplates();
        // The launcher component only serves the panel here: disabled before
        // its first frame, so the start-up road does not run.
        launcher_ = SceneNode::Create("launcher")->AddComponent<NativeScripts::NativeMain>();
        launcher_->Enabled(false);
        // The view gets its panel through the launcher, so the template has to be set before the
        // first click.
        launcher_->gradingTipAssets = templates.gradingTip;
        // Loaded before ShowGradingTip below, which shows the button only when there is a grading
        // text.
        LoadSdk(R"({"gradingTip":"G"})");
        view_ = Engine::Instantiate(templates.login)->GetTransform()->Find("login_view")->GetComponent<LoginView>();
        // The first frame hides the button, so the view is asked to show it only afterwards.
        player_.StepFrame();
        view_->ShowGradingTip();
    }

    // Looked up by node name on each call, so the result follows the panel's creation and
    // destruction.
    Ref<SceneNode> Panel() const { return SceneNode::Find("gradingTipView"); }

    Ref<NativeScripts::NativeMain> launcher_;
    Ref<LoginView> view_;
};

TEST_F(LoginViewLauncherTest, ClicksWithinOneSecondOpenThePanelOnce)
{
    ASSERT_TRUE(view_->m_GradingBtn->Node()->ActiveInHierarchy());
    view_->m_GradingBtn->Press();
    // The panel must exist right after the click, without a frame in between.
    ASSERT_TRUE(Panel());
    // Gives the panel its first frame before its text and its canvas adapter are checked.
    player_.StepFrame();
    Ref<NativeScripts::PnlGradingTipCs> panel = Panel()->GetComponent<NativeScripts::PnlGradingTipCs>();
    EXPECT_EQ(panel->content->text(), "G");
    EXPECT_TRUE(panel->Node()->GetComponent<NativeScripts::LoginCanvasAdapter>());

    panel->btnClose->Press();
    // Closing only hides the panel, so the reference stays usable and a later click can show the
    // same node again.
    EXPECT_FALSE(panel->Node()->ActiveSelf());

    player_.Clock().Advance(0.5);
    view_->m_GradingBtn->Press();
    // Half a second after the first click is within the one-second wait, so this click is dropped.
    EXPECT_FALSE(panel->Node()->ActiveSelf());

    // Now at least 1.1 seconds after the first click, but only 0.6 after the dropped one. The
    // panel opens, so the wait runs from the last accepted click and a dropped click does not
    // extend it.
    player_.Clock().Advance(0.6);
    view_->m_GradingBtn->Press();
    EXPECT_TRUE(panel->Node()->ActiveSelf());
}

TEST_F(LoginViewLauncherTest, DestroyingTheViewDestroysThePanel)
{
    view_->m_GradingBtn->Press();
    ASSERT_TRUE(Panel());
    // The destruction is deferred, so the panel is looked for only after the next frame. It must
    // not outlive the view that opened it.
    Engine::Destroy(view_->Node());
    player_.StepFrame();
    EXPECT_FALSE(Panel());
}

}  // namespace
