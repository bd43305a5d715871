#pragma once
// ImageEx: the reworked image graphic. It is the UI layer's standard image
// (Engine::UI::Image: Simple, Sliced, Tiled and Filled drawing, preserve
// aspect, fill settings, the alpha hit test, native size, layout sizes and
// the alpha-split material) plus one mode of its own, SlicedFilled: a
// nine-slice image cut off by a horizontal or vertical fill, so that a
// stretchable bar with decorated ends grows from one side without its ends
// being squashed.
//
// SlicedFilled (GenerateSlicedFilledSprite): without a border the whole
// sprite drawn as Simple (no aspect, no fill); otherwise the sliced grid
// lines V0..V3 clipped to the fill extents on the side facing away from
// the origin, the texture lines corrected so that a cut cell shows the
// matching part of its slice, and always 9 quads (8 without the centre),
// column by column. The texture-line correction divides by the width of
// the neighbouring cell as it stands: on a cell of zero width or height it
// gives infinite or NaN texture coordinates, which are kept (the cell has
// no area; IEEE floats, no fast-math). docs/ui.md, "The reworked image".
//
// The hit test maps a SlicedFilled image like a Sliced one (the fill not
// considered). Setters, scratch arrays and their nested-rebuild check are
// the standard image's (image.h).
//
// Threading: main thread only.

#include <array>
#include <cstdint>

#include "platform/engine/type.h"
#include "platform/math/vector2.h"
#include "platform/ui/image.h"

class ImageEx : public Engine::UI::Image {
    ENGINE_TYPE(ImageEx, "ImageEx", Engine::UI::Image)

public:
    enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3, SlicedFilled = 4 };

    ImageEx() = default;

    Type type() const { return static_cast<Type>(m_Type); }
    void type(Type value);

protected:
    void OnPopulateMesh(Engine::UI::VertexHelper& toFill) override;
    bool GetHitGrid(HitGrid& grid) const override;

    void GenerateSlicedFilledSprite(Engine::UI::VertexHelper& toFill);

    // The clipped grid lines P0..P3 of the last SlicedFilled rebuild; one
    // per image despite the shared-scratch name it keeps.
    std::array<Engine::Vector2, 4> s_VertScratchPost{};
};
