/*
 * Writes one alpha into the graphics, shadows and outlines gathered from a subtree, keeping their
 * red, green and blue. OnCreate gathers them, and OnLateUpdate hands a changed value to
 * UpdateAlpha.
 */
#include "widgets/anim/ui_alpha.h"

#include <cmath>

using Engine::Color;
using Engine::Ref;

void UIAlpha::InitAlpha()
{
    _targets = GetComponentsInChildren<Engine::UI::Graphic>(true);
    _shadowTargets = GetComponentsInChildren<Engine::UI::Shadow>(true);
    _outlineXTTargets = GetComponentsInChildren<OutlineEx>(true);
}

void UIAlpha::UpdateAlpha(float a)
{
    for (const Ref<Engine::UI::Graphic>& graphic : _targets) {
        if (!graphic) continue;
        const Color& color = graphic->color();
        graphic->color({color.r, color.g, color.b, a});
    }
    for (const Ref<OutlineEx>& outline : _outlineXTTargets) {
        if (!outline || outline->color.a == a) continue;
        outline->color.a = a;
        if (Ref<Engine::UI::Graphic> graphic = outline->graphic()) graphic->SetVerticesDirty();
    }
    for (const Ref<Engine::UI::Shadow>& shadow : _shadowTargets) {
        if (!shadow) continue;
        const Color& color = shadow->effectColor();
        shadow->effectColor({color.r, color.g, color.b, a});
    }
    // Replaces a value still waiting in the field: after alpha = 0.3, UpdateAlpha(0.8) leaves both
    // fields at 0.8, so the next late update has nothing to apply.
    alpha = a;
    _lastAlpha = a;
}

void UIAlpha::OnCreate() { InitAlpha(); }

void UIAlpha::OnLateUpdate()
{
    const bool same = alpha == _lastAlpha || (std::isnan(alpha) && std::isnan(_lastAlpha));
    if (!same && !_locked) UpdateAlpha(alpha);
}
