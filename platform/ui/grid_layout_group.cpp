#include "platform/ui/grid_layout_group.h"

#include <limits>

#include "platform/math/mathf.h"

namespace Engine::UI {

namespace {

// Cells of `cell` with `spacing` between them that fit `size` less padding:
// at least 1, unbounded when a cell takes no room.
int32_t CellsThatFit(float size, int32_t padding, float cell, float spacing)
{
    // Keeps the division below away from a zero or negative step.
    if (cell + spacing <= 0.0f) return std::numeric_limits<int32_t>::max();
    // One spacing is added to the size because the last cell has none after it: size 320, no
    // padding, cell 100 and spacing 10 give floor(330.001 / 110) = 3. The 0.001 keeps rounding
    // from losing a cell that fits exactly.
    return Mathf::Max(1, Mathf::FloorToInt((size - static_cast<float>(padding) + spacing + 0.001f) / (cell + spacing)));
}

// ceil(count / per), in whole numbers.
int32_t LinesFor(int32_t count, int32_t per) { return count / per + (count % per > 0 ? 1 : 0); }

// Padding + n cells with spacing between them.
float SpanOf(int32_t padding, float cell, float spacing, int32_t cells)
{
    // Three cells of 100 with spacing 10 and padding 20 give 20 + 330 - 10 = 340.
    return static_cast<float>(padding) + (cell + spacing) * static_cast<float>(cells) - spacing;
}

// n cells with spacing between them, without padding.
float LineLength(float cell, float spacing, int32_t cells)
{
    return static_cast<float>(cells) * cell + static_cast<float>(cells - 1) * spacing;
}

}  // namespace

// The count is a divisor in the layout calculations, so zero must not be stored.
void GridLayoutGroup::constraintCount(int32_t value) { SetProperty(m_ConstraintCount, Mathf::Max(1, value)); }

void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int32_t count = static_cast<int32_t>(rectChildren().size());
    int32_t minColumns = 1;
    int32_t preferredColumns = 1;
    if (m_Constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = m_ConstraintCount;
    } else if (m_Constraint == Constraint::FixedRowCount) {
        // The 0.001 stops a quotient just above a whole number from adding a column; 7 children in
        // 3 rows still give ceil(2.332) = 3.
        minColumns = preferredColumns =
            Mathf::CeilToInt(static_cast<float>(count) / static_cast<float>(m_ConstraintCount) - 0.001f);
    } else {
        // Flexible prefers a nearly square grid: 10 children ask for ceil(3.16) = 4 columns, while
        // the minimum stays at 1.
        preferredColumns = Mathf::CeilToInt(Mathf::Sqrt(static_cast<float>(count)));
    }
    SetLayoutInputForAxis(SpanOf(m_Padding.horizontal(), m_CellSize.x, m_Spacing.x, minColumns),
                          SpanOf(m_Padding.horizontal(), m_CellSize.x, m_Spacing.x, preferredColumns), -1.0f, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int32_t count = static_cast<int32_t>(rectChildren().size());
    int32_t minRows = 0;
    if (m_Constraint == Constraint::FixedColumnCount) {
        minRows = Mathf::CeilToInt(static_cast<float>(count) / static_cast<float>(m_ConstraintCount) - 0.001f);
    } else if (m_Constraint == Constraint::FixedRowCount) {
        minRows = m_ConstraintCount;
    } else {
        Ref<RectTransform> self = rectTransform();
        const float width = self ? self->rect().width : 0.0f;
        const int32_t columns = CellsThatFit(width, m_Padding.horizontal(), m_CellSize.x, m_Spacing.x);
        // With an unbounded column count the quotient is tiny but positive, so the children still
        // get one row.
        minRows = Mathf::CeilToInt(static_cast<float>(count) / static_cast<float>(columns));
    }
    const float minSpace = SpanOf(m_Padding.vertical(), m_CellSize.y, m_Spacing.y, minRows);
    SetLayoutInputForAxis(minSpace, minSpace, -1.0f, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() { SetCellsAlongAxis(0); }

void GridLayoutGroup::SetLayoutVertical() { SetCellsAlongAxis(1); }

void GridLayoutGroup::SetCellsAlongAxis(int32_t axis, bool alignLastLine)
{
    const std::vector<Ref<RectTransform>>& children = rectChildren();
    const int32_t count = static_cast<int32_t>(children.size());
    if (axis == 0) {
        // Only the sizes here: the positions need the vertical inputs too.
        for (const Ref<RectTransform>& child : children) {
            m_Tracker.Add(Ref<Object>(this), child,
                          DrivenTransformProperties::Anchors | DrivenTransformProperties::AnchoredPosition |
                              DrivenTransformProperties::SizeDelta);
            child->anchorMin(Vector2::Up);
            child->anchorMax(Vector2::Up);
            child->sizeDelta(m_CellSize);
        }
        return;
    }
    if (count == 0) return;
    Ref<RectTransform> self = rectTransform();
    const Rect rect = self ? self->rect() : Rect();
    int32_t cellCountX = 1;
    int32_t cellCountY = 1;
    if (m_Constraint == Constraint::FixedColumnCount) {
        cellCountX = m_ConstraintCount;
        if (count > cellCountX) cellCountY = LinesFor(count, cellCountX);
    } else if (m_Constraint == Constraint::FixedRowCount) {
        cellCountY = m_ConstraintCount;
        if (count > cellCountY) cellCountX = LinesFor(count, cellCountY);
    } else {
        cellCountX = CellsThatFit(rect.width, m_Padding.horizontal(), m_CellSize.x, m_Spacing.x);
        cellCountY = CellsThatFit(rect.height, m_Padding.vertical(), m_CellSize.y, m_Spacing.y);
    }
    const int32_t cornerX = static_cast<int32_t>(m_StartCorner) % 2;
    const int32_t cornerY = static_cast<int32_t>(m_StartCorner) / 2;
    int32_t cellsPerMainAxis = 0;
    int32_t actualCellCountX = 0;
    int32_t actualCellCountY = 0;
    if (m_StartAxis == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        actualCellCountX = Mathf::Clamp(cellCountX, 1, count);
        actualCellCountY = Mathf::Clamp(cellCountY, 1, LinesFor(count, cellsPerMainAxis));
    } else {
        cellsPerMainAxis = cellCountY;
        actualCellCountY = Mathf::Clamp(cellCountY, 1, count);
        actualCellCountX = Mathf::Clamp(cellCountX, 1, LinesFor(count, cellsPerMainAxis));
    }
    const float startX = GetStartOffset(0, LineLength(m_CellSize.x, m_Spacing.x, actualCellCountX));
    const float startY = GetStartOffset(1, LineLength(m_CellSize.y, m_Spacing.y, actualCellCountY));
    // The cells of the last line; the full-line offsets unless it is aligned on its own.
    const int32_t lastLineCount = count % cellsPerMainAxis == 0 ? cellsPerMainAxis : count % cellsPerMainAxis;
    const int32_t firstOfLastLine = count - lastLineCount;
    float lastStartX = startX;
    float lastStartY = startY;
    if (alignLastLine && m_StartAxis == Axis::Horizontal) {
        lastStartX = GetStartOffset(0, LineLength(m_CellSize.x, m_Spacing.x, lastLineCount));
    } else if (alignLastLine) {
        lastStartY = GetStartOffset(1, LineLength(m_CellSize.y, m_Spacing.y, lastLineCount));
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t positionX = 0;
        int32_t positionY = 0;
        if (m_StartAxis == Axis::Horizontal) {
            positionX = i % cellsPerMainAxis;
            positionY = i / cellsPerMainAxis;
        } else {
            positionX = i / cellsPerMainAxis;
            positionY = i % cellsPerMainAxis;
        }
        if (cornerX == 1) positionX = actualCellCountX - 1 - positionX;
        if (cornerY == 1) positionY = actualCellCountY - 1 - positionY;
        const bool inLastLine = i >= firstOfLastLine;
        SetChildAlongAxis(children[static_cast<size_t>(i)], 0,
                          (inLastLine ? lastStartX : startX) + (m_CellSize.x + m_Spacing.x) * static_cast<float>(positionX),
                          m_CellSize.x);
        SetChildAlongAxis(children[static_cast<size_t>(i)], 1,
                          (inLastLine ? lastStartY : startY) + (m_CellSize.y + m_Spacing.y) * static_cast<float>(positionY),
                          m_CellSize.y);
    }
}

}  // namespace Engine::UI
