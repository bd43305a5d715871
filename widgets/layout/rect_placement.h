#pragma once
// Placements the toggles drive their rects into.
// Threading: main thread only.

#include "platform/ui/rect_transform.h"

namespace RectPlacement {

// Covers the parent's rect exactly: local scale one, no local rotation,
// pivot (0.5, 0.5), anchors (0, 0) to (1, 1), size delta and anchored
// position zero.
void StretchOverParent(Engine::UI::RectTransform& rect);

}  // namespace RectPlacement
