#pragma once
// GridLayoutGroup: places its layout children in a grid of equal cells.
//
// Settings: startCorner (where the first cell sits), startAxis (whether
// cells fill rows or columns first), cellSize (100, 100), spacing (0, 0),
// constraint (Flexible: as many cells per row and column as fit the rect;
// FixedColumnCount / FixedRowCount: constraintCount of them, at least 1).
//
// Sizes reported: horizontally min and preferred padding + columns x (cell
// + spacing) - spacing, with columns constraintCount (fixed columns),
// ceil(n / count - 0.001) (fixed rows), or 1 and ceil(sqrt(n)) (flexible);
// vertically min = preferred likewise with rows (flexible: ceil(n / the
// columns that fit the current width)). Flexible sizes -1.
//
// Placement: the horizontal pass sets every child's anchors to (0, 1) and
// its size to the cell size; the vertical pass places all cells: X cells
// per row and Y per column (fixed counts, or how many fit: floor((size -
// padding + spacing + 0.001) / (cell + spacing)), at least 1, unbounded when
// cell + spacing <= 0), cells per line P = X (horizontal start axis) or Y,
// the used columns and rows clamped to the children, the block of used
// cells aligned with GetStartOffset, child i in line i div P at place
// i mod P, mirrored for a right or lower start corner. With no layout
// children the vertical pass places nothing.
//
// Setters store only a change and mark the layout dirty. The enumerations'
// values are fixed. Threading: main thread only.

#include <cstdint>

#include "platform/engine/type.h"
#include "platform/math/vector2.h"
#include "platform/ui/layout_group.h"

namespace Engine::UI {

class GridLayoutGroup : public LayoutGroup {
    ENGINE_TYPE(GridLayoutGroup, "Engine.UI.GridLayoutGroup", LayoutGroup)

public:
    enum class Corner : int32_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
    enum class Constraint : int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    GridLayoutGroup() = default;

    Corner startCorner() const { return m_StartCorner; }
    void startCorner(Corner value) { SetProperty(m_StartCorner, value); }
    Axis startAxis() const { return m_StartAxis; }
    void startAxis(Axis value) { SetProperty(m_StartAxis, value); }
    const Vector2& cellSize() const { return m_CellSize; }
    void cellSize(const Vector2& value) { SetProperty(m_CellSize, value); }
    const Vector2& spacing() const { return m_Spacing; }
    void spacing(const Vector2& value) { SetProperty(m_Spacing, value); }
    Constraint constraint() const { return m_Constraint; }
    void constraint(Constraint value) { SetProperty(m_Constraint, value); }
    int32_t constraintCount() const { return m_ConstraintCount; }
    // Values below 1 are stored as 1.
    void constraintCount(int32_t value);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

protected:
    // Horizontal: size and anchor the cells; vertical: place them all. With
    // alignLastLine a partial last line (the last row, or the last column
    // with a vertical start axis) takes its own start offset, as a line of
    // its own length aligned by childAlignment; the corner mirroring still
    // runs across the full line counts.
    void SetCellsAlongAxis(int32_t axis, bool alignLastLine = false);

    Corner m_StartCorner = Corner::UpperLeft;
    Axis m_StartAxis = Axis::Horizontal;
    Vector2 m_CellSize{100.0f, 100.0f};
    Vector2 m_Spacing;
    Constraint m_Constraint = Constraint::Flexible;
    int32_t m_ConstraintCount = 2;
};

}  // namespace Engine::UI
