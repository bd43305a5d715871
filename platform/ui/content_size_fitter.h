#pragma once
// ContentSizeFitter: sizes its own rect to the layout size of its content
// (the min or preferred size the node's layout elements report), per axis.
//
// Fit modes (fixed values): Unconstrained 0 (the axis is left alone),
// MinSize 1, PreferredSize 2. In the horizontal pass it clears its driven
// record and fits the width; in the vertical pass the height; a fitted
// axis is recorded as driven and set with SetSizeWithCurrentAnchors. As a
// self controller it runs before the node's other controllers.
//
// Marks the layout for rebuild when enabled, when a fit mode changes and
// when its rect changes size; disabling clears the record and marks the
// layout around it. Threading: main thread only.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/driven_rect_transform_tracker.h"
#include "platform/ui/layout_interfaces.h"
#include "platform/ui/rect_transform.h"

namespace Engine::UI {

class ContentSizeFitter : public Component, public ILayoutSelfController {
    ENGINE_TYPE(ContentSizeFitter, "Engine.UI.ContentSizeFitter", Component)

public:
    enum class FitMode : int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    ContentSizeFitter() = default;

    FitMode horizontalFit() const { return m_HorizontalFit; }
    void horizontalFit(FitMode value);
    FitMode verticalFit() const { return m_VerticalFit; }
    void verticalFit(FitMode value);

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnRectDimensionsChanged() override;

    void SetDirty();

    FitMode m_HorizontalFit = FitMode::Unconstrained;
    FitMode m_VerticalFit = FitMode::Unconstrained;

private:
    Ref<RectTransform> rectTransform() const { return RefCast<RectTransform>(GetTransform()); }
    void HandleSelfFittingAlongAxis(int32_t axis);

    DrivenRectTransformTracker m_Tracker;
};

}  // namespace Engine::UI
