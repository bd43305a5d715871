#pragma once
// LayoutGroup: the base of components that place their rect's children.
//
// Each layout pass the group lists its layout children (`rectChildren`):
// the direct children with a RectTransform that are active in hierarchy,
// in sibling order, leaving out those with an enabled ILayoutIgnorer that
// ignores layout. Subclasses compute the group's own sizes in the two
// layout-input calculations (SetLayoutInputForAxis) and place the children
// in SetLayoutHorizontal / SetLayoutVertical through SetChildAlongAxis.
//
// Placement rules (axis 0 horizontal, 1 vertical):
//   alignment on x = (childAlignment mod 3) x 0.5, on y = (childAlignment
//   div 3) x 0.5 (TextAnchor runs row by row from the upper left);
//   GetStartOffset(axis, required) = leading padding (left, top) +
//     (rect size - required - padding on the axis) x alignment;
//   SetChildAlongAxis(child, axis, pos, size): anchors both (0, 1), the
//     size on the axis = size, the anchored position on the axis pos +
//     size x pivot (x), -pos - size x (1 - pivot) (y): pos counts from the
//     group rect's left and top edges.
//
// Marking: setters store only a change and then mark the layout dirty;
// enabling marks it, disabling clears the driven record and marks the
// layout around it; a root group (no group on its parent) marks itself
// when its rect changes size.
// Threading: main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/vector2.h"
#include "platform/ui/driven_rect_transform_tracker.h"
#include "platform/ui/layout_interfaces.h"
#include "platform/ui/rect_offset.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/set_property_utility.h"
#include "platform/ui/text_anchor.h"

namespace Engine::UI {

class LayoutGroup : public Component, public ILayoutElement, public ILayoutGroup {
    ENGINE_TYPE(LayoutGroup, "Engine.UI.LayoutGroup", Component)

public:
    const RectOffset& padding() const { return m_Padding; }
    void padding(const RectOffset& value);
    TextAnchor childAlignment() const { return m_ChildAlignment; }
    void childAlignment(TextAnchor value);

    // The base collects rectChildren and clears the driven record.
    void CalculateLayoutInputHorizontal() override;

    float minWidth() const override { return GetTotalMinSize(0); }
    float preferredWidth() const override { return GetTotalPreferredSize(0); }
    float flexibleWidth() const override { return GetTotalFlexibleSize(0); }
    float minHeight() const override { return GetTotalMinSize(1); }
    float preferredHeight() const override { return GetTotalPreferredSize(1); }
    float flexibleHeight() const override { return GetTotalFlexibleSize(1); }
    int32_t layoutPriority() const override { return 0; }

    // The layout children as of the last horizontal input calculation.
    const std::vector<Ref<RectTransform>>& rectChildren() const { return m_RectChildren; }

protected:
    LayoutGroup() = default;

    void OnEnable() override;
    void OnDisable() override;
    void OnRectDimensionsChanged() override;

    Ref<RectTransform> rectTransform() const { return RefCast<RectTransform>(GetTransform()); }
    // No layout group on the parent.
    bool isRootLayoutGroup() const;

    float GetTotalMinSize(int32_t axis) const { return Axis(m_TotalMinSize, axis); }
    float GetTotalPreferredSize(int32_t axis) const { return Axis(m_TotalPreferredSize, axis); }
    float GetTotalFlexibleSize(int32_t axis) const { return Axis(m_TotalFlexibleSize, axis); }
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);

    float GetAlignmentOnAxis(int32_t axis) const;
    float GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding) const;
    void SetChildAlongAxis(const Ref<RectTransform>& rect, int32_t axis, float pos, float size);

    // Marks the group's layout for rebuild, while active.
    void SetDirty();
    // Stores a changed value (exact comparison) and marks the layout dirty.
    template <class T>
    void SetProperty(T& currentValue, const T& newValue)
    {
        if (SetPropertyUtility::SetStruct(currentValue, newValue)) SetDirty();
    }

    RectOffset m_Padding;
    TextAnchor m_ChildAlignment = TextAnchor::UpperLeft;
    DrivenRectTransformTracker m_Tracker;
    std::vector<Ref<RectTransform>> m_RectChildren;

private:
    static float Axis(const Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }

    Vector2 m_TotalMinSize;
    Vector2 m_TotalPreferredSize;
    Vector2 m_TotalFlexibleSize;
};

}  // namespace Engine::UI
