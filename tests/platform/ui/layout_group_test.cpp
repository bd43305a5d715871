// LayoutGroup's placement helpers and GridLayoutGroup's sizes and cells.

#include "platform/ui/grid_layout_group.h"

#include <string>
#include <vector>

#include "platform/render/texture_2d.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_group.h"
#include "tests/platform/ui/image_quads.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::UITest;

// A group that places nothing itself, to reach the protected helpers.
class ProbeGroup : public LayoutGroup {
    ENGINE_TYPE(ProbeGroup, "Tests.UI.ProbeGroup", LayoutGroup)

public:
    ProbeGroup() = default;
    using LayoutGroup::GetStartOffset;
    using LayoutGroup::SetChildAlongAxis;
    // The horizontal calculation is deliberately not among these empty overrides: the base version
    // still runs and gathers the layout children that one test reads.
    void CalculateLayoutInputVertical() override {}
    void SetLayoutHorizontal() override {}
    void SetLayoutVertical() override {}
};

class LayoutGroupTest : public UITest {
protected:
    // A 400 x 200 group at the canvas centre.
    template <class Group>
    Ref<Group> AddGroup()
    {
        // The rect gets its size before the group component is added, so the group starts out at
        // 400 x 200.
        Ref<SceneNode> node = AddRectNode(canvasNode_, "Group");
        RectOf(node)->sizeDelta({400, 200});
        return node->AddComponent<Group>();
    }

    // Returns the children in creation order, so index i is both the i-th sibling added by this
    // call and the one named with that number.
    std::vector<Ref<RectTransform>> AddChildren(const Ref<Component>& group, int count)
    {
        std::vector<Ref<RectTransform>> children;
        for (int i = 0; i < count; ++i) {
            children.push_back(RectOf(AddRectNode(group->Node(), "Child" + std::to_string(i))));
        }
        return children;
    }
};

TEST_F(LayoutGroupTest, TheStartOffsetAlignsTheRequiredSpaceInsideThePadding)
{
    Ref<ProbeGroup> group = AddGroup<ProbeGroup>();
    // The order is left, right, top, bottom: UpperLeft starts at (10, 5), while UpperRight ends 20
    // short of the right edge, 400 - 20 - 50 = 330.
    group->padding({10, 20, 5, 15});
    // Required 50 of 400 wide (padding 30) and of 200 high (padding 20).
    const struct {
        TextAnchor alignment;
        float x;
        float y;
    } cases[] = {
        {TextAnchor::UpperLeft, 10, 5},     {TextAnchor::UpperCenter, 170, 5},  {TextAnchor::UpperRight, 330, 5},
        {TextAnchor::MiddleLeft, 10, 70},   {TextAnchor::MiddleCenter, 170, 70}, {TextAnchor::MiddleRight, 330, 70},
        {TextAnchor::LowerLeft, 10, 135},   {TextAnchor::LowerCenter, 170, 135}, {TextAnchor::LowerRight, 330, 135},
    };
    // The free space is 400 - 30 - 50 = 320 across and 200 - 20 - 50 = 130 down. Left, centre and
    // right add 0, 160 and 320 to the left padding of 10; upper, middle and lower add 0, 65 and
    // 130 to the top padding of 5. Vertical offsets count downwards from the top.
    for (const auto& c : cases) {
        group->childAlignment(c.alignment);
        EXPECT_FLOAT_EQ(group->GetStartOffset(0, 50), c.x) << static_cast<int>(c.alignment);
        EXPECT_FLOAT_EQ(group->GetStartOffset(1, 50), c.y) << static_cast<int>(c.alignment);
    }
}

TEST_F(LayoutGroupTest, AChildIsPlacedFromTheTopLeftWhateverItsPivot)
{
    Ref<ProbeGroup> group = AddGroup<ProbeGroup>();
    // Each turn adds another child to the same group. That does no harm here, because the helper
    // places just the child it is given and the probe group's own layout steps do nothing.
    for (Vector2 pivot : {Vector2(0.5f, 0.5f), Vector2(0, 1), Vector2(1, 0)}) {
        Ref<RectTransform> child = AddChildren(group, 1)[0];
        child->pivot(pivot);
        group->SetChildAlongAxis(child, 0, 10, 40);
        group->SetChildAlongAxis(child, 1, 5, 20);
        // Both anchors sit on the group's upper-left corner, so the anchors span no area and
        // sizeDelta is the child's full size.
        EXPECT_TRUE(child->anchorMin().Equals({0, 1}));
        EXPECT_TRUE(child->anchorMax().Equals({0, 1}));
        EXPECT_TRUE(child->sizeDelta().Equals({40, 20}));
        // The position is that of the pivot, so it moves with the pivot while the rect stays put.
        // A centred pivot gives (10 + 20, -5 - 10) = (30, -15); pivot (1, 0) gives (50, -25). Y is
        // negative because it runs up from the top edge.
        EXPECT_TRUE(child->anchoredPosition().Equals({10 + 40 * pivot.x, -5 - 20 * (1 - pivot.y)}));
        // In the group's space: left edge 10 in, top edge 5 down.
        const std::array<Vector3, 4> corners = child->GetWorldCorners();
        // Index 1 is the upper-left corner. Measuring from the group's own corner makes the check
        // independent of where the canvas lies and of the child's pivot.
        const std::array<Vector3, 4> groupCorners = RectOf(group->Node())->GetWorldCorners();
        EXPECT_FLOAT_EQ(corners[1].x - groupCorners[1].x, 10);
        EXPECT_FLOAT_EQ(groupCorners[1].y - corners[1].y, 5);
    }
}

TEST_F(LayoutGroupTest, LayoutChildrenAreTheActiveRectChildrenThatDoNotIgnoreLayout)
{
    Ref<ProbeGroup> group = AddGroup<ProbeGroup>();
    std::vector<Ref<RectTransform>> children = AddChildren(group, 4);
    children[1]->Node()->SetActive(false);
    children[2]->Node()->AddComponent<LayoutElement>()->ignoreLayout(true);
    // An ignorer that is disabled has no say, so this child still takes part and is expected in
    // the result.
    Ref<LayoutElement> disabledIgnorer = children[3]->Node()->AddComponent<LayoutElement>();
    disabledIgnorer->ignoreLayout(true);
    disabledIgnorer->Enabled(false);
    SceneNode::CreateChild(group->Node(), "Plain");  // no rect transform
    // This call fills the list of layout children, so it must come before the list is read; the
    // expected order is sibling order.
    group->CalculateLayoutInputHorizontal();
    EXPECT_EQ(group->rectChildren(), (std::vector<Ref<RectTransform>>{children[0], children[3]}));
}

// One grid setup and its expected result. Cells are counted from the upper left of the block
// whatever the start corner, and the start is the distance from the group's upper-left corner to
// the block's, x to the right and y down.
struct GridCase {
    const char* what;
    GridLayoutGroup::Constraint constraint;
    int32_t count;
    GridLayoutGroup::Corner corner;
    GridLayoutGroup::Axis axis;
    TextAnchor alignment;
    RectOffset padding;
    // Column and row of each of the 5 children, and the block's start.
    std::vector<std::pair<int, int>> cells;
    Vector2 start;
};

TEST_F(LayoutGroupTest, GridPlacesCellsByCornerAxisConstraintAndAlignment)
{
    using Grid = GridLayoutGroup;
    // The plain fill along rows with three columns: children 0 to 2 take the first row, 3 and 4
    // the second.
    const std::vector<std::pair<int, int>> rows{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}};
    // The block measures 3 * 100 + 2 * 10 = 320 by 2 * 50 + 5 = 105, so centring leaves (400 -
    // 320) / 2 = 40 and (200 - 105) / 2 = 47.5. The flexible grid also settles on three columns,
    // as a fourth would need 430 of the 400 available. Starting from the lower right mirrors both
    // indices: child 0 goes to column 2, row 1.
    const GridCase cases[] = {
        {"three columns", Grid::Constraint::FixedColumnCount, 3, Grid::Corner::UpperLeft, Grid::Axis::Horizontal,
         TextAnchor::UpperLeft, {}, rows, {0, 0}},
        {"as many as fit: three", Grid::Constraint::Flexible, 2, Grid::Corner::UpperLeft, Grid::Axis::Horizontal,
         TextAnchor::UpperLeft, {}, rows, {0, 0}},
        // The 320 x 105 block centred in 400 x 200.
        {"centred", Grid::Constraint::FixedColumnCount, 3, Grid::Corner::UpperLeft, Grid::Axis::Horizontal,
         TextAnchor::MiddleCenter, {}, rows, {40, 47.5f}},
        {"padded", Grid::Constraint::FixedColumnCount, 3, Grid::Corner::UpperLeft, Grid::Axis::Horizontal,
         TextAnchor::UpperLeft, {10, 20, 5, 15}, rows, {10, 5}},
        {"from the lower right", Grid::Constraint::FixedColumnCount, 3, Grid::Corner::LowerRight,
         Grid::Axis::Horizontal, TextAnchor::UpperLeft, {}, {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}}, {0, 0}},
        {"columns first, two rows", Grid::Constraint::FixedRowCount, 2, Grid::Corner::UpperLeft, Grid::Axis::Vertical,
         TextAnchor::UpperLeft, {}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}, {0, 0}},
    };
    for (const GridCase& c : cases) {
        Ref<Grid> grid = AddGroup<Grid>();
        grid->cellSize({100, 50});
        grid->spacing({10, 5});
        grid->constraint(c.constraint);
        grid->constraintCount(c.count);
        grid->startCorner(c.corner);
        grid->startAxis(c.axis);
        grid->childAlignment(c.alignment);
        grid->padding(c.padding);
        std::vector<Ref<RectTransform>> children = AddChildren(grid, 5);
        // Nothing calls the layout directly; a single frame has to pick up the new group and place
        // its cells.
        player_.StepFrame();
        for (size_t i = 0; i < children.size(); ++i) {
            const auto [column, row] = c.cells[i];
            EXPECT_TRUE(children[i]->sizeDelta().Equals({100, 50})) << c.what << " " << i;
            EXPECT_TRUE(children[i]->anchorMin().Equals({0, 1})) << c.what << " " << i;
            // A step is cell plus spacing, 110 across and 55 down, and the half cell (50, 25)
            // leads from the cell's corner to its centre. In the centred case child 4, at column 1
            // and row 1, lands at x = 40 + 110 + 50 = 200 and y = -(47.5 + 55) - 25 = -127.5.
            const Vector2 expected{c.start.x + 110.0f * static_cast<float>(column) + 50,
                                   -(c.start.y + 55.0f * static_cast<float>(row)) - 25};
            EXPECT_TRUE(children[i]->anchoredPosition() == expected)
                << c.what << " " << i << ": " << children[i]->anchoredPosition().x << ", "
                << children[i]->anchoredPosition().y;
        }
        // Removed at once, so the next case steps its frame without this group and its children.
        DestroyImmediate(grid->Node());
    }
}

TEST_F(LayoutGroupTest, GridReportsTheSizeOfItsCells)
{
    using Grid = GridLayoutGroup;
    const struct {
        Grid::Constraint constraint;
        float minWidth;
        float preferredWidth;
        float height;
    } cases[] = {
        // 5 cells of 100 x 50 with spacing (10, 5), padding 30 across and 20 down.
        {Grid::Constraint::FixedColumnCount, 350, 350, 125},  // 3 columns, 2 rows
        {Grid::Constraint::FixedRowCount, 350, 350, 125},     // 2 rows, 3 columns
        {Grid::Constraint::Flexible, 130, 350, 125},          // 1 to ceil(sqrt 5) columns; 3 fit 400
    };
    // Three columns take 320 plus 30 padding, 350 in all; two rows take 105 plus 20, giving 125.
    // The flexible minimum is a single column, 100 + 30 = 130, while its height follows the
    // group's actual width: 370 remains inside the padding, enough for three columns and so two
    // rows.
    for (const auto& c : cases) {
        Ref<Grid> grid = AddGroup<Grid>();
        grid->cellSize({100, 50});
        grid->spacing({10, 5});
        grid->padding({10, 20, 5, 15});
        grid->constraint(c.constraint);
        grid->constraintCount(c.constraint == Grid::Constraint::FixedColumnCount ? 3 : 2);
        AddChildren(grid, 5);
        // No frame is stepped, so the sizes come from these two calls, made in the layout pass's
        // order: the horizontal one gathers the children that the vertical one counts into rows.
        grid->CalculateLayoutInputHorizontal();
        grid->CalculateLayoutInputVertical();
        EXPECT_FLOAT_EQ(grid->minWidth(), c.minWidth) << static_cast<int>(c.constraint);
        EXPECT_FLOAT_EQ(grid->preferredWidth(), c.preferredWidth) << static_cast<int>(c.constraint);
        EXPECT_FLOAT_EQ(grid->minHeight(), c.height) << static_cast<int>(c.constraint);
        EXPECT_FLOAT_EQ(grid->preferredHeight(), c.height) << static_cast<int>(c.constraint);
        EXPECT_EQ(grid->flexibleWidth(), -1.0f);
        DestroyImmediate(grid->Node());
    }
}

TEST_F(LayoutGroupTest, GridSettersStoreOnlyChangesAndKeepTheCountPositive)
{
    Ref<GridLayoutGroup> grid = AddGroup<GridLayoutGroup>();
    // Zero and negative counts are raised to 1, which keeps the count usable as a number of
    // columns or rows.
    grid->constraintCount(0);
    EXPECT_EQ(grid->constraintCount(), 1);
    grid->constraintCount(-5);
    EXPECT_EQ(grid->constraintCount(), 1);
    // An approximately equal cell size is still a change (exact comparison).
    grid->cellSize({100, 100.00001f});
    // Neighbouring floats near 100 are about 0.0000076 apart, so 100.00001f is stored as the next
    // value above 100 and an exact comparison can tell them apart.
    EXPECT_FALSE(grid->cellSize().Equals({100, 100}));
}

TEST_F(LayoutGroupTest, GraphicsInAGridAreDrawnAtTheirCellSizeInTheSameFrame)
{
    Ref<GridLayoutGroup> grid = AddGroup<GridLayoutGroup>();
    grid->cellSize({60, 30});
    // The image starts at 10 x 10, so a drawn size of 60 x 30 can only come from the grid.
    Ref<Image> image = AddGraphic<Image>(grid->Node(), "Cell", {10, 10});
    // One frame must both lay out the cell and build the mesh; a mesh built before the layout
    // would still show the old size.
    player_.StepFrame();
    const std::vector<Testing::MeshQuad> quads = Testing::QuadsOf(*image);
    // Fatal on purpose, since the lines below index the first quad.
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].max.x - quads[0].min.x, 60);
    EXPECT_FLOAT_EQ(quads[0].max.y - quads[0].min.y, 30);
}

}  // namespace
}  // namespace Engine::UI
