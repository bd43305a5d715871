#pragma once
// UIRectTransformChange: switches the geometry of the node's own rectangle
// (anchored position, size delta, anchors, pivot, local rotation and local
// scale) among four per-state entries set in the editor.
//
// SetState(state) sets, in this order, the anchored position, size delta,
// anchorMin, anchorMax, pivot, local Euler angles and local scale from the
// entries at the state's index. A state outside 0..3 changes nothing; an
// array that the editor left shorter than the state's index needs is
// skipped (that property keeps its value). Arrays as constructed hold four
// zero entries, so applying them collapses the rectangle (zero size and
// scale): the editor is expected to fill all four.
//
// Lifetime: a scene component; the rectangle is looked up on first use and
// cached. Threading: main thread only.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/ui/rect_transform.h"
#include "widgets/anim/ui_sprite_state.h"

class UIRectTransformChange : public Engine::Component {
    ENGINE_TYPE(UIRectTransformChange, "UIRectTransformChange", Engine::Component)

public:
    UIRectTransformChange() = default;

    // Editor fields, one entry per state.
    std::vector<Engine::Vector2> anchoredPositions = std::vector<Engine::Vector2>(4);
    std::vector<Engine::Vector2> sizeDeltas = std::vector<Engine::Vector2>(4);
    std::vector<Engine::Vector2> anchorMins = std::vector<Engine::Vector2>(4);
    std::vector<Engine::Vector2> anchorMaxs = std::vector<Engine::Vector2>(4);
    std::vector<Engine::Vector2> pivots = std::vector<Engine::Vector2>(4);
    std::vector<Engine::Vector3> localEulerAngleses = std::vector<Engine::Vector3>(4);
    std::vector<Engine::Vector3> localScales = std::vector<Engine::Vector3>(4);

    void SetState(UISpriteState uiSpriteState);
    // The node's own rectangle (none on a node without one).
    Engine::Ref<Engine::UI::RectTransform> GetTargetRectTransform();

private:
    Engine::Ref<Engine::UI::RectTransform> _targetRectTransform;
};
