/*
 * Answers what size a rect wants by asking the layout elements on its node and settling conflicts
 * by priority, then by value. The per-axis calls forward to the width and height calls, which all
 * end in GetLayoutProperty. Nothing is cached or calculated here, so results are only as fresh as
 * the elements' last layout-input calculation.
 */
#include "platform/ui/layout_utility.h"

#include <limits>

#include "platform/engine/scene_node.h"
#include "platform/engine/scratch_vector.h"
#include "platform/math/mathf.h"

namespace Engine::UI {

namespace {

// An element that isn't a Component can't be disabled and so counts.
bool Counts(const ILayoutElement& element)
{
    const auto* component = dynamic_cast<const Component*>(&element);
    return component == nullptr || component->IsActiveAndEnabled();
}

}  // namespace

float LayoutUtility::GetLayoutProperty(const Ref<RectTransform>& rect, Property property, float defaultValue)
{
    // A null rect yields 0 even when the caller passed another default.
    if (!rect) return 0.0f;
    float value = defaultValue;
    int32_t bestPriority = std::numeric_limits<int32_t>::min();
    ScratchVector<Ref<ILayoutElement>> elements;
    rect->GetComponents(*elements);
    for (const Ref<ILayoutElement>& element : *elements) {
        if (!Counts(*element)) continue;
        const int32_t priority = element->layoutPriority();
        if (priority < bestPriority) continue;
        const float candidate = ((*element).*property)();
        if (!(candidate >= 0.0f)) continue;  // below 0 (or NaN): not set
        if (priority > bestPriority) {
            value = candidate;
            // Raised only by an element that really sets the property. Example: priority 5 reports
            // -1, priority 1 reports 30 and 40, priority 0 reports 90: the result is 40.
            bestPriority = priority;
        } else if (candidate > value) {
            value = candidate;
        }
    }
    return value;
}

float LayoutUtility::GetMinWidth(const Ref<RectTransform>& rect)
{
    return GetLayoutProperty(rect, &ILayoutElement::minWidth, 0.0f);
}

float LayoutUtility::GetPreferredWidth(const Ref<RectTransform>& rect)
{
    // Minimum and preferred width are resolved separately and may come from different elements.
    // With minimum 80 and preferred 50 the result is 80.
    return Mathf::Max(GetMinWidth(rect), GetLayoutProperty(rect, &ILayoutElement::preferredWidth, 0.0f));
}

float LayoutUtility::GetFlexibleWidth(const Ref<RectTransform>& rect)
{
    return GetLayoutProperty(rect, &ILayoutElement::flexibleWidth, 0.0f);
}

float LayoutUtility::GetMinHeight(const Ref<RectTransform>& rect)
{
    return GetLayoutProperty(rect, &ILayoutElement::minHeight, 0.0f);
}

float LayoutUtility::GetPreferredHeight(const Ref<RectTransform>& rect)
{
    return Mathf::Max(GetMinHeight(rect), GetLayoutProperty(rect, &ILayoutElement::preferredHeight, 0.0f));
}

float LayoutUtility::GetFlexibleHeight(const Ref<RectTransform>& rect)
{
    return GetLayoutProperty(rect, &ILayoutElement::flexibleHeight, 0.0f);
}

// Any axis other than 0 is treated as vertical, here and in the two methods below.
float LayoutUtility::GetMinSize(const Ref<RectTransform>& rect, int32_t axis)
{
    return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect);
}

float LayoutUtility::GetPreferredSize(const Ref<RectTransform>& rect, int32_t axis)
{
    return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
}

float LayoutUtility::GetFlexibleSize(const Ref<RectTransform>& rect, int32_t axis)
{
    return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
}

}  // namespace Engine::UI
