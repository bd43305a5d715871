/*
 * Fits two rects to one measured size in two layout passes, horizontal before vertical. Enabling,
 * fit mode changes, the container's graphic and its transform all lead to SetDirty, which only
 * requests a rebuild; the sizes change later, when the layout system calls the passes.
 */
#include "widgets/layout/parent_size_fitter.h"

#include "platform/ui/layout_rebuilder.h"
#include "platform/ui/layout_utility.h"

using namespace Engine;
using namespace Engine::UI;

void ParentSizeFitter::horizontalFit(FitMode value)
{
    if (m_HorizontalFit == value) return;
    m_HorizontalFit = value;
    SetDirty();
}

void ParentSizeFitter::verticalFit(FitMode value)
{
    if (m_VerticalFit == value) return;
    m_VerticalFit = value;
    SetDirty();
}

Ref<RectTransform> ParentSizeFitter::rectTransform()
{
    if (!m_Rect) m_Rect = RefCast<RectTransform>(GetTransform());
    return m_Rect;
}

void ParentSizeFitter::SetLayoutHorizontal()
{
    // Cleared in this pass only: clearing again in the vertical pass would erase the width record
    // just made.
    m_Tracker.Clear();
    HandleSelfFittingAlongAxis(0);
}

void ParentSizeFitter::SetLayoutVertical() { HandleSelfFittingAlongAxis(1); }

void ParentSizeFitter::HandleSelfFittingAlongAxis(int32_t axis)
{
    Ref<RectTransform> rect = rectTransform();
    const FitMode fitting = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    const Ref<Object> driver(this);
    if (fitting == FitMode::Unconstrained) {
        m_Tracker.Add(driver, rect, DrivenTransformProperties::None);
        m_Tracker.Add(driver, childContainer, DrivenTransformProperties::None);
        return;
    }
    if (!rect || !childContainer) return;
    const DrivenTransformProperties size =
        axis == 0 ? DrivenTransformProperties::SizeDeltaX : DrivenTransformProperties::SizeDeltaY;
    const RectTransform::Axis along = axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical;
    m_Tracker.Add(driver, rect, size);
    const float content = fitting == FitMode::MinSize ? LayoutUtility::GetMinSize(childContainer, axis)
                                                      : LayoutUtility::GetPreferredSize(childContainer, axis);
    // With a content width of 120 and sizeDelta.x of 20, the own rect becomes 140 wide and the
    // container 120.
    rect->SetSizeWithCurrentAnchors(along, content + (axis == 0 ? sizeDelta.x : sizeDelta.y));
    m_Tracker.Add(driver, childContainer, size);
    childContainer->SetSizeWithCurrentAnchors(along, content);
}

void ParentSizeFitter::SetDirty()
{
    if (IsActiveAndEnabled()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ParentSizeFitter::OnEnable()
{
    if (childContainer) {
        if (Ref<Graphic> graphic = childContainer->GetComponent<Graphic>()) {
            graphic->RegisterDirtyLayoutCallback(Delegate<void()>(this, &ParentSizeFitter::SetDirty));
            m_ContainerGraphic = graphic;
        }
    }
    SetDirty();
}

void ParentSizeFitter::OnDisable()
{
    m_Tracker.Clear();
    // Marked directly because SetDirty does nothing unless the component is active and enabled.
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
    // Uses the graphic remembered at enable, so the callback leaves the object it was added to
    // even if childContainer has been reassigned since.
    if (Ref<Graphic> graphic = m_ContainerGraphic.Lock()) {
        graphic->UnregisterDirtyLayoutCallback(Delegate<void()>(this, &ParentSizeFitter::SetDirty));
    }
    m_ContainerGraphic.Reset();
}

void ParentSizeFitter::OnUpdate()
{
    if (!childContainer || !childContainer->HasChanged()) return;
    // Without this reset the same change would request a rebuild in every later frame.
    childContainer->HasChanged(false);
    SetDirty();
}

void ParentSizeFitter::OnRectDimensionsChanged() { SetDirty(); }
