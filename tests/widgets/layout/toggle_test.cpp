// SwipeToggle and TabToggle: state changes from their button and from
// code, the slide frame by frame on the manual clock, the layout they
// drive, and their listener on the button's click.

#include <string>
#include <vector>

#include "common/image_ex.h"
#include "common/ui_button.h"
#include "platform/core/log.h"
#include "tests/platform/ui/ui_test_scene.h"
#include "widgets/layout/swipe_toggle.h"
#include "widgets/layout/tab_toggle.h"

namespace {

using namespace Engine;
using namespace Engine::UI;
using Engine::UI::Testing::UITest;

// The states a toggle's onValueChanged reported.
struct ValueRecorder {
    std::vector<bool> values;
    void Listen(ButtonToggle& toggle)
    {
        toggle.onValueChanged.AddListener([this](bool value) { values.push_back(value); });
    }
};

class SwipeToggleTest : public UITest {
protected:
    // A 200 x 80 toggle with an 80 x 80 handle: the handle travels from
    // x -60 (off) to 60 (on).
    Ref<SwipeToggle> AddToggle(bool withButton = true)
    {
        Ref<SceneNode> node = AddRectNode(canvasNode_, "Switch");
        RectOf(node)->sizeDelta({200, 80});
        if (withButton) button_ = node->AddComponent<UIButton>();
        Ref<SceneNode> track = AddRectNode(node, "Track");
        RectOf(track)->sizeDelta({10, 10});
        RectOf(track)->anchoredPosition({7, 3});
        Ref<SceneNode> handle = AddRectNode(track, "Handle");
        RectOf(handle)->sizeDelta({80, 80});
        RectOf(handle)->pivot({0, 1});
        Ref<ImageEx> fill = AddRectNode(track, "Fill")->AddComponent<ImageEx>();
        fill->type(ImageEx::Type::Filled);
        Ref<SwipeToggle> toggle = node->AddComponent<SwipeToggle>();
        toggle->background = RectOf(track);
        toggle->handle = RectOf(handle);
        toggle->fill = fill;
        return toggle;
    }

    static float HandleX(const SwipeToggle& toggle) { return toggle.handle->anchoredPosition().x; }

    Ref<UIButton> button_;
};

TEST_F(SwipeToggleTest, TheFirstFrameDrivesTheTrackAndSnapsTheHandleToItsEnd)
{
    Ref<SwipeToggle> toggle = AddToggle();
    player_.StepFrame();
    Ref<RectTransform> track = toggle->background;
    EXPECT_TRUE(track->anchorMin().Equals({0, 0}));
    EXPECT_TRUE(track->anchorMax().Equals({1, 1}));
    EXPECT_TRUE(track->sizeDelta().Equals({0, 0}));
    EXPECT_TRUE(track->anchoredPosition().Equals({0, 0}));
    EXPECT_TRUE(track->rect().size().Equals({200, 80}));
    EXPECT_EQ(track->drivenProperties(), DrivenTransformProperties::All);
    EXPECT_TRUE(toggle->handle->pivot().Equals({0.5f, 0.5f}));
    EXPECT_EQ(toggle->handle->drivenProperties(),
              DrivenTransformProperties::AnchoredPositionX | DrivenTransformProperties::Pivot);
    EXPECT_FLOAT_EQ(HandleX(*toggle), -60.0f);
    EXPECT_FLOAT_EQ(toggle->fill->fillAmount(), 0.0f);
}

TEST_F(SwipeToggleTest, AClickSlidesLinearlyAndEndsExactlyWhenThePlayTimeRunsOut)
{
    Ref<SwipeToggle> toggle = AddToggle();
    toggle->playTime = 0.5f;
    ValueRecorder recorder;
    recorder.Listen(*toggle);
    player_.StepFrame();
    button_->Press();
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(recorder.values, std::vector<bool>{true});
    const float expectedX[] = {-30.0f, 0.0f, 30.0f, 60.0f, 60.0f};
    const float expectedFill[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (int frame = 0; frame < 5; ++frame) {
        player_.StepFrame(0.125);
        EXPECT_NEAR(HandleX(*toggle), expectedX[frame], 1e-4) << "frame " << frame;
        EXPECT_NEAR(toggle->fill->fillAmount(), expectedFill[frame], 1e-6) << "frame " << frame;
    }
}

TEST_F(SwipeToggleTest, ASecondClickReversesFromWhereTheSlideIsInTheTimeSlidSoFar)
{
    Ref<SwipeToggle> toggle = AddToggle();
    player_.StepFrame();
    toggle->OnClick();
    player_.StepFrame(0.1);  // a third of the way: x -20
    EXPECT_NEAR(HandleX(*toggle), -20.0f, 1e-3);
    toggle->OnClick();
    EXPECT_FALSE(toggle->isOn());
    player_.StepFrame(0.1);
    EXPECT_NEAR(HandleX(*toggle), -60.0f, 1e-3) << "back in 0.1 s";
    player_.StepFrame(0.1);
    EXPECT_FLOAT_EQ(HandleX(*toggle), -60.0f);
    EXPECT_FLOAT_EQ(toggle->fill->fillAmount(), 0.0f);
}

TEST_F(SwipeToggleTest, SettingWithoutNotificationSlidesSilently)
{
    Ref<SwipeToggle> toggle = AddToggle();
    ValueRecorder recorder;
    recorder.Listen(*toggle);
    player_.StepFrame();
    toggle->SetIsOnWithoutNotify(true);
    toggle->SetIsOnWithoutNotify(true);
    toggle->isOn(true);  // already on: nothing
    player_.StepFrame(0.15);
    EXPECT_NEAR(HandleX(*toggle), 0.0f, 1e-3);
    toggle->isOn(false);
    EXPECT_TRUE(recorder.values == std::vector<bool>{false});
}

TEST_F(SwipeToggleTest, TheOriginAndAxisChooseWhereOnLies)
{
    const struct {
        SwipeToggle::FillMethod method;
        SwipeToggle::Origin origin;
        Vector2 onPosition;
    } cases[] = {
        {SwipeToggle::FillMethod::Horizontal, SwipeToggle::Origin::Right_Top, {-60, 0}},
        // Along y the 80 high track leaves the 80 high handle no travel.
        {SwipeToggle::FillMethod::Vertical, SwipeToggle::Origin::Left_Bottom, {0, 0}},
    };
    for (const auto& c : cases) {
        Ref<SwipeToggle> toggle = AddToggle();
        toggle->fillMethod = c.method;
        toggle->origin = c.origin;
        toggle->handle->anchoredPosition({0, 0});
        toggle->playTime = 0.0f;
        toggle->isOn(true);
        player_.StepFrame();
        EXPECT_TRUE(toggle->handle->anchoredPosition().Equals(c.onPosition));
        DestroyImmediate(toggle->Node());
    }
    Ref<SwipeToggle> tall = AddToggle();
    RectOf(tall->Node())->sizeDelta({80, 300});
    tall->fillMethod = SwipeToggle::FillMethod::Vertical;
    tall->origin = SwipeToggle::Origin::Right_Top;
    player_.StepFrame();
    EXPECT_FLOAT_EQ(tall->handle->anchoredPosition().y, 110.0f) << "off, at the top";
    EXPECT_EQ(tall->handle->drivenProperties(),
              DrivenTransformProperties::AnchoredPositionY | DrivenTransformProperties::Pivot);
}

TEST_F(SwipeToggleTest, WithoutPlayTimeAChangeSnapsInTheNextFrame)
{
    for (float playTime : {0.0f, -1.0f}) {
        Ref<SwipeToggle> toggle = AddToggle();
        toggle->playTime = playTime;
        player_.StepFrame();
        toggle->OnClick();
        EXPECT_FLOAT_EQ(HandleX(*toggle), -60.0f) << "not at once";
        player_.StepFrame();
        EXPECT_FLOAT_EQ(HandleX(*toggle), 60.0f);
        EXPECT_FLOAT_EQ(toggle->fill->fillAmount(), 1.0f);
        DestroyImmediate(toggle->Node());
    }
}

TEST_F(SwipeToggleTest, TheClickListenerIsAddedOnceWhileEnabledAndRemovedOnDisable)
{
    Ref<SwipeToggle> toggle = AddToggle();
    player_.StepFrame();
    EXPECT_EQ(button_->onClick().ListenerCount(), 1);
    toggle->Enabled(false);
    EXPECT_EQ(button_->onClick().ListenerCount(), 0);
    button_->Press();
    EXPECT_FALSE(toggle->isOn());
    toggle->Enabled(true);
    toggle->Enabled(false);
    toggle->Enabled(true);
    EXPECT_EQ(button_->onClick().ListenerCount(), 1);
    button_->Press();
    EXPECT_TRUE(toggle->isOn()) << "one listener: one flip";
    DestroyImmediate(toggle);
    EXPECT_EQ(button_->onClick().ListenerCount(), 0);
    button_->Press();
}

TEST_F(SwipeToggleTest, WithoutAButtonItWarnsAndCodeStillSwitchesIt)
{
    LogCapture log;
    Ref<SwipeToggle> toggle = AddToggle(false);
    EXPECT_EQ(log.Count(LogLevel::Warning, "SwipeToggle \"Switch\" has no UIButton"), 1);
    player_.StepFrame();
    toggle->isOn(true);
    player_.StepFrames(30);
    EXPECT_FLOAT_EQ(HandleX(*toggle), 60.0f);
}

TEST_F(SwipeToggleTest, WithoutAHandleOrFillNothingRuns)
{
    Ref<SwipeToggle> toggle = AddToggle();
    Ref<RectTransform> handle = toggle->handle;
    toggle->handle = nullptr;
    toggle->OnClick();
    player_.StepFrames(30);
    EXPECT_FALSE(toggle->background->anchorMax().Equals({1, 1})) << "the layout is not applied";
    toggle->handle = handle;
    DestroyImmediate(toggle->fill);
    player_.StepFrames(3);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(handle->pivot().Equals({0, 1})) << "the handle is untouched";
}

class TabToggleTest : public UITest {
protected:
    // A tab inside a 300 x 60 holder, with a 100 x 40 normal and a 120 x 50
    // selected visual.
    TabToggleTest()
    {
        holder_ = AddRectNode(canvasNode_, "Holder");
        RectOf(holder_)->sizeDelta({300, 60});
        Ref<SceneNode> node = AddRectNode(holder_, "Tab");
        button_ = node->AddComponent<UIButton>();
        normal_ = AddRectNode(node, "Normal");
        RectOf(normal_)->sizeDelta({100, 40});
        RectOf(normal_)->anchoredPosition({13, 7});
        selected_ = AddRectNode(node, "Selected");
        RectOf(selected_)->sizeDelta({120, 50});
        RectOf(selected_)->LocalScale({2, 2, 2});
        toggle_ = node->AddComponent<TabToggle>();
        toggle_->normal = RectOf(normal_);
        toggle_->selected = RectOf(selected_);
        recorder_.Listen(*toggle_);
    }

    Vector2 HolderSize() { return RectOf(holder_)->rect().size(); }

    Ref<SceneNode> holder_;
    Ref<SceneNode> normal_;
    Ref<SceneNode> selected_;
    Ref<UIButton> button_;
    Ref<TabToggle> toggle_;
    ValueRecorder recorder_;
};

TEST_F(TabToggleTest, TheShowingVisualSizesTheHolderInTheFrameAfterAChange)
{
    player_.StepFrame();
    EXPECT_TRUE(normal_->ActiveSelf());
    EXPECT_FALSE(selected_->ActiveSelf());
    EXPECT_TRUE(HolderSize().Equals({100, 40}));
    Ref<RectTransform> tab = RectOf(toggle_->Node());
    EXPECT_TRUE(tab->rect().size().Equals({100, 40})) << "stretched over the holder";
    EXPECT_EQ(tab->drivenProperties(), DrivenTransformProperties::All);
    for (const Ref<SceneNode>& visual : {normal_, selected_}) {
        Ref<RectTransform> rect = RectOf(visual);
        EXPECT_TRUE(rect->anchoredPosition().Equals({0, 0}));
        EXPECT_TRUE(rect->anchorMin().Equals({0.5f, 0.5f}));
        EXPECT_TRUE(rect->pivot().Equals({0.5f, 0.5f}));
        EXPECT_TRUE(rect->LocalScale().Equals({1, 1, 1}));
    }

    button_->Press();
    EXPECT_TRUE(toggle_->isOn());
    EXPECT_TRUE(HolderSize().Equals({100, 40})) << "applied in the next frame";
    player_.StepFrame();
    EXPECT_TRUE(selected_->ActiveSelf());
    EXPECT_FALSE(normal_->ActiveSelf());
    EXPECT_TRUE(HolderSize().Equals({120, 50}));
    EXPECT_EQ(recorder_.values, std::vector<bool>{true});
}

TEST_F(TabToggleTest, AClickCannotSwitchASelectedTabOff)
{
    player_.StepFrame();
    button_->Press();
    button_->Press();
    toggle_->OnClick();
    EXPECT_TRUE(toggle_->isOn());
    EXPECT_EQ(recorder_.values, std::vector<bool>{true});
    toggle_->SetIsOnWithoutNotify(false);
    player_.StepFrame();
    EXPECT_FALSE(toggle_->isOn());
    EXPECT_TRUE(normal_->ActiveSelf());
    toggle_->isOn(true);
    toggle_->isOn(false);
    EXPECT_EQ(recorder_.values, (std::vector<bool>{true, true, false}));
}

TEST_F(TabToggleTest, WithOneVisualOnlyNothingIsShownOrHiddenAndTheHolderKeepsItsSize)
{
    toggle_->selected = nullptr;
    toggle_->isOn(true);
    player_.StepFrame();
    EXPECT_TRUE(selected_->ActiveSelf());
    EXPECT_TRUE(normal_->ActiveSelf());
    EXPECT_TRUE(HolderSize().Equals({300, 60}));
    EXPECT_TRUE(RectOf(normal_)->anchoredPosition().Equals({0, 0})) << "the set visual is still centred";
    toggle_->Enabled(false);
    EXPECT_EQ(button_->onClick().ListenerCount(), 0);
    EXPECT_EQ(RectOf(normal_)->drivenProperties(), DrivenTransformProperties::None);
}

}  // namespace
