// GridLayoutGroupEx against hand-computed cell positions: the partial last
// line aligned on its own, everything else as the engine's grid places it.

#include "widgets/layout/grid_layout_group_ex.h"

#include <cmath>
#include <string>
#include <vector>

#include "tests/platform/ui/ui_test_scene.h"

namespace {

using namespace Engine;
using namespace Engine::UI;
using Engine::UI::Testing::UITest;

class GridLayoutGroupExTest : public UITest {
protected:
    // A 400 x 300 group of `count` children, cells 100 x 50 with spacing 10,
    // centred both ways, laid out by the next frame.
    template <class Group>
    Ref<Group> AddGrid(int count, const std::string& name = "Grid")
    {
        Ref<SceneNode> node = AddRectNode(canvasNode_, name);
        RectOf(node)->sizeDelta({400, 300});
        for (int i = 0; i < count; ++i) AddRectNode(node, "Cell" + std::to_string(i));
        Ref<Group> group = node->AddComponent<Group>();
        group->cellSize({100, 50});
        group->spacing({10, 10});
        group->childAlignment(TextAnchor::MiddleCenter);
        group->constraint(GridLayoutGroup::Constraint::FixedColumnCount);
        group->constraintCount(3);
        return group;
    }

    static std::vector<Vector2> Positions(const Ref<Component>& group)
    {
        std::vector<Vector2> positions;
        Ref<Transform> transform = group->GetTransform();
        for (int32_t i = 0; i < transform->ChildCount(); ++i) {
            positions.push_back(RefCast<RectTransform>(transform->GetChild(i))->anchoredPosition());
        }
        return positions;
    }
};

// Anchored positions of cells with pivot (0.5, 0.5): x = left edge + 50,
// y = -(top edge) - 25. Full rows of 3 start at x 40 (the 320 wide row
// centred in 400); two rows of 50 with spacing 10 start at y 95; a last row
// of 2 cells starts at x 95 (210 wide), a last column of 1 cell at y 125.
struct GridCase {
    const char* name;
    int count;
    GridLayoutGroup::Corner corner;
    GridLayoutGroup::Axis axis;
    std::vector<Vector2> expected;
};

TEST_F(GridLayoutGroupExTest, ThePartialLastLineIsAlignedAsALineOfItsOwn)
{
    using Corner = GridLayoutGroup::Corner;
    using Axis = GridLayoutGroup::Axis;
    const GridCase cases[] = {
        {"5 cells, upper left", 5, Corner::UpperLeft, Axis::Horizontal,
         {{90, -120}, {200, -120}, {310, -120}, {145, -180}, {255, -180}}},
        {"6 cells: the last row is full", 6, Corner::UpperLeft, Axis::Horizontal,
         {{90, -120}, {200, -120}, {310, -120}, {90, -180}, {200, -180}, {310, -180}}},
        // Mirrored across all three columns, from the last row's own offset:
        // its first cell lands beyond the aligned row.
        {"5 cells, upper right", 5, Corner::UpperRight, Axis::Horizontal,
         {{310, -120}, {200, -120}, {90, -120}, {365, -180}, {255, -180}}},
        {"5 cells, lower left", 5, Corner::LowerLeft, Axis::Horizontal,
         {{90, -180}, {200, -180}, {310, -180}, {145, -120}, {255, -120}}},
        // Columns of 2 (rows = ceil(5 / 3)); the last column holds 1 cell.
        {"5 cells, vertical start axis", 5, Corner::UpperLeft, Axis::Vertical,
         {{90, -120}, {90, -180}, {200, -120}, {200, -180}, {310, -150}}},
        {"1 cell", 1, Corner::UpperLeft, Axis::Horizontal, {{200, -150}}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<GridLayoutGroupEx> grid = AddGrid<GridLayoutGroupEx>(c.count, c.name);
        grid->startCorner(c.corner);
        grid->startAxis(c.axis);
        player_.StepFrame();
        const std::vector<Vector2> positions = Positions(grid);
        ASSERT_EQ(positions.size(), c.expected.size());
        for (size_t i = 0; i < positions.size(); ++i) {
            EXPECT_NEAR(positions[i].x, c.expected[i].x, 1e-3) << "cell " << i;
            EXPECT_NEAR(positions[i].y, c.expected[i].y, 1e-3) << "cell " << i;
        }
        for (int32_t i = 0; i < grid->GetTransform()->ChildCount(); ++i) {
            Ref<RectTransform> cell = RefCast<RectTransform>(grid->GetTransform()->GetChild(i));
            EXPECT_TRUE(cell->sizeDelta().Equals({100, 50}));
            EXPECT_TRUE(cell->anchorMin().Equals({0, 1}));
            EXPECT_TRUE(cell->anchorMax().Equals({0, 1}));
        }
        DestroyImmediate(grid->Node());
    }
}

TEST_F(GridLayoutGroupExTest, OnlyTheLastLineDiffersFromTheEngineGrid)
{
    for (GridLayoutGroup::Corner corner : {GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Corner::LowerRight}) {
        Ref<GridLayoutGroupEx> ex = AddGrid<GridLayoutGroupEx>(8, "Ex");
        Ref<GridLayoutGroup> plain = AddGrid<GridLayoutGroup>(8, "Plain");
        ex->startCorner(corner);
        plain->startCorner(corner);
        player_.StepFrame();
        const std::vector<Vector2> exPositions = Positions(ex);
        const std::vector<Vector2> plainPositions = Positions(plain);
        // 8 cells in rows of 3: the last row holds cells 6 and 7, shifted
        // right by half a cell and its spacing (the 210 wide row centred).
        for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(exPositions[i].Equals(plainPositions[i])) << i;
        for (size_t i = 6; i < 8; ++i) {
            EXPECT_FLOAT_EQ(exPositions[i].x - plainPositions[i].x, 55.0f) << i;
            EXPECT_FLOAT_EQ(exPositions[i].y, plainPositions[i].y) << i;
        }
        DestroyImmediate(ex->Node());
        DestroyImmediate(plain->Node());
    }
}

TEST_F(GridLayoutGroupExTest, DegenerateSettingsPlaceEveryCellAtAFinitePosition)
{
    // No children: nothing to place and nothing to divide by.
    Ref<GridLayoutGroupEx> empty = AddGrid<GridLayoutGroupEx>(0, "Empty");
    player_.StepFrame();
    EXPECT_EQ(empty->rectChildren().size(), 0u);

    // Column counts below 1 are stored as 1: one column of cells.
    Ref<GridLayoutGroupEx> column = AddGrid<GridLayoutGroupEx>(3, "Column");
    column->constraintCount(0);
    EXPECT_EQ(column->constraintCount(), 1);
    column->constraintCount(-4);
    EXPECT_EQ(column->constraintCount(), 1);

    // Cells that take no room (or less than none): as many fit per row as
    // there are children, so all of them form one last row, aligned on its own.
    Ref<GridLayoutGroupEx> flat = AddGrid<GridLayoutGroupEx>(4, "Flat");
    flat->constraint(GridLayoutGroup::Constraint::Flexible);
    flat->cellSize({-20, -10});
    flat->spacing({0, 0});
    player_.StepFrame();

    const std::vector<Vector2> columnPositions = Positions(column);
    ASSERT_EQ(columnPositions.size(), 3u);
    // Three rows of 50 with spacing 10 (170 high) centred in 300: from y 65.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(columnPositions[i].x, 200.0f, 1e-3);
        EXPECT_NEAR(columnPositions[i].y, -(65.0f + 60.0f * static_cast<float>(i)) - 25.0f, 1e-3);
    }
    const std::vector<Vector2> flatPositions = Positions(flat);
    ASSERT_EQ(flatPositions.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(flatPositions[i].x) && std::isfinite(flatPositions[i].y)) << i;
        EXPECT_FLOAT_EQ(flatPositions[i].y, flatPositions[0].y) << i;
    }
    // A row of 4 cells 20 wide the wrong way round: -80, centred in 400
    // starts at 240; each next cell sits 20 further left.
    EXPECT_NEAR(flatPositions[0].x, 240.0f + (-20.0f * 0.5f), 1e-3);
    EXPECT_NEAR(flatPositions[3].x - flatPositions[0].x, -60.0f, 1e-3);
}

}  // namespace
