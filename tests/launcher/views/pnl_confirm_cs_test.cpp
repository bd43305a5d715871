/*
 * Tests the confirm dialog by instantiating its template under a canvas, stepping the player one
 * frame so that it hides and binds its buttons, then showing it and pressing buttons directly. The
 * fixture leaves that first frame to each test, so the state before it can be checked too. A press
 * runs the stored action, clears it and hides the dialog, in that order. The retry tests rest on
 * this order: a Show made inside the action is undone, while one made on a later frame stays.
 */
#include "launcher/pnl_confirm_cs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "launcher/launcher_templates.h"
#include "platform/engine/object_template.h"
#include "tests/launcher/views/views_test_support.h"

namespace {

using Engine::Ref;
using Engine::SceneNode;
using NativeScripts::PnlConfirmCs;

// A step retried from the dialog that fails again on the next frame, as the
// launcher's retried steps do; each failure shows the dialog with a retry.
class LaterFailingStep : public Engine::Component {
    ENGINE_TYPE(LaterFailingStep, "Tests.Views.LaterFailingStep", Engine::Component)

public:
    LaterFailingStep() = default;

    // Must be set before ShowFailure, which uses it without a check.
    Ref<PnlConfirmCs> dialog;
    // Counts retries, not failures: the first direct ShowFailure leaves it at 0.
    int attempts = 0;

    void ShowFailure()
    {
        // The stored action holds the step weakly. A strong reference would close a cycle, since
        // the step holds the dialog, the dialog its action and the action the step.
        Engine::WeakRef<LaterFailingStep> self(Ref<LaterFailingStep>(this));
        dialog->SetButtonLabel("重试", "退出游戏");
        dialog->Show("连接错误", "无法连接服务器", [self] {
            if (Ref<LaterFailingStep> step = self.Lock()) step->Retry();
        }, nullptr);
    }

protected:
    void OnUpdate() override
    {
        // Clearing the flag before showing turns one retry into one failure; frames without a new
        // retry leave the dialog alone.
        if (!failPending_) return;
        failPending_ = false;
        ShowFailure();
    }

private:
    // Runs inside the button press, before the dialog clears its action and hides. It therefore
    // just sets a flag for OnUpdate, because a ShowFailure called here would be lost.
    void Retry()
    {
        ++attempts;
        failPending_ = true;
    }

    bool failPending_ = false;
};

class PnlConfirmCsTest : public ViewsTesting::ViewsTest {
protected:
    PnlConfirmCsTest()
    {
        const NativeScripts::LauncherTemplates templates = NativeScripts::RegisterLauncherTemplates();
        Ref<SceneNode> canvas = MakeCanvasRoot();
        dialog_ = Engine::Instantiate(templates.confirmDialog, canvas->GetTransform())->GetComponent<PnlConfirmCs>();
    }

    // The dialog after its first frame: hidden, buttons bound.
    Ref<PnlConfirmCs> StartedDialog()
    {
        // The dialog hides itself in this frame, so tests that need it visible call Show
        // afterwards.
        player_.StepFrame();
        return dialog_;
    }

    // Takes the parents into account as well: the result is also false while a node above the
    // dialog is inactive.
    bool Visible() const { return dialog_->Node()->ActiveInHierarchy(); }

    Ref<PnlConfirmCs> dialog_;
};

TEST_F(PnlConfirmCsTest, HidesItselfBeforeItsFirstFrame)
{
    // Stops the test if the template gave no dialog, since the lines below dereference it.
    ASSERT_TRUE(dialog_);
    EXPECT_TRUE(Visible());  // the template is active
    StartedDialog();
    EXPECT_FALSE(Visible());
    dialog_->Show("提示", "text", nullptr, nullptr);
    EXPECT_TRUE(Visible());
    EXPECT_EQ(dialog_->title->text(), "提示");
    EXPECT_EQ(dialog_->content->text(), "text");
}

// One pair of labels and the layout it must give: an empty cancel label selects the single button.
struct LayoutCase {
    const char* confirm;
    const char* cancel;
    bool single;
};

class PnlConfirmCsLayoutTest : public PnlConfirmCsTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PnlConfirmCsLayoutTest, CancelLabelChoosesTheLayout)
{
    const LayoutCase& layout = GetParam();
    Ref<PnlConfirmCs> dialog = StartedDialog();
    dialog->SetButtonLabel(layout.confirm, layout.cancel);
    dialog->Show("title", "content", nullptr, nullptr);

    // ActiveInHierarchy depends on the parents too, so the layout is read after Show has made the
    // dialog visible.
    EXPECT_EQ(dialog->singleGo->ActiveInHierarchy(), layout.single);
    EXPECT_EQ(dialog->doubleGo->ActiveInHierarchy(), !layout.single);
    if (layout.single) {
        EXPECT_EQ(dialog->singleConfirmText->text(), layout.confirm);
    } else {
        EXPECT_EQ(dialog->doubleConfirmText->text(), layout.confirm);
        EXPECT_EQ(dialog->doubleCancelText->text(), layout.cancel);
    }
}

INSTANTIATE_TEST_SUITE_P(Labels, PnlConfirmCsLayoutTest,
                         ::testing::Values(LayoutCase{"马上更新", "", true}, LayoutCase{"重试", "退出游戏", false}));

struct ButtonCase {
    const char* name;
    // A pointer to member lets a case name its button before any dialog exists; the test applies
    // it to the instance it has built.
    Ref<UIButton> PnlConfirmCs::*button;
    // False means that the cancel action must run instead.
    bool runsConfirm;
};

class PnlConfirmCsButtonTest : public PnlConfirmCsTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PnlConfirmCsButtonTest, PressRunsTheLastShownActionOnceThenHides)
{
    const ButtonCase& press = GetParam();
    Ref<PnlConfirmCs> dialog = StartedDialog();
    // The cancel label is left empty just for the single button, so the button pressed belongs to
    // the layout on screen.
    dialog->SetButtonLabel("重试", press.button == &PnlConfirmCs::singleConfirmButton ? "" : "退出游戏");
    // Shared by both actions of the first Show. The second Show must replace them, so this stays 0
    // whichever button is pressed.
    int earlier = 0;
    int confirms = 0;
    int cancels = 0;
    dialog->Show("t", "c", [&] { ++earlier; }, [&] { ++earlier; });
    dialog->Show("t", "c", [&] { ++confirms; }, [&] { ++cancels; });

    ((*dialog).*press.button)->Press();
    EXPECT_EQ(earlier, 0);
    EXPECT_EQ(confirms, press.runsConfirm ? 1 : 0);
    EXPECT_EQ(cancels, press.runsConfirm ? 0 : 1);
    EXPECT_FALSE(Visible());

    // Shown again without actions: a press only hides.
    dialog->Show("t", "c", nullptr, nullptr);
    ((*dialog).*press.button)->Press();
    // The 1 comes from the first press; the second one must add nothing to either count.
    EXPECT_EQ(confirms + cancels, 1);
    EXPECT_FALSE(Visible());
}

INSTANTIATE_TEST_SUITE_P(Buttons, PnlConfirmCsButtonTest,
                         ::testing::Values(ButtonCase{"singleConfirm", &PnlConfirmCs::singleConfirmButton, true},
                                           ButtonCase{"doubleConfirm", &PnlConfirmCs::doubleConfirmButton, true},
                                           ButtonCase{"doubleCancel", &PnlConfirmCs::doubleCancelButton, false}),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) {
                             // GoogleTest needs these names to be unique and made of letters,
                             // digits or underscores.
                             return std::string(info.param.name);
                         });

TEST_F(PnlConfirmCsTest, BindingBeforeTheFirstFrameReplacesCodeAddedListeners)
{
    int stale = 0;
    // Added after instantiation but before the first frame, in which the dialog binds its own
    // listener and drops this one.
    dialog_->singleConfirmButton->onClick().AddListener([&] { ++stale; });
    Ref<PnlConfirmCs> dialog = StartedDialog();
    int confirms = 0;
    // The empty label selects the single layout, whose button carried the stale listener.
    dialog->SetButtonLabel("OK", "");
    dialog->Show("t", "c", [&] { ++confirms; }, nullptr);
    dialog->singleConfirmButton->Press();
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(confirms, 1);
}

// Invoke, clear, hide: a Show made from inside the action is undone.
TEST_F(PnlConfirmCsTest, ActionShowingTheDialogAgainAtOnceLosesThatShow)
{
    Ref<PnlConfirmCs> dialog = StartedDialog();
    int retries = 0;
    dialog->SetButtonLabel("重试", "退出游戏");
    dialog->Show("first", "c", [&] { dialog->Show("again", "c", [&] { ++retries; }, nullptr); }, nullptr);

    dialog->doubleConfirmButton->Press();
    EXPECT_FALSE(Visible());
    // The new title shows that the inner Show did run; what it lost is its visibility and its
    // action.
    EXPECT_EQ(dialog->title->text(), "again");

    // The new action was cleared with the old one.
    dialog->Node()->SetActive(true);
    // The node was activated directly because another Show would store new actions. This press
    // finds none, so retries stays 0.
    dialog->doubleConfirmButton->Press();
    EXPECT_EQ(retries, 0);
}

TEST_F(PnlConfirmCsTest, RetryFailingOnALaterFrameShowsTheDialogAgain)
{
    Ref<PnlConfirmCs> dialog = StartedDialog();
    Ref<LaterFailingStep> step = SceneNode::Create("step")->AddComponent<LaterFailingStep>();
    step->dialog = dialog;
    step->ShowFailure();
    // No retry is pending, so this frame must leave the dialog visible.
    player_.StepFrame();

    // Each round presses retry, which hides the dialog, then steps the frame in which the step
    // fails and shows it again. The second round proves that the repeated Show stored a working
    // action.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(Visible());
        dialog->doubleConfirmButton->Press();
        EXPECT_EQ(step->attempts, attempt);
        EXPECT_FALSE(Visible());
        player_.StepFrame();
    }
    EXPECT_TRUE(Visible());
}

TEST_F(PnlConfirmCsTest, PressAfterTheDialogIsGoneDoesNothing)
{
    Ref<PnlConfirmCs> dialog = StartedDialog();
    int confirms = 0;
    dialog->SetButtonLabel("OK", "");
    dialog->Show("t", "c", [&] { ++confirms; }, nullptr);
    // Taken before the dialog is destroyed, so that the button can still be pressed without going
    // through it.
    Ref<UIButton> button = dialog->singleConfirmButton;
    Engine::DestroyImmediate(dialog);

    button->Press();
    EXPECT_EQ(confirms, 0);
}

}  // namespace
