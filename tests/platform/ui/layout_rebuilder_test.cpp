// The layout pass: which root a mark queues, the order of the calculation
// and control steps, the frame a change applies in, the size utility and
// the content size fitter.

#include "platform/ui/layout_rebuilder.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/texture_2d.h"
#include "platform/ui/content_size_fitter.h"
#include "platform/ui/grid_layout_group.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_utility.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::UITest;

// Shared by the tracing components, which are created without arguments and so cannot be handed a
// list. It is null outside the fixture's lifetime, and recording then does nothing.
std::vector<std::string>* g_trace = nullptr;

// Entries read as the component's name and the step, such as Leaf:calc-h, and the expected lists
// below match that text exactly.
void Record(const Component& component, const char* step)
{
    if (g_trace) g_trace->push_back(component.Name() + ":" + step);
}

// A layout group that records its steps; onVertical runs in its vertical pass.
class TraceGroup : public Component, public ILayoutElement, public ILayoutGroup {
    ENGINE_TYPE(TraceGroup, "Tests.UI.TraceGroup", Component)

public:
    TraceGroup() = default;
    std::function<void()> onVertical;

    void CalculateLayoutInputHorizontal() override { Record(*this, "calc-h"); }
    void CalculateLayoutInputVertical() override { Record(*this, "calc-v"); }
    void SetLayoutHorizontal() override { Record(*this, "group-h"); }
    void SetLayoutVertical() override
    {
        Record(*this, "group-v");
        if (onVertical) onVertical();
    }
    // A negative size means "not set", so these groups take part in the calculation steps without
    // asking for any space.
    float minWidth() const override { return -1; }
    float preferredWidth() const override { return -1; }
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return -1; }
    float preferredHeight() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    int32_t layoutPriority() const override { return 0; }
};

// Records the steps of a component that sizes its own rect, so that their place relative to the
// group's steps on the same node can be checked.
class TraceSelfController : public Component, public ILayoutSelfController {
    ENGINE_TYPE(TraceSelfController, "Tests.UI.TraceSelfController", Component)

public:
    TraceSelfController() = default;
    void SetLayoutHorizontal() override { Record(*this, "self-h"); }
    void SetLayoutVertical() override { Record(*this, "self-v"); }
};

class LayoutRebuilderTest : public UITest {
protected:
    LayoutRebuilderTest() { g_trace = &trace_; }
    // The trace list is destroyed before the base fixture, so the pointer is cleared first; a
    // component that records during the base's teardown then finds null, not a dead list.
    ~LayoutRebuilderTest() override { g_trace = nullptr; }

    // Root > Middle > Leaf, each a group; the leaf and the root also size
    // themselves. The self controller sits after the group on purpose.
    void BuildTree()
    {
        root_ = AddRectNode(canvasNode_, "Root");
        middle_ = AddRectNode(root_, "Middle");
        leaf_ = AddRectNode(middle_, "Leaf");
        for (const Ref<SceneNode>& node : {root_, middle_, leaf_}) node->AddComponent<TraceGroup>();
        root_->AddComponent<TraceSelfController>();
        leaf_->AddComponent<TraceSelfController>();
        // Uses up the marks raised by adding the components; clearing the trace afterwards lets
        // each test start with nothing queued or recorded.
        player_.StepFrame();
        trace_.clear();
    }

    std::vector<std::string> trace_;
    Ref<SceneNode> root_;
    Ref<SceneNode> middle_;
    Ref<SceneNode> leaf_;
};

TEST_F(LayoutRebuilderTest, InputsGoBottomUpAndControlTopDownHorizontalFirst)
{
    BuildTree();
    // Just the leaf is marked, yet the whole tree runs, because each parent above it is an enabled
    // group and the mark climbs to the topmost one.
    LayoutRebuilder::MarkLayoutForRebuild(RectOf(leaf_));
    player_.StepFrame();
    // Sizes are gathered children first, as a parent's size can depend on theirs, and applied
    // parents first. On each node the self controller goes before the group, although it was added
    // later. The horizontal half ends before the vertical one starts, so a height can depend on
    // the width just set.
    EXPECT_EQ(trace_, (std::vector<std::string>{
                          "Leaf:calc-h", "Middle:calc-h", "Root:calc-h",                   //
                          "Root:self-h", "Root:group-h", "Middle:group-h", "Leaf:self-h",  //
                          "Leaf:group-h",                                                  //
                          "Leaf:calc-v", "Middle:calc-v", "Root:calc-v",                   //
                          "Root:self-v", "Root:group-v", "Middle:group-v", "Leaf:self-v",  //
                          "Leaf:group-v",
                      }));
}

TEST_F(LayoutRebuilderTest, AMarkQueuesTheTopmostRectUnderEnabledGroupsOncePerFrame)
{
    BuildTree();
    middle_->GetComponent<TraceGroup>()->Enabled(false);
    // Disabling a group raises marks of its own; this frame consumes them so that the trace below
    // shows the leaf's pass alone.
    player_.StepFrame();
    trace_.clear();
    // The leaf's parent group is disabled: the leaf is its own root.
    LayoutRebuilder::MarkLayoutForRebuild(RectOf(leaf_));
    // A second mark for the same root in the same frame adds nothing: each step is expected once.
    LayoutRebuilder::MarkLayoutForRebuild(RectOf(leaf_));
    player_.StepFrame();
    EXPECT_EQ(trace_, (std::vector<std::string>{"Leaf:calc-h", "Leaf:self-h", "Leaf:group-h", "Leaf:calc-v",
                                                "Leaf:self-v", "Leaf:group-v"}));

    // A rect with no controller and no group above: nothing to lay out.
    trace_.clear();
    Ref<SceneNode> lone = AddRectNode(canvasNode_, "Lone");
    LayoutRebuilder::MarkLayoutForRebuild(RectOf(lone));
    player_.StepFrame();
    EXPECT_TRUE(trace_.empty());
}

TEST_F(LayoutRebuilderTest, AMarkRaisedDuringTheLayoutPhaseAppliesInTheNextFrame)
{
    BuildTree();
    Ref<TraceGroup> rootGroup = root_->GetComponent<TraceGroup>();
    // Lets the hook mark again just once. Without the limit each pass would queue another, and the
    // count would grow with every frame.
    int remarks = 1;
    rootGroup->onVertical = [&] {
        if (remarks-- > 0) LayoutRebuilder::MarkLayoutForRebuild(RectOf(root_));
    };
    // Counts over the whole trace, which this test does not clear again, so the numbers below are
    // running totals: 1, then 2 from the mark raised inside the first pass, then still 2.
    auto passes = [&] { return std::count(trace_.begin(), trace_.end(), "Root:group-v"); };
    LayoutRebuilder::MarkLayoutForRebuild(RectOf(root_));
    player_.StepFrame();
    EXPECT_EQ(passes(), 1);
    player_.StepFrame();
    EXPECT_EQ(passes(), 2);
    player_.StepFrame();
    EXPECT_EQ(passes(), 2);
}

TEST_F(LayoutRebuilderTest, GraphicsMarkTheLayoutTheyAreIn)
{
    BuildTree();
    Ref<Image> image = AddGraphic<Image>(leaf_, "Picture");
    // Adding the image marks the layout too, so that pass is run and cleared before the sprite
    // change is tested by itself.
    player_.StepFrame();
    trace_.clear();
    image->sprite(Sprite::Create(NewObject<Texture2D>(8, 8), {0, 0, 8, 8}, {0.5f, 0.5f}));
    player_.StepFrame();
    // Guards the call to front() below, which needs a non-empty trace.
    ASSERT_FALSE(trace_.empty());
    EXPECT_EQ(trace_.front(), "Leaf:calc-h");  // the whole tree from the root
    EXPECT_EQ(std::count(trace_.begin(), trace_.end(), "Root:group-h"), 1);
}

TEST_F(LayoutRebuilderTest, LayoutElementChangesAndDisablingMarkTheLayout)
{
    BuildTree();
    Ref<LayoutElement> element = AddRectNode(leaf_, "Sized")->AddComponent<LayoutElement>();
    auto passes = [&] { return std::count(trace_.begin(), trace_.end(), "Root:group-h"); };
    player_.StepFrame();
    EXPECT_EQ(passes(), 1);  // enabling marks
    element->preferredWidth(30);
    // Repeats the value already set. The two calls lead to one more pass in the next frame, and
    // the frame after that finds nothing queued.
    element->preferredWidth(30);
    player_.StepFrame();
    EXPECT_EQ(passes(), 2);
    player_.StepFrame();
    EXPECT_EQ(passes(), 2);
    // Disabling takes the element's sizes out of the layout, so it has to mark the layout just as
    // a changed value does.
    element->Enabled(false);
    player_.StepFrame();
    EXPECT_EQ(passes(), 3);
}

TEST_F(LayoutRebuilderTest, TheHighestPrioritySetsASizeAndTheLargestAmongEquals)
{
    Ref<Image> image = AddGraphic<Image>(canvasNode_, "Picture");
    // The sprite is 64 x 32, and the image reports that as its preferred size.
    image->sprite(Sprite::Create(NewObject<Texture2D>(64, 32), {0, 0, 64, 32}, {0.5f, 0.5f}));
    Ref<RectTransform> rect = RectOf(image->Node());
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rect, 0), 64);  // the image's, priority 0

    Ref<LayoutElement> element = image->Node()->AddComponent<LayoutElement>();
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rect, 0), 64);  // priority 1 but not set (-1)
    element->preferredWidth(30);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rect, 0), 30);  // priority 1 wins, though smaller
    element->minWidth(40);
    EXPECT_FLOAT_EQ(LayoutUtility::GetMinSize(rect, 0), 40);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rect, 0), 40);  // never below the minimum
    Ref<LayoutElement> second = image->Node()->AddComponent<LayoutElement>();
    // This element and the first share priority 1, so 50 beats 30; it also exceeds the minimum of
    // 40, which therefore no longer shows.
    second->preferredWidth(50);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rect, 0), 50);  // largest of priority 1
    second->Enabled(false);
    element->Enabled(false);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rect, 0), 64);  // disabled ones do not count
    EXPECT_FLOAT_EQ(LayoutUtility::GetFlexibleSize(rect, 1), 0);    // the image's -1 is "not set"
    // An empty reference answers 0 and does not fail.
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize({}, 0), 0);
}

TEST_F(LayoutRebuilderTest, AContentSizeFitterTakesItsContentsSizeInTheSameFrame)
{
    Ref<Image> image = AddGraphic<Image>(canvasNode_, "Picture", {10, 10});
    image->sprite(Sprite::Create(NewObject<Texture2D>(64, 32), {0, 0, 64, 32}, {0.5f, 0.5f}));
    Ref<ContentSizeFitter> fitter = image->Node()->AddComponent<ContentSizeFitter>();
    // Each axis has its own source: the width takes the preferred size, 64 from the sprite, while
    // the height takes the minimum, 20 from the layout element, and not the sprite's 32.
    fitter->horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    Ref<LayoutElement> element = image->Node()->AddComponent<LayoutElement>();
    element->minHeight(20);
    fitter->verticalFit(ContentSizeFitter::FitMode::MinSize);
    // The rect starts at 10 x 10, and this single frame has to bring it to 64 x 20.
    player_.StepFrame();
    Ref<RectTransform> rect = RectOf(image->Node());
    EXPECT_FLOAT_EQ(rect->rect().width, 64);
    EXPECT_FLOAT_EQ(rect->rect().height, 20);
    // While enabled, the fitter claims the rect's size as driven by layout.
    EXPECT_EQ(rect->drivenProperties(), DrivenTransformProperties::SizeDelta);

    fitter->Enabled(false);
    // Disabling gives the claim up at once; no frame is stepped in between.
    EXPECT_EQ(rect->drivenProperties(), DrivenTransformProperties::None);
}

}  // namespace
}  // namespace Engine::UI
