#pragma once
// Common::UIAreaAdapter: shifts its rect's anchors so that the rect lies
// inside the screen's safe area (the part free of notches, rounded corners
// and system bars), measured against the rect's parent and the root
// canvas's scale factor. Adapters nest and cooperate:
//
//   - one with no adapter above applies the safe-area shift (or what
//     `customOffsetFunc` returns for its rect);
//   - one below an adapting adapter applies nothing: its parent already
//     lies in the safe area;
//   - one with `ignoreAdapter` reverts the shift of the adapting adapter
//     above it (the outermost one below the nearest ignoring one), so its
//     rect reaches the full screen again: moving back by the shift, or with
//     `fiilGap` stretching its edges over the gap;
//   - an adapting one below an ignoring one re-applies the shift by
//     reverting the ignoring one's reversal.
//
// The anchors as designed are always the current anchors minus the offset
// the adapter applied; Adapt restores them first, so repeated adapting
// never accumulates, and disabling restores them exactly.
//
// It acts when enabled (unless an enabled adapter above is not adapted
// yet: that one re-adapts this one when it adapts), when disabled (restore,
// then re-adapt the adapters below), when a property changes to a new
// value, and when code calls Adapt (after a change of the safe area or the
// screen, say). It does not run every frame.
//
// Bad input: a parent (or grandparent, in a revert) of zero, negative or
// non-finite size, or a canvas scale that makes it so, gives no shift (the
// designed anchors), never an infinite or NaN anchor. The safe area is
// clipped to the screen; one that is inverted, not finite or wholly off
// the screen counts as the whole screen. On a root canvas's node it
// changes nothing and, when enabled, logs the error "Don't allow
// 'UIAreaAdapter' to be added to the Root Canvas SceneNode".
//
// Threading: main thread only.

#include <vector>

#include "platform/core/delegate.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/vector4.h"
#include "platform/ui/rect_transform.h"

namespace Common {

class UIAreaAdapter : public Engine::Component {
    ENGINE_TYPE(UIAreaAdapter, "Common.UIAreaAdapter", Engine::Component)

public:
    // The anchor changes to apply instead of the safe-area shift: x, y to
    // anchorMin, z, w to anchorMax.
    using OffsetFunc = Engine::Delegate<Engine::Vector4(const Engine::Ref<Engine::UI::RectTransform>&)>;

    UIAreaAdapter() = default;

    // Each setter stores a different value and re-adapts (Adapt(false));
    // the same value changes nothing (the function by delegate identity).
    bool fiilGap() const { return _fillGap; }
    void fiilGap(bool value);
    bool ignoreAdapter() const { return _ignoreAdapter; }
    void ignoreAdapter(bool value);
    void customOffsetFunc(OffsetFunc value);

    // Restores the designed anchors, adapts or ignores, then re-adapts every
    // adapter below. reportInvalid logs the root-canvas error.
    void Adapt(bool reportInvalid);
    // The safe-area shift for the rect's current anchors, not applied.
    Engine::Vector4 CalcSafeAreaOffset() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // No enabled adapter above is still waiting to adapt.
    bool NeedAdaptOnEnable() const;
    // Restore, then adapt or ignore (nothing more on a root canvas's node).
    void AdaptSelf(bool reportInvalid);
    // Every adapter below but this one, parents before children, so each
    // sees its ancestors already adapted.
    void ReadaptAdaptersBelow();
    struct Anchors {
        Engine::Vector2 min;
        Engine::Vector2 max;
    };
    // The anchors as designed: the current ones less the applied offset.
    Anchors DesignedAnchors() const;
    // Sets the anchors to designed + offset in one step (each anchor change
    // walks the whole subtree) and records the offset.
    void SetAnchors(const Anchors& designed, const Engine::Vector4& offset);
    void Restore();
    // Each computes the offset for the designed anchors and whether the
    // adapter counts as adapted.
    bool AdaptToSafeArea(const Anchors& designed, Engine::Vector4& offset);
    bool IgnoreAdapterAbove(const Anchors& designed, Engine::Vector4& offset) const;
    bool Revert(const UIAreaAdapter& parentAdapter, const Anchors& designed, Engine::Vector4& offset) const;
    Engine::Vector4 SafeAreaOffsetFor(const Anchors& anchors) const;
    // The alive, active and enabled adapters above, nearest first, this one
    // left out.
    std::vector<Engine::Ref<UIAreaAdapter>> AdaptersAbove() const;

    OffsetFunc _customOffsetFunc;
    bool _fillGap = false;
    bool _ignoreAdapter = false;
    Engine::Vector4 _fixedAnchorOffset;
    Engine::Ref<Engine::UI::RectTransform> _rectTrans;
    bool _adapted = false;
    // The anchors before and after the offset was applied: a restore that
    // finds the applied anchors untouched puts the designed ones back bit
    // for bit instead of subtracting (which can be off by a rounding step).
    Engine::Vector2 _designedMin;
    Engine::Vector2 _designedMax;
    Engine::Vector2 _appliedMin;
    Engine::Vector2 _appliedMax;
};

}  // namespace Common
