/*
 * Collects the children a layout group arranges, holds the group's own size totals per axis, and
 * turns offsets from the top left corner into child rect values. The horizontal input calculation
 * has to run first, since it refreshes the child list that later steps of the same pass read.
 * Changes to settings, enabled state or the root's rect end in a mark with LayoutRebuilder, never
 * in an immediate layout.
 */
#include "platform/ui/layout_group.h"

#include "platform/engine/scene_node.h"
#include "platform/engine/scratch_vector.h"
#include "platform/ui/layout_rebuilder.h"

namespace Engine::UI {

namespace {

// One enabled ignorer that says yes is enough to leave the child out. A disabled one has no say,
// while an ignorer that isn't a Component has no enabled state and so counts.
bool IgnoresLayout(const Ref<RectTransform>& rect)
{
    ScratchVector<Ref<ILayoutIgnorer>> ignorers;
    rect->GetComponents(*ignorers);
    for (const Ref<ILayoutIgnorer>& ignorer : *ignorers) {
        const Component* component = AsComponent(ignorer.GetObject());
        if ((component == nullptr || component->IsActiveAndEnabled()) && ignorer->ignoreLayout()) return true;
    }
    return false;
}

}  // namespace

void LayoutGroup::padding(const RectOffset& value) { SetProperty(m_Padding, value); }

void LayoutGroup::childAlignment(TextAnchor value) { SetProperty(m_ChildAlignment, value); }

// Rebuilds the list from scratch, so children added, removed, reordered or deactivated since the
// last pass are picked up here. Without a RectTransform the list stays empty.
void LayoutGroup::CalculateLayoutInputHorizontal()
{
    m_RectChildren.clear();
    Ref<RectTransform> self = rectTransform();
    if (self) {
        for (int32_t i = 0; i < self->ChildCount(); ++i) {
            Ref<RectTransform> child = RefCast<RectTransform>(self->GetChild(i));
            if (!child || !child->Node()->ActiveInHierarchy() || IgnoresLayout(child)) continue;
            m_RectChildren.push_back(std::move(child));
        }
    }
    // SetChildAlongAxis adds the driven entries again during the control passes, so children that
    // left the group don't stay recorded.
    m_Tracker.Clear();
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    (axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y) = totalMin;
    (axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y) = totalPreferred;
    (axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y) = totalFlexible;
}

// Example: anchor value 5 gives 5 % 3 = 2, so 1.0 on x (right), and 5 / 3 = 1, so 0.5 on y
// (middle).
float LayoutGroup::GetAlignmentOnAxis(int32_t axis) const
{
    const int32_t anchor = static_cast<int32_t>(m_ChildAlignment);
    return axis == 0 ? static_cast<float>(anchor % 3) * 0.5f : static_cast<float>(anchor / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding) const
{
    const float requiredSpace =
        requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? m_Padding.horizontal() : m_Padding.vertical());
    Ref<RectTransform> self = rectTransform();
    const Rect rect = self ? self->rect() : Rect();
    const float availableSpace = axis == 0 ? rect.width : rect.height;
    // Example on x: width 200, content 120, padding 10 left and right, alignment 0.5: surplus 60,
    // offset 10 + 30 = 40. Content that is too large makes the surplus negative, so it sticks out
    // on the sides the alignment leaves open.
    const float surplusSpace = availableSpace - requiredSpace;
    return static_cast<float>(axis == 0 ? m_Padding.left : m_Padding.top) + surplusSpace * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(const Ref<RectTransform>& rect, int32_t axis, float pos, float size)
{
    if (!rect) return;
    const DrivenTransformProperties alongAxis =
        axis == 0 ? DrivenTransformProperties::AnchoredPositionX | DrivenTransformProperties::SizeDeltaX
                  : DrivenTransformProperties::AnchoredPositionY | DrivenTransformProperties::SizeDeltaY;
    m_Tracker.Add(Ref<Object>(this), rect, DrivenTransformProperties::Anchors | alongAxis);
    // With both anchors on one point the parent's size adds nothing, so sizeDelta is the child's
    // actual size.
    rect->anchorMin(Vector2::Up);
    rect->anchorMax(Vector2::Up);
    Vector2 sizeDelta = rect->sizeDelta();
    Vector2 anchoredPosition = rect->anchoredPosition();
    if (axis == 0) {
        sizeDelta.x = size;
        anchoredPosition.x = pos + size * rect->pivot().x;
    } else {
        sizeDelta.y = size;
        // y grows upward while pos counts down from the top, hence the signs. Example: pos 10,
        // size 40, pivot y 0.25 gives -10 - 30 = -40.
        anchoredPosition.y = -pos - size * (1.0f - rect->pivot().y);
    }
    rect->sizeDelta(sizeDelta);
    rect->anchoredPosition(anchoredPosition);
}

bool LayoutGroup::isRootLayoutGroup() const
{
    Ref<Transform> parent = GetTransform() ? GetTransform()->Parent() : Ref<Transform>();
    return !parent || !parent->GetComponent<ILayoutGroup>().HasReference();
}

void LayoutGroup::SetDirty()
{
    if (IsActiveAndEnabled()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void LayoutGroup::OnEnable() { SetDirty(); }

void LayoutGroup::OnDisable()
{
    m_Tracker.Clear();
    // Marks directly instead of through SetDirty, whose active check could drop the mark while the
    // group is being disabled.
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

// A group under another group is laid out by its parent's pass, so only a root needs to mark
// itself.
void LayoutGroup::OnRectDimensionsChanged()
{
    if (isRootLayoutGroup()) SetDirty();
}

}  // namespace Engine::UI
