/*
 * Builds the mesh of a bordered sprite drawn as a three-by-three grid and cut by a linear fill.
 * Four grid lines per axis are clamped to the filled extent, the texture lines of the moved ones
 * are corrected to match, and neighbouring lines then bound the quads. Other image types go to the
 * base class, and a sprite without borders takes the simple mesh and hit grid.
 */
#include "common/image_ex.h"

#include "platform/math/mathf.h"
#include "platform/ui/set_property_utility.h"

using Engine::Color32;
using Engine::Vector2;
using Engine::Vector4;
using Engine::UI::VertexHelper;
namespace Mathf = Engine::Mathf;

namespace {

// Step 7 on one axis: lines[i] are the uncut lines, clipped[i] the cut
// ones, uvs[i] their texture lines, corrected in place.
template <class Axis>
void CorrectTextureLines(const std::array<Vector2, 4>& lines, const std::array<Vector2, 4>& clipped,
                         std::array<Vector2, 4>& uvs, bool fromRight, Axis axis)
{
    if (fromRight) {
        for (int i = 2; i >= 0; --i) {
            const float v = axis(lines[i]);
            const float vNext = axis(lines[i + 1]);
            const float p = axis(clipped[i]);
            if (p > v) {
                const float uNext = axis(uvs[i + 1]);
                // Moves the texture line by the share of the gap that was cut: lines at 10 and 90
                // with texture values 0.2 and 0.8, cut at 50, give 0.8 - 0.6 / 80 * 40 = 0.5.
                axis(uvs[i]) = uNext - (uNext - axis(uvs[i])) / (vNext - v) * (vNext - p);
            }
        }
    } else {
        for (int i = 1; i <= 3; ++i) {
            const float v = axis(lines[i]);
            const float vPrevious = axis(lines[i - 1]);
            const float p = axis(clipped[i]);
            if (p < v) {
                const float uPrevious = axis(uvs[i - 1]);
                // The mirrored case, measured from the previous line: the same two lines cut at 30
                // give 0.2 + 0.6 / 80 * 20 = 0.35.
                axis(uvs[i]) = uPrevious + (axis(uvs[i]) - uPrevious) / (v - vPrevious) * (p - vPrevious);
            }
        }
    }
}

}  // namespace

void ImageEx::type(Type value)
{
    if (Engine::UI::SetPropertyUtility::SetStruct(m_Type, static_cast<Image::Type>(value))) SetVerticesDirty();
}

void ImageEx::OnPopulateMesh(VertexHelper& toFill)
{
    // Without an active sprite there is nothing to slice, so the base class builds the mesh even
    // for SlicedFilled.
    if (activeSprite() && type() == Type::SlicedFilled) {
        GenerateSlicedFilledSprite(toFill);
        return;
    }
    Image::OnPopulateMesh(toFill);
}

bool ImageEx::GetHitGrid(HitGrid& grid) const
{
    if (type() != Type::SlicedFilled) return Image::GetHitGrid(grid);
    // Uses the same border test as the mesh code, so both choose between sliced and simple in the
    // same way.
    grid = hasBorder() ? SlicedHitGrid() : SimpleHitGrid(false);
    return true;
}

void ImageEx::GenerateSlicedFilledSprite(VertexHelper& toFill)
{
    if (!hasBorder()) {
        GenerateSimpleSprite(toFill, false);
        return;
    }
    ScratchScope scratch;
    ComputeSlicedGrid(s_VertScratch, s_UVScratch);

    // The fill extents: the drawing rectangle, cut on x or y by a linear fill.
    const Vector4 drawing = GetDrawingDimensions(m_PreserveAspect);
    float x0 = drawing.x;
    float y0 = drawing.y;
    float x1 = drawing.z;
    float y1 = drawing.w;
    // With x from 0 to 200 and an amount of 0.25, origin 1 keeps 150 to 200 and any other origin
    // keeps 0 to 50. Fill methods other than these two leave the extents whole.
    if (m_FillMethod == FillMethod::Horizontal) {
        const float width = (x1 - x0) * m_FillAmount;
        if (m_FillOrigin == 1) {
            x0 = x1 - width;
        } else {
            x1 = x0 + width;
        }
    } else if (m_FillMethod == FillMethod::Vertical) {
        const float height = (y1 - y0) * m_FillAmount;
        if (m_FillOrigin == 1) {
            y0 = y1 - height;
        } else {
            y1 = y0 + height;
        }
    }

    // Only the side facing away from the origin is clipped.
    const bool fromRight = m_FillOrigin == 1;
    for (size_t i = 0; i < 4; ++i) {
        const Vector2& line = s_VertScratch[i];
        // Lines at 0, 10, 90 and 100 filled up to 50 become 0, 10, 50 and 50. On the axis the fill
        // does not cut, the bound is the edge of the drawing rectangle.
        s_VertScratchPost[i] = fromRight ? Vector2(Mathf::Max(x0, line.x), Mathf::Max(y0, line.y))
                                         : Vector2(Mathf::Min(x1, line.x), Mathf::Min(y1, line.y));
    }
    // Needs the uncut lines as well, to relate texture to position, which is why the clamped ones
    // went into a separate array.
    CorrectTextureLines(s_VertScratch, s_VertScratchPost, s_UVScratch, fromRight,
                        [](auto& point) -> auto& { return point.x; });
    CorrectTextureLines(s_VertScratch, s_VertScratchPost, s_UVScratch, fromRight,
                        [](auto& point) -> auto& { return point.y; });

    const Color32 color = m_Color;
    toFill.Clear();
    for (size_t x = 0; x < 3; ++x) {
        for (size_t y = 0; y < 3; ++y) {
            // Cell 1, 1 is the middle one. Cells that were cut away entirely are still added, with
            // no width or height.
            if (!m_FillCenter && x == 1 && y == 1) continue;
            AddQuad(toFill, {s_VertScratchPost[x].x, s_VertScratchPost[y].y},
                    {s_VertScratchPost[x + 1].x, s_VertScratchPost[y + 1].y}, color,
                    {s_UVScratch[x].x, s_UVScratch[y].y}, {s_UVScratch[x + 1].x, s_UVScratch[y + 1].y});
        }
    }
}
