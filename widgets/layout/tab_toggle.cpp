/*
 * Keeps a tab's visuals, its own rect and its parent's size in step with the on/off state. State
 * changes only set the dirty mark, so several changes before an update cost one Reapply, which
 * shows the last state.
 */
#include "widgets/layout/tab_toggle.h"

#include "platform/engine/scene_node.h"
#include "platform/math/quaternion.h"
#include "platform/ui/layout_rebuilder.h"
#include "widgets/layout/rect_placement.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

constexpr DrivenTransformProperties kCentredVisual =
    DrivenTransformProperties::AnchoredPosition | DrivenTransformProperties::Rotation |
    DrivenTransformProperties::Scale | DrivenTransformProperties::Anchors | DrivenTransformProperties::Pivot;

void CentreOnParent(RectTransform& visual)
{
    visual.Rotation(Quaternion::Identity);
    visual.LocalScale(Vector3::One);
    visual.pivot({0.5f, 0.5f});
    visual.anchorMin({0.5f, 0.5f});
    visual.anchorMax({0.5f, 0.5f});
    visual.anchoredPosition(Vector2::Zero);
}

}  // namespace

void TabToggle::OnCreate()
{
    ButtonToggle::OnCreate();
    _rect = RefCast<RectTransform>(GetTransform());
    if (_rect) _parent = RefCast<RectTransform>(_rect->Parent());
}

void TabToggle::OnClick()
{
    // The test comes first because passing the current state on would do nothing, and a toggle
    // here would let a click deselect the tab.
    if (!isOn()) isOn(true);
}

void TabToggle::OnUpdate()
{
    if (!_isDirty) return;
    Reapply();
    if (_parent) LayoutRebuilder::MarkLayoutForRebuild(_parent);
    _isDirty = false;
}

void TabToggle::Reapply()
{
    _tracker.Clear();
    const Ref<Object> driver(this);
    for (const Ref<RectTransform>& visual : {normal, selected}) {
        if (!visual) continue;
        _tracker.Add(driver, visual, kCentredVisual);
        CentreOnParent(*visual);
    }
    if (_rect) {
        _tracker.Add(driver, _rect, DrivenTransformProperties::All);
        RectPlacement::StretchOverParent(*_rect);
    }
    // With one visual missing, the centring and stretching above still apply, but activation and
    // the parent's size stay as they are.
    if (!normal || !selected) return;
    selected->Node()->SetActive(_isOn);
    normal->Node()->SetActive(!_isOn);
    if (!_parent) return;
    // The visual's anchors meet in one point, so its size does not depend on the parent's and
    // resizing the parent cannot feed back into it.
    const Vector2 size = (_isOn ? selected : normal)->rect().size();
    _parent->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size.x);
    _parent->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size.y);
}
