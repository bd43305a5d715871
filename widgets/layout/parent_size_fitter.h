#pragma once
// ParentSizeFitter: sizes its own rect to the min or preferred layout size
// of a chosen child container plus a fixed extra size (`sizeDelta`), and
// drives the child container to exactly that layout size, per axis. A
// panel so wraps a list or a label with a fixed margin.
//
// A self controller of the layout system: the horizontal pass clears the
// driven record, then each pass fits its axis. Per axis: Unconstrained
// records nothing as driven and changes nothing; without a child container
// nothing is fitted; otherwise s = the container's min (MinSize) or
// preferred (PreferredSize) size from LayoutUtility, the own size becomes
// s + sizeDelta (keeping the anchors) and the container's size s.
//
// The layout is marked for rebuild (only while active) when enabled, when
// a fit mode changes, when the own rect changes size, when the child
// container's graphic (if it has one when the fitter is enabled) marks its
// layout, and in every frame in which the container's transform reports a
// change (the report is then cleared). Disabling clears the driven record,
// marks the layout and drops the graphic callback.
//
// Lifetime: the graphic callback is a member delegate of this component,
// removed on disable (a destroy disables first). Threading: main thread only.

#include "platform/engine/ref.h"
#include "platform/engine/type.h"
#include "platform/math/vector2.h"
#include "platform/ui/content_size_fitter.h"
#include "platform/ui/driven_rect_transform_tracker.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_interfaces.h"
#include "platform/ui/rect_transform.h"

class ParentSizeFitter : public Engine::Component, public Engine::UI::ILayoutSelfController {
    ENGINE_TYPE(ParentSizeFitter, "ParentSizeFitter", Engine::Component)

public:
    using FitMode = Engine::UI::ContentSizeFitter::FitMode;

    ParentSizeFitter() = default;

    // The container whose layout size is taken, and the extra size per axis.
    Engine::Ref<Engine::UI::RectTransform> childContainer;
    Engine::Vector2 sizeDelta;

    FitMode horizontalFit() const { return m_HorizontalFit; }
    void horizontalFit(FitMode value);
    FitMode verticalFit() const { return m_VerticalFit; }
    void verticalFit(FitMode value);

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void OnRectDimensionsChanged() override;

    // Asks the layout system to rebuild the own rect, while active.
    void SetDirty();

    FitMode m_HorizontalFit = FitMode::Unconstrained;
    FitMode m_VerticalFit = FitMode::Unconstrained;

private:
    Engine::Ref<Engine::UI::RectTransform> rectTransform();
    void HandleSelfFittingAlongAxis(int32_t axis);

    Engine::Ref<Engine::UI::RectTransform> m_Rect;
    Engine::UI::DrivenRectTransformTracker m_Tracker;
    // The graphic whose layout marks reach SetDirty while enabled.
    Engine::WeakRef<Engine::UI::Graphic> m_ContainerGraphic;
};
