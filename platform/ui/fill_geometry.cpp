/*
 * Turns a fill amount into the quads that stay visible. GenerateFilledQuads shortens the rectangle
 * along one axis for the linear methods. A partial quarter-circle fill goes straight to RadialCut,
 * while HalvesOf and QuartersOf split the rectangle, give each piece its share of the amount and
 * cut it around the corner at the common pivot. Positions and texture coordinates are cut by the
 * same fractions, so the texture keeps its place. The scratch quads are refilled for each piece,
 * so the callback has to use or copy them before it returns.
 */
#include "platform/ui/fill_geometry.h"

#include "platform/math/mathf.h"

namespace Engine::UI {

namespace {

constexpr float kQuarterTurn = 1.5707964f;  // pi / 2

// Corners of the rectangle (x0, y0)-(x1, y1) in quad order.
void SetQuad(FillQuad& quad, float x0, float y0, float x1, float y1)
{
    quad[0].x = x0;
    quad[0].y = y0;
    quad[1].x = x0;
    quad[1].y = y1;
    quad[2].x = x1;
    quad[2].y = y1;
    quad[3].x = x1;
    quad[3].y = y0;
}

// The part (fx0..fx1, fy0..fy1), as fractions, of rect (xMin, yMin, xMax, yMax).
void SetSubQuad(FillQuad& quad, const Vector4& rect, float fx0, float fy0, float fx1, float fy1)
{
    SetQuad(quad, Mathf::Lerp(rect.x, rect.z, fx0), Mathf::Lerp(rect.y, rect.w, fy0), Mathf::Lerp(rect.x, rect.z, fx1),
            Mathf::Lerp(rect.y, rect.w, fy1));
}

// Cuts one quad of points; c and s are the cosine and sine of the sweep.
// Indices i0..i3 run from the corner the sweep turns around.
void RadialCutPoints(FillQuad& v, float c, float s, bool invert, int32_t corner)
{
    // At even corners i1 is the pivot's vertical neighbour and i3 its horizontal one; at odd
    // corners it is the reverse, hence the two mirrored branches. i2 is the opposite corner, so a
    // Lerp from i0 to i2 spans the whole side from any pivot.
    const int32_t i0 = corner;
    const int32_t i1 = (corner + 1) % 4;
    const int32_t i2 = (corner + 2) % 4;
    const int32_t i3 = (corner + 3) % 4;
    if ((corner & 1) == 1) {
        // Dividing by the larger value pushes the end of the cut line out to the quad's border,
        // with c as a fraction of the width and s of the height.
        if (s > c) {
            c /= s;
            s = 1.0f;
            if (invert) {
                const float x = Mathf::Lerp(v[i0].x, v[i2].x, c);
                v[i1].x = x;
                v[i2].x = x;
            }
        } else if (c > s) {
            s /= c;
            c = 1.0f;
            if (!invert) {
                const float y = Mathf::Lerp(v[i0].y, v[i2].y, s);
                v[i2].y = y;
                v[i3].y = y;
            }
        } else {
            c = 1.0f;
            s = 1.0f;
        }
        // The step above moved points along the other axis, so i2 still holds the full extent on
        // this one.
        if (!invert) {
            v[i3].x = Mathf::Lerp(v[i0].x, v[i2].x, c);
        } else {
            v[i1].y = Mathf::Lerp(v[i0].y, v[i2].y, s);
        }
    } else {
        if (c > s) {
            s /= c;
            c = 1.0f;
            if (!invert) {
                // On a unit quad with corner 0 a third filled, the angle is 30 degrees and s / c
                // about 0.577: i1 and i2 both end at (1, 0.577), which leaves a triangle.
                const float y = Mathf::Lerp(v[i0].y, v[i2].y, s);
                v[i1].y = y;
                v[i2].y = y;
            }
        } else if (s > c) {
            c /= s;
            s = 1.0f;
            if (invert) {
                const float x = Mathf::Lerp(v[i0].x, v[i2].x, c);
                v[i2].x = x;
                v[i3].x = x;
            }
        } else {
            c = 1.0f;
            s = 1.0f;
        }
        if (invert) {
            v[i3].y = Mathf::Lerp(v[i0].y, v[i2].y, s);
        } else {
            v[i1].x = Mathf::Lerp(v[i0].x, v[i2].x, c);
        }
    }
}

void HalvesOf(const Vector4& drawing, const Vector4& uvRect, int32_t origin, bool clockwise, float amount,
              FillQuad& xy, FillQuad& uv, const FillQuadSink& addQuad)
{
    // Origins 0 and 2 (bottom, top) split left | right; 1 and 3 top | bottom.
    const int32_t even = origin > 1 ? 1 : 0;
    for (int32_t side = 0; side < 2; ++side) {
        float fx0 = 0.0f, fx1 = 1.0f, fy0 = 0.0f, fy1 = 1.0f;
        if (origin == 0 || origin == 2) {
            fx0 = side == even ? 0.0f : 0.5f;
            fx1 = side == even ? 0.5f : 1.0f;
        } else {
            fy0 = side == even ? 0.5f : 0.0f;
            fy1 = side == even ? 1.0f : 0.5f;
        }
        SetSubQuad(xy, drawing, fx0, fy0, fx1, fy1);
        SetSubQuad(uv, uvRect, fx0, fy0, fx1, fy1);
        // An amount of 0.75 clockwise gives side 0 the value 1.5, clamped to full, and side 1 the
        // value 0.5. Counter-clockwise, side 1 fills first.
        const float value = clockwise ? amount * 2.0f - static_cast<float>(side)
                                      : amount * 2.0f - static_cast<float>(1 - side);
        if (RadialCut(xy, uv, Mathf::Clamp01(value), clockwise, (side + origin + 3) % 4)) addQuad(xy, uv);
    }
}

void QuartersOf(const Vector4& drawing, const Vector4& uvRect, int32_t origin, bool clockwise, float amount,
                FillQuad& xy, FillQuad& uv, const FillQuadSink& addQuad)
{
    for (int32_t corner = 0; corner < 4; ++corner) {
        // Quarter k: 0 lower-left, 1 upper-left, 2 upper-right, 3 lower-right.
        const float fx0 = corner < 2 ? 0.0f : 0.5f;
        const float fy0 = corner == 0 || corner == 3 ? 0.0f : 0.5f;
        SetSubQuad(xy, drawing, fx0, fy0, fx0 + 0.5f, fy0 + 0.5f);
        SetSubQuad(uv, uvRect, fx0, fy0, fx0 + 0.5f, fy0 + 0.5f);
        const int32_t turn = (corner + origin) % 4;
        // With origin 0, clockwise, an amount of 0.6 gives 2.4, 1.4, 0.4 and -0.6: two full
        // quarters, one cut and one dropped.
        const float value = clockwise ? amount * 4.0f - static_cast<float>(turn)
                                      : amount * 4.0f - static_cast<float>(3 - turn);
        // The rectangle's centre is the corner diagonally opposite the quarter's own number.
        if (RadialCut(xy, uv, Mathf::Clamp01(value), clockwise, (corner + 2) % 4)) addQuad(xy, uv);
    }
}

}  // namespace

bool RadialCut(FillQuad& xy, FillQuad& uv, float fill, bool invert, int32_t corner)
{
    if (fill < kMinimumFillAmount) return false;
    // The remainder of a negative number is negative in C++, so -1 becomes 3 through the added 4.
    corner = ((corner % 4) + 4) % 4;  // origins are plain integers: keep the indices in the quad
    // From here on, false grows the fill from the pivot's horizontal edge and true from its
    // vertical edge. Which of these is clockwise alternates from corner to corner.
    if ((corner & 1) == 1) invert = !invert;
    if (!invert && fill > 0.999f) return true;
    float angle = Mathf::Clamp01(fill);
    // The angle is measured from the horizontal edge, so a fill of 0.25 from the vertical edge
    // puts the cut line at 0.75 of the quarter turn.
    if (invert) angle = 1.0f - angle;
    angle *= kQuarterTurn;
    const float c = Mathf::Cos(angle);
    const float s = Mathf::Sin(angle);
    RadialCutPoints(xy, c, s, invert, corner);
    RadialCutPoints(uv, c, s, invert, corner);
    return true;
}

void GenerateFilledQuads(const Vector4& drawing, const Vector4& uvRect, FillMethod method, int32_t origin,
                         bool clockwise, float amount, FillQuad& xy, FillQuad& uv, FillQuadSink addQuad)
{
    if (!(amount >= kMinimumFillAmount)) return;  // NaN draws nothing too
    Vector4 v = drawing;
    Vector4 t = uvRect;
    if (method == FillMethod::Horizontal) {
        const float width = (v.z - v.x) * amount;
        const float uvWidth = (t.z - t.x) * amount;
        // Origin 1 keeps the far end, other values the near end. For x from 10 to 110 and an
        // amount of 0.25, origin 1 keeps 85 to 110.
        if (origin == 1) {
            v.x = v.z - width;
            t.x = t.z - uvWidth;
        } else {
            v.z = v.x + width;
            t.z = t.x + uvWidth;
        }
    } else if (method == FillMethod::Vertical) {
        const float height = (v.w - v.y) * amount;
        const float uvHeight = (t.w - t.y) * amount;
        if (origin == 1) {
            v.y = v.w - height;
            t.y = t.w - uvHeight;
        } else {
            v.w = v.y + height;
            t.w = t.y + uvHeight;
        }
    }
    SetQuad(xy, v.x, v.y, v.z, v.w);
    SetQuad(uv, t.x, t.y, t.z, t.w);
    if (amount >= 1.0f || method == FillMethod::Horizontal || method == FillMethod::Vertical) {
        addQuad(xy, uv);
        return;
    }
    switch (method) {
    case FillMethod::Radial90:
        if (RadialCut(xy, uv, amount, clockwise, origin)) addQuad(xy, uv);
        break;
    case FillMethod::Radial180:
        HalvesOf(v, t, origin, clockwise, amount, xy, uv, addQuad);
        break;
    case FillMethod::Radial360:
        QuartersOf(v, t, origin, clockwise, amount, xy, uv, addQuad);
        break;
    default:
        break;  // an unknown method keeps nothing of a partial fill
    }
}

}  // namespace Engine::UI
