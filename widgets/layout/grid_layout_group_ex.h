#pragma once
// GridLayoutGroupEx: the grid layout group whose partial last line (the
// last row, or the last column with a vertical start axis) is aligned by
// the child alignment as a line of its own length, so that a centred grid
// centres its last row. Every other cell sits where GridLayoutGroup puts
// it. A right or lower start corner mirrors the last line's cells across
// the full column (row) count while they start from the last line's own
// offset, so with a right corner and a partial last line some of its
// cells lie beyond the aligned line (kept: it is how the grid mirrors).
//
// Both layout passes are the grid's own (grid_layout_group.h); with no
// layout children nothing is placed. Threading: main thread only.

#include "platform/engine/type.h"
#include "platform/ui/grid_layout_group.h"

class GridLayoutGroupEx : public Engine::UI::GridLayoutGroup {
    ENGINE_TYPE(GridLayoutGroupEx, "GridLayoutGroupEx", Engine::UI::GridLayoutGroup)

public:
    GridLayoutGroupEx() = default;

    // Horizontal: anchors and cell sizes; vertical: every cell's place.
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};
