#pragma once
// TabToggle: a tab button. It shows its `selected` visual when on and its
// `normal` visual when off, cannot be switched off by a click (a selected
// tab stays selected; only code switches it off), and sizes its parent to
// the visual that is showing.
//
// In the frame after it was enabled or changed, it reapplies its layout:
// each visual that is set is centred on the toggle at its own size (driven
// in anchored position, rotation, scale, anchors and pivot: anchored
// position zero, world rotation identity, local scale one, pivot and both
// anchors (0.5, 0.5)); the toggle's own rect is driven to stretch over its
// parent; and, when both visuals are set, the showing one is activated,
// the other deactivated, and the parent's rect takes the showing visual's
// width and height (keeping its anchors). The layout of the parent is then
// marked for rebuild.
//
// Without a UIButton on its node it listens to nothing; code still
// switches it. Threading: main thread only.

#include "platform/engine/type.h"
#include "platform/ui/rect_transform.h"
#include "widgets/layout/button_toggle.h"

class TabToggle : public ButtonToggle {
    ENGINE_TYPE(TabToggle, "TabToggle", ButtonToggle)

public:
    TabToggle() = default;

    Engine::Ref<Engine::UI::RectTransform> normal;
    Engine::Ref<Engine::UI::RectTransform> selected;

    // Switches on with notification when off; nothing when on.
    void OnClick() override;

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnStateChanged() override { _isDirty = true; }

private:
    void Reapply();

    Engine::Ref<Engine::UI::RectTransform> _parent;
    Engine::Ref<Engine::UI::RectTransform> _rect;
};
