#pragma once
// The geometry of a partly filled sprite quad, shared by the UI's image
// graphics (Filled type) and the world-space progress bar: a quad cut
// horizontally, vertically, or radially around a corner, an edge centre
// or its centre. The rules are written out in docs/ui.md ("Image
// geometry", Filled) and, step by step, in fill_geometry.cpp.
//
// Quads are four corners in the order 0 lower-left, 1 upper-left, 2
// upper-right, 3 lower-right, positions and texture coordinates alike
// (z is carried along untouched). Callers own the scratch quads they pass
// in; nothing here keeps state, allocates or logs.
//
// Threading: any thread, for quads the caller owns.

#include <array>
#include <cstdint>
#include <type_traits>

#include "platform/math/vector3.h"
#include "platform/math/vector4.h"

namespace Engine::UI {

enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

using FillQuad = std::array<Vector3, 4>;

// Below this amount nothing is drawn.
inline constexpr float kMinimumFillAmount = 0.001f;

// Cuts xy and uv to the part of the quad a radial fill of `fill` (0..1)
// shows around `corner` (0..3), sweeping clockwise unless `invert` is
// false. False when nothing is left (fill below kMinimumFillAmount); the
// quads are then unchanged. A corner outside 0..3 counts modulo 4.
bool RadialCut(FillQuad& xy, FillQuad& uv, float fill, bool invert, int32_t corner);

// Receives each quad a fill keeps (a non-owning callback: valid only for
// the call it is passed to).
class FillQuadSink {
public:
    template <class AddQuad>
        requires(!std::is_same_v<std::remove_cvref_t<AddQuad>, FillQuadSink>)
    FillQuadSink(AddQuad&& addQuad)  // NOLINT: implicit, so lambdas pass directly
        : target_(&addQuad), call_([](void* target, const FillQuad& xy, const FillQuad& uv) {
              (*static_cast<std::remove_reference_t<AddQuad>*>(target))(xy, uv);
          })
    {
    }

    void operator()(const FillQuad& xy, const FillQuad& uv) const { call_(target_, xy, uv); }

private:
    void* target_;
    void (*call_)(void*, const FillQuad&, const FillQuad&);
};

// The filled part of the quad `drawing` (xMin, yMin, xMax, yMax) textured
// with `uvRect` (uMin, vMin, uMax, vMax): hands each kept quad to addQuad,
// in the order the method defines. xy and uv are the caller's scratch.
// The amount is used as given (above 1 stretches Horizontal and Vertical
// fills beyond the quad); below kMinimumFillAmount, or NaN, nothing is
// kept. `origin` is read through the method's origin enumeration.
void GenerateFilledQuads(const Vector4& drawing, const Vector4& uvRect, FillMethod method, int32_t origin,
                         bool clockwise, float amount, FillQuad& xy, FillQuad& uv, FillQuadSink addQuad);

}  // namespace Engine::UI
