/*
 * Builds copies of the launcher's screens from their templates and checks that each view component
 * sits on the expected node with its fields wired to the nodes of the right names. Registration
 * returns a handle per template and also makes the templates findable by name; both ways are used
 * here. The login screen and the grading tip are checked for a screen canvas of their own, while
 * the confirm dialog and the progress bar are placed under a login screen. One test steps a frame
 * to see the state after the login view has initialised itself.
 */
#include "launcher/launcher_templates.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/image_ex.h"
#include "launcher/login_canvas_adapter.h"
#include "launcher/login_view.h"
#include "launcher/pnl_confirm_cs.h"
#include "launcher/pnl_grading_tip_cs.h"
#include "launcher/progress_bar_view.h"
#include "platform/engine/object_template.h"
#include "platform/math/vector3.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "tests/launcher/views/views_test_support.h"

namespace {

using Engine::Ref;
using Engine::SceneNode;

// A wired field: alive, on the node of that name.
template <class T>
void ExpectWired(const Ref<T>& field, const std::string& nodeName)
{
    // Fatal only for this helper: it protects the dereference below, and the calling test goes on
    // to its next field. The node name is added because failures from all callers report this same
    // place.
    ASSERT_TRUE(field) << nodeName;
    // Decided at compile time, so a node is asked for its own name and a component for that of its
    // node, and neither branch has to compile for the other kind.
    if constexpr (std::is_same_v<T, SceneNode>) {
        EXPECT_EQ(field->Name(), nodeName);
    } else {
        EXPECT_EQ(field->Node()->Name(), nodeName);
    }
}

class LauncherTemplatesTest : public ViewsTesting::ViewsTest {
protected:
    // GoogleTest builds a fixture object per test, so the templates are registered anew each time,
    // before the test body runs.
    LauncherTemplatesTest() : templates_(NativeScripts::RegisterLauncherTemplates()) {}

    static void ExpectScreenCanvas(const Ref<SceneNode>& root)
    {
        EXPECT_TRUE(root->GetComponent<Engine::UI::Canvas>());
        Ref<Engine::UI::CanvasScaler> scaler = root->GetComponent<Engine::UI::CanvasScaler>();
        ASSERT_TRUE(scaler);
        EXPECT_EQ(scaler->uiScaleMode(), Engine::UI::CanvasScaler::ScaleMode::ScaleWithScreenSize);
        // Compared with the adapter's own constant, so the templates and the adapter cannot drift
        // apart on the reference size.
        EXPECT_EQ(scaler->referenceResolution(), NativeScripts::LoginCanvasAdapter::sReferenceResolution);
    }

    NativeScripts::LauncherTemplates templates_;
};

TEST_F(LauncherTemplatesTest, AreRegisteredByTheirNames)
{
    // These names are lookup keys for ObjectTemplates::Find and have to match letter for letter.
    EXPECT_EQ(templates_.login.Name(), "login_scene");
    EXPECT_EQ(templates_.gradingTip.Name(), "gradingTipView");
    EXPECT_EQ(templates_.confirmDialog.Name(), "csComfirmPanel");
    EXPECT_EQ(templates_.progressBar.Name(), "ProgressBarView");
    EXPECT_TRUE(Engine::ObjectTemplates::Find("login_scene"));
}

TEST_F(LauncherTemplatesTest, RegistersGivenBuildersEachUnderItsOwnName)
{
    // Each builder, wrapped, notes the root it built; every copy must come
    // from its own builder with its view on it.
    std::vector<std::string> built;
    // The wrapper writes to the local vector through a reference, so templates registered with it
    // may be instantiated only while this test runs.
    auto noting = [&built](Engine::TemplateBuilder build) -> Engine::TemplateBuilder {
        return [&built, build = std::move(build)](SceneNode& root) {
            build(root);
            built.push_back(root.Name());
        };
    };
    NativeScripts::LauncherTemplateBuilders builders = NativeScripts::MakeLauncherTemplateBuilders();
    // The original builder moves into the wrapper before the wrapper is assigned back to the same
    // field, so the real build step is kept and still runs first.
    builders.login = noting(std::move(builders.login));
    builders.gradingTip = noting(std::move(builders.gradingTip));
    builders.confirmDialog = noting(std::move(builders.confirmDialog));
    builders.progressBar = noting(std::move(builders.progressBar));
    // Registers names that the fixture's constructor has already registered. The lookups below
    // must find the new templates, or nothing would be noted.
    NativeScripts::RegisterLauncherTemplates(std::move(builders));

    const Ref<SceneNode> login = Engine::Instantiate(Engine::ObjectTemplates::Find("login_scene"));
    // The login view sits on a child of the canvas root, so it is searched for below the root; the
    // other three views are on the root itself.
    EXPECT_FALSE(login->GetComponentsInChildren<NativeScripts::LoginView>().empty());
    EXPECT_TRUE(Engine::Instantiate(Engine::ObjectTemplates::Find("gradingTipView"))
                    ->GetComponent<NativeScripts::PnlGradingTipCs>());
    EXPECT_TRUE(Engine::Instantiate(Engine::ObjectTemplates::Find("csComfirmPanel"))
                    ->GetComponent<NativeScripts::PnlConfirmCs>());
    EXPECT_TRUE(Engine::Instantiate(Engine::ObjectTemplates::Find("ProgressBarView"))
                    ->GetComponent<NativeScripts::ProgressBarView>());
    // Exact equality shows that each builder ran once, for its own template, in the order of the
    // instantiations above.
    EXPECT_EQ(built, (std::vector<std::string>{"login_scene", "gradingTipView", "csComfirmPanel", "ProgressBarView"}));
}

TEST_F(LauncherTemplatesTest, LoginScreenWiresEveryViewField)
{
    Ref<SceneNode> root = Engine::Instantiate(templates_.login);
    ExpectScreenCanvas(root);
    Ref<Engine::Transform> viewTransform = root->GetTransform()->Find("login_view");
    // Fatal on failure, as are the checks of each view below, because the lines after them
    // dereference the result.
    ASSERT_TRUE(viewTransform);
    Ref<NativeScripts::LoginView> view = viewTransform->GetComponent<NativeScripts::LoginView>();
    ASSERT_TRUE(view);
    ExpectWired(view->m_LoginProcessTxt, "ProcessTxt");
    ExpectWired(view->m_VersionTxt, "VersionTxt");
    ExpectWired(view->m_LogoImg, "LogoImg");
    ExpectWired(view->m_BgImg, "BgImg");
    ExpectWired(view->m_GradingBtn, "GradingBtn");
    ExpectWired(view->m_WarningTxt, "WarningTxt");
    ExpectWired(view->m_AgeTxt, "AgeTxt");
    ExpectWired(view->m_DelayTipTxt, "DelayTipTxt");
    ExpectWired(view->m_CustomerServiceBtn, "CustomerServiceBtn");
    // A wired image is not enough. The background fit, for one, is skipped while the image has no
    // sprite.
    EXPECT_TRUE(view->m_LogoImg->sprite());
    EXPECT_TRUE(view->m_BgImg->sprite());
}

// The default 1080 x 1920 screen scales the canvas by 1.5; the 90 x 160
// background then needs 1080 / 90 / 1.5 = 8 to cover it.
TEST_F(LauncherTemplatesTest, LoginScreenAfterItsFirstFrame)
{
    Ref<SceneNode> root = Engine::Instantiate(templates_.login);
    Ref<NativeScripts::LoginView> view =
        root->GetTransform()->Find("login_view")->GetComponent<NativeScripts::LoginView>();
    // The first frame is when the view adds the canvas adapter, hides its two buttons and fits the
    // background.
    player_.StepFrame();

    EXPECT_TRUE(root->GetComponent<NativeScripts::LoginCanvasAdapter>());
    EXPECT_EQ(root->GetComponent<Engine::UI::Canvas>()->scaleFactor(), 1.5f);
    // The height asks for the same factor, 1920 / 160 / 1.5 = 8, because the image has the
    // proportions of the screen. The value is exact in a float, so a plain comparison is enough.
    EXPECT_EQ(view->m_BgImg->GetTransform()->LocalScale(), Engine::Vector3(8.0f, 8.0f, 8.0f));
    // Both buttons stay hidden until the view is told to show them, which this test does not do.
    EXPECT_FALSE(view->m_GradingBtn->Node()->ActiveSelf());
    EXPECT_FALSE(view->m_CustomerServiceBtn->Node()->ActiveSelf());
}

TEST_F(LauncherTemplatesTest, ConfirmDialogWiresEveryField)
{
    Ref<SceneNode> login = Engine::Instantiate(templates_.login);
    // Placed under the login screen's root, in contrast to the grading tip, which is instantiated
    // without a parent.
    Ref<SceneNode> root = Engine::Instantiate(templates_.confirmDialog, login->GetTransform());
    // Needs the dialog and all its ancestors to be active, so the template must not arrive hidden.
    EXPECT_TRUE(root->ActiveInHierarchy());
    Ref<NativeScripts::PnlConfirmCs> dialog = root->GetComponent<NativeScripts::PnlConfirmCs>();
    ASSERT_TRUE(dialog);
    ExpectWired(dialog->title, "title");
    ExpectWired(dialog->content, "content");
    ExpectWired(dialog->singleGo, "singleGo");
    ExpectWired(dialog->singleConfirmButton, "singleConfirmButton");
    ExpectWired(dialog->singleConfirmText, "singleConfirmText");
    ExpectWired(dialog->doubleGo, "doubleGo");
    ExpectWired(dialog->doubleCancelButton, "doubleCancelButton");
    ExpectWired(dialog->doubleCancelText, "doubleCancelText");
    ExpectWired(dialog->doubleConfirmButton, "doubleConfirmButton");
    ExpectWired(dialog->doubleConfirmText, "doubleConfirmText");
}

TEST_F(LauncherTemplatesTest, ProgressBarWiresEveryField)
{
    Ref<SceneNode> login = Engine::Instantiate(templates_.login);
    Ref<SceneNode> root = Engine::Instantiate(templates_.progressBar, login->GetTransform());
    Ref<NativeScripts::ProgressBarView> bar = root->GetComponent<NativeScripts::ProgressBarView>();
    ASSERT_TRUE(bar);
    ExpectWired(bar->Info, "Info");
    ExpectWired(bar->Bar, "Bar");
    ExpectWired(bar->ProgressText, "ProgressText");
    ExpectWired(bar->Tips, "Tips");
    // The node is wired but starts hidden; ActiveSelf reads its own flag, whatever its parents
    // are.
    EXPECT_FALSE(bar->Info->ActiveSelf());
    EXPECT_EQ(bar->Bar->type(), ImageEx::Type::Filled);
    EXPECT_TRUE(bar->Bar->sprite());
    // Together with the Filled type and the sprite, this makes a bar that starts out empty.
    EXPECT_EQ(bar->Bar->fillAmount(), 0.0f);
}

TEST_F(LauncherTemplatesTest, GradingTipHasItsOwnCanvasAndWiresEveryField)
{
    Ref<SceneNode> root = Engine::Instantiate(templates_.gradingTip);
    // The same canvas and reference resolution as on the login screen are required here.
    ExpectScreenCanvas(root);
    Ref<NativeScripts::PnlGradingTipCs> panel = root->GetComponent<NativeScripts::PnlGradingTipCs>();
    ASSERT_TRUE(panel);
    ExpectWired(panel->btnClose, "btnClose");
    ExpectWired(panel->content, "content");
}

}  // namespace
