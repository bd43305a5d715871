/*
 * Tests the progress bar view by instantiating its template and reading back its text, fill and
 * stored value; the fixture steps no frame, so the checks rest on what the calls do at once. The
 * three results treat extreme input differently: the text may pass 100 percent, the fill stays
 * between 0 and 1, and the stored fraction is kept as given.
 */
#include "launcher/progress_bar_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "launcher/launcher_templates.h"
#include "platform/engine/object_template.h"
#include "tests/launcher/views/views_test_support.h"

namespace {

using Engine::Ref;
using NativeScripts::ProgressBarView;

class ProgressBarViewTest : public ViewsTesting::ViewsTest {
protected:
    ProgressBarViewTest()
    {
        const NativeScripts::LauncherTemplates templates = NativeScripts::RegisterLauncherTemplates();
        bar_ = Engine::Instantiate(templates.progressBar, MakeCanvasRoot()->GetTransform())
                   ->GetComponent<ProgressBarView>();
    }

    Ref<ProgressBarView> bar_;
};

TEST_F(ProgressBarViewTest, StartsHiddenAndShowsItsGroup)
{
    ASSERT_TRUE(bar_);
    // Reads the group's own flag, so an inactive parent could not make this pass by accident.
    EXPECT_FALSE(bar_->Info->ActiveSelf());
    bar_->IsShow(true);
    EXPECT_TRUE(bar_->Info->ActiveInHierarchy());
    bar_->SetTips("正在初始化游戏...");
    EXPECT_EQ(bar_->Tips->text(), "正在初始化游戏...");
    bar_->IsShow(false);
    EXPECT_FALSE(bar_->Info->ActiveInHierarchy());
}

struct ProgressCase {
    float fraction;
    const char* text;
    // Compared exactly, which works because the result is either the given fraction or one of the
    // bounds 0 and 1.
    float fill;
};

class ProgressBarViewSetProgressTest : public ProgressBarViewTest,
                                       public ::testing::WithParamInterface<ProgressCase> {};

// Single precision, truncated toward zero, not clamped; non-finite shows 0.
TEST_P(ProgressBarViewSetProgressTest, ShowsTheWholePercent)
{
    const ProgressCase& progress = GetParam();
    bar_->SetProgress(progress.fraction);
    EXPECT_EQ(bar_->ProgressText->text(), progress.text);
    EXPECT_EQ(bar_->Bar->fillAmount(), progress.fill);
    // NaN is not equal to itself, so an equality check would fail even when it was stored
    // correctly.
    if (std::isnan(progress.fraction)) {
        EXPECT_TRUE(std::isnan(bar_->curProgress()));
    } else {
        EXPECT_EQ(bar_->curProgress(), progress.fraction);
    }
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Fractions, ProgressBarViewSetProgressTest,
    ::testing::Values(ProgressCase{0.0f, "0%", 0.0f}, ProgressCase{0.225f, "22%", 0.225f},
                      ProgressCase{0.45f, "45%", 0.45f}, ProgressCase{0.999f, "99%", 0.999f},
                      ProgressCase{1.2f, "120%", 1.0f}, ProgressCase{-0.005f, "0%", 0.0f},
                      ProgressCase{-0.5f, "-50%", 0.0f},
                      ProgressCase{std::numeric_limits<float>::quiet_NaN(), "0%", 0.0f},
                      ProgressCase{kInfinity, "0%", 1.0f}, ProgressCase{-kInfinity, "0%", 0.0f},
                      ProgressCase{3.0e7f, "2147483647%", 1.0f}, ProgressCase{-3.0e7f, "-2147483648%", 0.0f}));

TEST_F(ProgressBarViewTest, UnwiredFieldsAreSkipped)
{
    // Built on a plain node instead of the template, so no text, image or group is assigned. The
    // setters must still run, and the fraction is stored all the same.
    Ref<ProgressBarView> bare = Engine::SceneNode::Create("bare")->AddComponent<ProgressBarView>();
    bare->IsShow(true);
    bare->SetTips("tips");
    bare->SetProgress(0.5f);
    EXPECT_EQ(bare->curProgress(), 0.5f);
}

}  // namespace
