/*
 * Forwards each layout pass to SetCellsAlongAxis, 0 for horizontal, 1 for vertical.
 */
#include "widgets/layout/grid_layout_group_ex.h"

void GridLayoutGroupEx::SetLayoutHorizontal() { SetCellsAlongAxis(0, true); }

void GridLayoutGroupEx::SetLayoutVertical() { SetCellsAlongAxis(1, true); }
