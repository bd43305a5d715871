#pragma once
// CanvasGroup: settings shared by a node and everything below it: the
// alpha its graphics are drawn with, and whether they take input
// (interactable) and catch pointer rays (blocksRaycasts). Headless, the
// values are stored for the components that read them (fades, the event
// system); nothing is drawn differently.
//
// Threading: main thread only.

#include "platform/engine/component.h"
#include "platform/engine/type.h"

namespace Engine::UI {

class CanvasGroup : public Component {
    ENGINE_TYPE(CanvasGroup, "Engine.UI.CanvasGroup", Component)

public:
    CanvasGroup() = default;

    // Stored as given (1 by default).
    float alpha() const { return alpha_; }
    void alpha(float alpha) { alpha_ = alpha; }
    bool interactable() const { return interactable_; }
    void interactable(bool interactable) { interactable_ = interactable; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void blocksRaycasts(bool blocks) { blocksRaycasts_ = blocks; }
    // True: groups above this one do not apply below it.
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void ignoreParentGroups(bool ignore) { ignoreParentGroups_ = ignore; }

private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace Engine::UI
