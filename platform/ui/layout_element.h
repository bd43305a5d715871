#pragma once
// LayoutElement: sizes set by hand for the layout of its rect, overriding
// (by its priority, 1 by default) what the node's graphics report, or
// taking the rect out of its parent group's layout (ignoreLayout).
//
// Every size is -1 ("not set") by default. Setters store only a change
// (exact comparison) and then mark the layout for rebuild; so do enabling
// and disabling. The layout-input calculations do nothing.
//
// Threading: main thread only.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/layout_interfaces.h"
#include "platform/ui/rect_transform.h"

namespace Engine::UI {

class LayoutElement : public Component, public ILayoutElement, public ILayoutIgnorer {
    ENGINE_TYPE(LayoutElement, "Engine.UI.LayoutElement", Component)

public:
    LayoutElement() = default;

    bool ignoreLayout() const override { return m_IgnoreLayout; }
    void ignoreLayout(bool value);

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}

    float minWidth() const override { return m_MinWidth; }
    void minWidth(float value);
    float minHeight() const override { return m_MinHeight; }
    void minHeight(float value);
    float preferredWidth() const override { return m_PreferredWidth; }
    void preferredWidth(float value);
    float preferredHeight() const override { return m_PreferredHeight; }
    void preferredHeight(float value);
    float flexibleWidth() const override { return m_FlexibleWidth; }
    void flexibleWidth(float value);
    float flexibleHeight() const override { return m_FlexibleHeight; }
    void flexibleHeight(float value);
    int32_t layoutPriority() const override { return m_LayoutPriority; }
    void layoutPriority(int32_t value);

protected:
    void OnEnable() override;
    void OnDisable() override;

    // Marks the layout around this rect for rebuild, while active.
    void SetDirty();

    bool m_IgnoreLayout = false;
    float m_MinWidth = -1.0f;
    float m_MinHeight = -1.0f;
    float m_PreferredWidth = -1.0f;
    float m_PreferredHeight = -1.0f;
    float m_FlexibleWidth = -1.0f;
    float m_FlexibleHeight = -1.0f;
    int32_t m_LayoutPriority = 1;

private:
    template <class T>
    void Set(T& field, const T& value);
};

}  // namespace Engine::UI
