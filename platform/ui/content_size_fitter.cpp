/*
 * Keeps a node's own rect at the size its layout elements report. The fit mode setters, OnEnable
 * and OnRectDimensionsChanged change no size themselves: they request a rebuild through SetDirty.
 * The size is written in the layout passes, where SetLayoutHorizontal must run before
 * SetLayoutVertical because both record into one tracker.
 */
#include "platform/ui/content_size_fitter.h"

#include "platform/ui/layout_rebuilder.h"
#include "platform/ui/layout_utility.h"

namespace Engine::UI {

void ContentSizeFitter::horizontalFit(FitMode value)
{
    if (m_HorizontalFit == value) return;
    m_HorizontalFit = value;
    SetDirty();
}

void ContentSizeFitter::verticalFit(FitMode value)
{
    if (m_VerticalFit == value) return;
    m_VerticalFit = value;
    SetDirty();
}

void ContentSizeFitter::SetLayoutHorizontal()
{
    // Cleared in this pass only: the vertical pass appends to the same record, and clearing there
    // would drop the mark just made for the width.
    m_Tracker.Clear();
    HandleSelfFittingAlongAxis(0);
}

void ContentSizeFitter::SetLayoutVertical() { HandleSelfFittingAlongAxis(1); }

void ContentSizeFitter::HandleSelfFittingAlongAxis(int32_t axis)
{
    Ref<RectTransform> rect = rectTransform();
    if (!rect) return;
    const FitMode fitting = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    if (fitting == FitMode::Unconstrained) {
        // None adds no property bit, but the rect still records this component as its driver.
        m_Tracker.Add(Ref<Object>(this), rect, DrivenTransformProperties::None);
        return;
    }
    m_Tracker.Add(Ref<Object>(this), rect,
                  axis == 0 ? DrivenTransformProperties::SizeDeltaX : DrivenTransformProperties::SizeDeltaY);
    const float size = fitting == FitMode::MinSize ? LayoutUtility::GetMinSize(rect, axis)
                                                   : LayoutUtility::GetPreferredSize(rect, axis);
    rect->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

void ContentSizeFitter::SetDirty()
{
    if (IsActiveAndEnabled()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ContentSizeFitter::OnEnable() { SetDirty(); }

void ContentSizeFitter::OnDisable()
{
    m_Tracker.Clear();
    // Goes past SetDirty, whose active and enabled test could drop the request here.
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ContentSizeFitter::OnRectDimensionsChanged() { SetDirty(); }

}  // namespace Engine::UI
