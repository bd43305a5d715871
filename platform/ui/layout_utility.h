#pragma once
// LayoutUtility: a rect's layout sizes as its node's layout elements
// report them (after their layout-input calculations ran).
//
// A property is read from every ILayoutElement component of the node that
// is active and enabled; values below 0 are "not set" and skipped. The
// highest layoutPriority that sets the property wins; among elements of
// that priority the largest value. With none setting it, the default.
//   min       = the min property (default 0)
//   preferred = max(min, the preferred property (default 0))
//   flexible  = the flexible property (default 0)
// Axis 0 is horizontal, 1 vertical. A none rect has sizes 0.
//
// Threading: main thread only.

#include <cstdint>

#include "platform/engine/ref.h"
#include "platform/ui/layout_interfaces.h"
#include "platform/ui/rect_transform.h"

namespace Engine::UI {

class LayoutUtility {
public:
    using Property = float (ILayoutElement::*)() const;

    static float GetMinSize(const Ref<RectTransform>& rect, int32_t axis);
    static float GetPreferredSize(const Ref<RectTransform>& rect, int32_t axis);
    static float GetFlexibleSize(const Ref<RectTransform>& rect, int32_t axis);

    static float GetMinWidth(const Ref<RectTransform>& rect);
    static float GetPreferredWidth(const Ref<RectTransform>& rect);
    static float GetFlexibleWidth(const Ref<RectTransform>& rect);
    static float GetMinHeight(const Ref<RectTransform>& rect);
    static float GetPreferredHeight(const Ref<RectTransform>& rect);
    static float GetFlexibleHeight(const Ref<RectTransform>& rect);

    // The winning value of one property (see the header comment).
    static float GetLayoutProperty(const Ref<RectTransform>& rect, Property property, float defaultValue);
};

}  // namespace Engine::UI
