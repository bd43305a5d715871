// ParentSizeFitter as a self controller of the layout system: the own rect
// wraps the child container's layout size plus the extra size, the
// container is driven to that size, and the fitter refits when the
// container changes.

#include "widgets/layout/parent_size_fitter.h"

#include "platform/ui/layout_element.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace {

using namespace Engine;
using namespace Engine::UI;
using Engine::UI::Testing::UITest;
using FitMode = ParentSizeFitter::FitMode;

// A graphic that reports a settable layout size and marks its layout when
// the size changes, as a label does when its text changes.
class SizedGraphic : public Graphic, public ILayoutElement {
    ENGINE_TYPE(SizedGraphic, "Tests.Widgets.SizedGraphic", Graphic)

public:
    SizedGraphic() = default;

    void Size(Vector2 min, Vector2 preferred)
    {
        min_ = min;
        preferred_ = preferred;
        SetLayoutDirty();
    }

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return min_.x; }
    float preferredWidth() const override { return preferred_.x; }
    float flexibleWidth() const override { return -1.0f; }
    float minHeight() const override { return min_.y; }
    float preferredHeight() const override { return preferred_.y; }
    float flexibleHeight() const override { return -1.0f; }
    int32_t layoutPriority() const override { return 1; }

private:
    Vector2 min_;
    Vector2 preferred_;
};

class ParentSizeFitterTest : public UITest {
protected:
    ParentSizeFitterTest()
    {
        panel_ = AddRectNode(canvasNode_, "Panel");
        content_ = AddRectNode(panel_, "Content");
        graphic_ = content_->AddComponent<SizedGraphic>();
        graphic_->Size({30, 20}, {100, 40});
    }

    // The fitter on the panel, around the content, laid out by the next frame.
    Ref<ParentSizeFitter> AddFitter(FitMode horizontal, FitMode vertical)
    {
        Ref<ParentSizeFitter> fitter = panel_->AddComponent<ParentSizeFitter>();
        fitter->childContainer = RectOf(content_);
        fitter->sizeDelta = {20, 10};
        fitter->horizontalFit(horizontal);
        fitter->verticalFit(vertical);
        return fitter;
    }

    Vector2 PanelSize() { return RectOf(panel_)->rect().size(); }
    Vector2 ContentSize() { return RectOf(content_)->rect().size(); }

    Ref<SceneNode> panel_;
    Ref<SceneNode> content_;
    Ref<SizedGraphic> graphic_;
};

TEST_F(ParentSizeFitterTest, EachAxisWrapsTheContainersSizeOfItsModePlusTheExtraSize)
{
    const struct {
        FitMode horizontal;
        FitMode vertical;
        Vector2 panel;
        Vector2 content;
    } cases[] = {
        {FitMode::PreferredSize, FitMode::PreferredSize, {120, 50}, {100, 40}},
        {FitMode::MinSize, FitMode::PreferredSize, {50, 50}, {30, 40}},
        // An unconstrained axis keeps the designed 100 x 100 of both rects.
        {FitMode::Unconstrained, FitMode::MinSize, {100, 30}, {100, 20}},
    };
    for (const auto& c : cases) {
        Ref<ParentSizeFitter> fitter = AddFitter(c.horizontal, c.vertical);
        player_.StepFrame();
        EXPECT_TRUE(PanelSize().Equals(c.panel)) << PanelSize().x << " x " << PanelSize().y;
        EXPECT_TRUE(ContentSize().Equals(c.content)) << ContentSize().x << " x " << ContentSize().y;
        DestroyImmediate(fitter);
        RectOf(panel_)->sizeDelta({100, 100});
        RectOf(content_)->sizeDelta({100, 100});
    }
}

TEST_F(ParentSizeFitterTest, TheDrivenRecordNamesTheFittedSizesOnly)
{
    Ref<ParentSizeFitter> fitter = AddFitter(FitMode::PreferredSize, FitMode::Unconstrained);
    player_.StepFrame();
    EXPECT_EQ(RectOf(panel_)->drivenProperties(), DrivenTransformProperties::SizeDeltaX);
    EXPECT_EQ(RectOf(content_)->drivenProperties(), DrivenTransformProperties::SizeDeltaX);
    EXPECT_EQ(RectOf(panel_)->drivenByObject(), Ref<Object>(fitter));
    fitter->Enabled(false);
    EXPECT_EQ(RectOf(panel_)->drivenProperties(), DrivenTransformProperties::None);
    EXPECT_EQ(RectOf(content_)->drivenProperties(), DrivenTransformProperties::None);
}

TEST_F(ParentSizeFitterTest, ChangesOfTheContainerRefitInTheNextFrame)
{
    Ref<ParentSizeFitter> fitter = AddFitter(FitMode::PreferredSize, FitMode::PreferredSize);
    player_.StepFrame();

    // The container's graphic marks its layout.
    graphic_->Size({0, 0}, {200, 60});
    player_.StepFrame();
    EXPECT_TRUE(PanelSize().Equals({220, 70}));

    // A container without a graphic is watched through its transform.
    Ref<SceneNode> list = AddRectNode(panel_, "List");
    Ref<LayoutElement> element = list->AddComponent<LayoutElement>();
    fitter->childContainer = RectOf(list);
    element->preferredWidth(80);
    element->preferredHeight(30);
    player_.StepFrame();
    EXPECT_TRUE(PanelSize().Equals({100, 40})) << "a new transform starts changed";
    player_.StepFrame();  // the refit of the own size changed marks once more
    element->preferredWidth(90);
    player_.StepFrame();
    EXPECT_TRUE(PanelSize().Equals({100, 40})) << "nothing reported a change yet";
    RectOf(list)->anchoredPosition({5, 0});
    player_.StepFrame();
    EXPECT_TRUE(PanelSize().Equals({110, 40}));
    EXPECT_TRUE(RectOf(list)->rect().size().Equals({90, 30}));
    EXPECT_FALSE(RectOf(list)->HasChanged()) << "the change report is cleared";
}

TEST_F(ParentSizeFitterTest, ADisabledOrDestroyedFitterNoLongerFollowsTheContainer)
{
    Ref<ParentSizeFitter> fitter = AddFitter(FitMode::PreferredSize, FitMode::PreferredSize);
    player_.StepFrame();
    fitter->Enabled(false);
    graphic_->Size({0, 0}, {300, 60});
    player_.StepFrame();
    EXPECT_TRUE(PanelSize().Equals({120, 50}));

    // Enabling again registers once more and refits at once.
    fitter->Enabled(true);
    player_.StepFrame();
    EXPECT_TRUE(PanelSize().Equals({320, 70}));

    // The graphic's callback went with the fitter: marking is harmless.
    DestroyImmediate(fitter);
    graphic_->Size({0, 0}, {10, 10});
    player_.StepFrame();
    EXPECT_TRUE(PanelSize().Equals({320, 70}));
}

TEST_F(ParentSizeFitterTest, WithoutAContainerNothingIsFitted)
{
    Ref<ParentSizeFitter> fitter = AddFitter(FitMode::PreferredSize, FitMode::PreferredSize);
    fitter->childContainer = nullptr;
    player_.StepFrame();
    EXPECT_TRUE(PanelSize().Equals({100, 100}));
    EXPECT_EQ(RectOf(panel_)->drivenProperties(), DrivenTransformProperties::None);
}

}  // namespace
