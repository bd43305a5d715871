/*
 * Keeps layout values set by hand and asks for a rebuild when one really changes. The setters
 * share one helper that compares, stores and goes through SetDirty. A change made while the
 * component is inactive is stored without a mark; OnEnable raises it later.
 */
#include "platform/ui/layout_element.h"

#include "platform/ui/layout_rebuilder.h"
#include "platform/ui/set_property_utility.h"

namespace Engine::UI {

template <class T>
void LayoutElement::Set(T& field, const T& value)
{
    if (SetPropertyUtility::SetStruct(field, value)) SetDirty();
}

void LayoutElement::ignoreLayout(bool value) { Set(m_IgnoreLayout, value); }
void LayoutElement::minWidth(float value) { Set(m_MinWidth, value); }
void LayoutElement::minHeight(float value) { Set(m_MinHeight, value); }
void LayoutElement::preferredWidth(float value) { Set(m_PreferredWidth, value); }
void LayoutElement::preferredHeight(float value) { Set(m_PreferredHeight, value); }
void LayoutElement::flexibleWidth(float value) { Set(m_FlexibleWidth, value); }
void LayoutElement::flexibleHeight(float value) { Set(m_FlexibleHeight, value); }
void LayoutElement::layoutPriority(int32_t value) { Set(m_LayoutPriority, value); }

void LayoutElement::SetDirty()
{
    if (IsActiveAndEnabled()) LayoutRebuilder::MarkLayoutForRebuild(RefCast<RectTransform>(GetTransform()));
}

void LayoutElement::OnEnable() { SetDirty(); }

// Calls the rebuilder directly, because SetDirty tests the active state and would drop this mark.
void LayoutElement::OnDisable()
{
    // Not active any more, yet the layout around it loses its sizes.
    LayoutRebuilder::MarkLayoutForRebuild(RefCast<RectTransform>(GetTransform()));
}

}  // namespace Engine::UI
