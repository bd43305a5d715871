#pragma once
// UIAlpha: applies one alpha to everything drawn in its node's subtree:
// every graphic (its colour's alpha), every shadow and outline effect (its
// effect colour's alpha) and every OutlineEx (its outline colour's alpha).
//
// The targets are collected once, at creation, in the node and all its
// descendants, inactive ones included (InitAlpha collects again); those
// added later are not covered until then. Late in every frame a changed
// `alpha` (exact comparison; a NaN seen again is no change) is applied,
// unless locked. UpdateAlpha applies at once, also while locked, skipping
// destroyed targets; an OutlineEx whose alpha changes has its graphic's
// vertices marked, since the outline colour is read at the vertex rebuild.
//
// Lifetime: a scene component. Threading: main thread only.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/graphic.h"
#include "platform/ui/shadow.h"
#include "widgets/text/outline_ex.h"

class UIAlpha : public Engine::Component {
    ENGINE_TYPE(UIAlpha, "UIAlpha", Engine::Component)

public:
    UIAlpha() = default;

    // The alpha to apply.
    float alpha = 1.0f;

    // Collects the targets anew.
    void InitAlpha();
    // Freezes (true) or resumes automatic applying.
    void LockAlpha(bool isLock) { _locked = isLock; }
    // Applies `a` to every target now and records it as applied.
    void UpdateAlpha(float a);

protected:
    void OnCreate() override;
    void OnLateUpdate() override;

private:
    bool _locked = false;
    float _lastAlpha = 1.0f;
    std::vector<Engine::Ref<Engine::UI::Graphic>> _targets;
    std::vector<Engine::Ref<Engine::UI::Shadow>> _shadowTargets;
    std::vector<Engine::Ref<OutlineEx>> _outlineXTTargets;
};
