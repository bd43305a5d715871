// Holds the UI layer to its promise: steady frames, steady vertex rebuilds,
// steady layout passes and warm event passes allocate nothing once the
// buffers have grown.

#include <string>
#include <vector>

#include "platform/render/texture_2d.h"
#include "platform/ui/grid_layout_group.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_rebuilder.h"
#include "platform/ui/outline.h"
#include "platform/ui/raw_image.h"
#include "tests/platform/ui/event_test_scene.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace Engine::UI {
namespace {

template <class Frame>
int64_t AllocationsOver(int frames, Frame frame)
{
    return ::Testing::CountAllocations([&] {
        for (int i = 0; i < frames; ++i) frame(i);
    });
}

// Counts the pointer events it gets, without allocating.
class HoverCounter : public Component, public IPointerEnterHandler, public IPointerExitHandler {
    ENGINE_TYPE(HoverCounter, "Tests.UI.HoverCounter", Component)

public:
    HoverCounter() = default;
    int enters = 0;
    int exits = 0;
    void OnPointerEnter(PointerEventData&) override { ++enters; }
    void OnPointerExit(PointerEventData&) override { ++exits; }
};

// A layout element (setting no size) that counts the layout passes that
// reach it.
class PassCounter : public LayoutElement {
    ENGINE_TYPE(PassCounter, "Tests.UI.PassCounter", LayoutElement)

public:
    PassCounter() = default;
    int passes = 0;
    void CalculateLayoutInputHorizontal() override { ++passes; }
};

using SteadyAllocationTest = Testing::UITest;

TEST_F(SteadyAllocationTest, RebuildingLayoutAndVerticesEveryFrameAllocatesNothingOnceWarm)
{
    std::vector<Ref<RawImage>> images;
    for (int i = 0; i < 20; ++i) {
        images.push_back(AddGraphic<RawImage>(canvasNode_, "Image"));
        images.back()->texture(NewObject<Texture2D>(4, 4));
    }
    // Mesh modifiers on some of them (the images are their own material modifiers).
    images[3]->Node()->AddComponent<Outline>();
    images[4]->Node()->AddComponent<Shadow>();
    images[4]->Node()->AddComponent<Outline>();
    // Layout work every frame too, at several depths.
    std::vector<Ref<Testing::TraceElement>> layout;
    for (const Ref<SceneNode>& node : {images[0]->Node(), canvasNode_, images[1]->Node()}) {
        layout.push_back(node->AddComponent<Testing::TraceElement>());
    }
    bool red = false;
    auto recolourAndStep = [&](int) {
        red = !red;
        for (const Ref<RawImage>& image : images) image->color(red ? Color::Red : Color::Blue);
        for (const Ref<Testing::TraceElement>& element : layout) {
            CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*element);
        }
        player_.StepFrame();
    };
    for (int i = 0; i < 3; ++i) recolourAndStep(i);

    EXPECT_EQ(AllocationsOver(100, recolourAndStep), 0);
    EXPECT_EQ(images.front()->canvasRenderer()->meshSetCount(), 103);  // one per frame
    EXPECT_EQ(images[4]->canvasRenderer()->GetMesh()->vertexCount(), 6 * 5 * 2);  // shadowed, then outlined
    EXPECT_EQ(AllocationsOver(100, [&](int) { player_.StepFrame(); }), 0);
}

// The event scene (raycaster, event system, pointer module) with a 10 x 10
// board of 100 images, each 36 x 36 pixels at (40 col, 40 row), counting
// the hover events they get.
class SteadyEventAllocationTest : public Testing::EventTest {
protected:
    SteadyEventAllocationTest()
    {
        for (int i = 0; i < 100; ++i) {
            Ref<SceneNode> node = AddRectNode(canvasNode_, "Cell" + std::to_string(i));
            Place(node, 40.0f * static_cast<float>(i % 10), 40.0f * static_cast<float>(i / 10), 36, 36);
            node->AddComponent<Image>();
            counters_.push_back(node->AddComponent<HoverCounter>());
        }
        // The canvas takes hover events too, so every move walks the hierarchy.
        canvasCounter_ = canvasNode_->AddComponent<HoverCounter>();
    }

    std::vector<Ref<HoverCounter>> counters_;
    Ref<HoverCounter> canvasCounter_;
};

TEST_F(SteadyEventAllocationTest, ASteadyFrameWithThePointerResting)
{
    MoveMouse(130, 50);  // cell 13
    player_.StepFrames(3);
    ASSERT_EQ(counters_[13]->enters, 1);

    EXPECT_EQ(AllocationsOver(100, [&](int) { player_.StepFrame(); }), 0);
    EXPECT_EQ(counters_[13]->enters, 1);
    EXPECT_EQ(counters_[13]->exits, 0);
    EXPECT_EQ(canvasCounter_->enters, 1);
}

TEST_F(SteadyEventAllocationTest, AnEventPassWithThePointerMovingOverTheCells)
{
    // A cycle of 20 frames across the board and back: every frame leaves
    // one cell and enters another, and every fifth one rests in the gap
    // between two rows, over no graphic, which exits everything hovered.
    auto move = [&](int frame) {
        const int step = frame % 20;
        const float x = 20.0f + 40.0f * static_cast<float>(step < 10 ? step : 19 - step);
        const float y = step % 5 == 4 ? 38.0f : (step % 3 == 0 ? 20.0f : 60.0f);
        MoveMouse(x, y);
        player_.StepFrame();
    };
    auto events = [&] {
        int total = canvasCounter_->enters + canvasCounter_->exits;
        for (const Ref<HoverCounter>& counter : counters_) total += counter->enters + counter->exits;
        return total;
    };
    for (int i = 0; i < 20; ++i) move(i);
    const int afterOneCycle = events();
    for (int i = 20; i < 40; ++i) move(i);
    const int perCycle = events() - afterOneCycle;
    ASSERT_EQ(perCycle, 40);  // one exit and one enter a frame

    EXPECT_EQ(AllocationsOver(100, move), 0);
    EXPECT_EQ(events() - afterOneCycle, 6 * perCycle);
}

TEST_F(SteadyAllocationTest, LayoutPassesOverAHundredCellGridAllocateNothing)
{
    Ref<SceneNode> gridNode = AddRectNode(canvasNode_, "Grid");
    RectOf(gridNode)->sizeDelta({500, 500});
    Ref<GridLayoutGroup> grid = gridNode->AddComponent<GridLayoutGroup>();
    grid->cellSize({40, 40});
    grid->constraint(GridLayoutGroup::Constraint::FixedColumnCount);
    grid->constraintCount(10);
    std::vector<Ref<RectTransform>> cells;
    for (int i = 0; i < 100; ++i) {
        Ref<SceneNode> cell = AddRectNode(gridNode, "Cell" + std::to_string(i));
        cell->AddComponent<Image>();
        cell->AddComponent<LayoutElement>();
        cells.push_back(RectOf(cell));
    }
    Ref<PassCounter> counter = cells[57]->Node()->AddComponent<PassCounter>();
    Ref<CanvasRenderer> renderer = cells[57]->Node()->GetComponent<CanvasRenderer>();
    // Steady, and with the cells resized every frame, which moves every
    // child, raises its dimension callbacks and rebuilds its vertices.
    const struct {
        const char* name;
        bool resize;
    } cases[] = {{"steady", false}, {"resized", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool wide = false;
        auto relayout = [&](int) {
            wide = !wide;
            if (c.resize) grid->cellSize(wide ? Vector2(44, 44) : Vector2(40, 40));
            LayoutRebuilder::MarkLayoutForRebuild(RectOf(gridNode));
            player_.StepFrame();
        };
        for (int i = 0; i < 3; ++i) relayout(i);
        const int passesBefore = counter->passes;
        const int32_t meshesBefore = renderer->meshSetCount();
        const Vector2 placed = cells[57]->anchoredPosition();

        EXPECT_EQ(AllocationsOver(100, relayout), 0);
        EXPECT_EQ(counter->passes, passesBefore + 100);
        EXPECT_EQ(renderer->meshSetCount(), meshesBefore + (c.resize ? 100 : 0));
        EXPECT_EQ(cells[57]->anchoredPosition(), placed);  // an even number of resizes
    }
}

}  // namespace
}  // namespace Engine::UI
