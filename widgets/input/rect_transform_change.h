#pragma once
// Common::RectTransformChange raises `onChange` with its rect in the frame
// after the rect moved, rotated, scaled (its transform's changed flag) or
// changed size (the UI layer's dimensions notice sets that flag), then
// clears the flag: one move is reported once, at the next update, and not
// again until the rect changes again. A rect resized by the layout phase
// is reported in the following frame. The flag is the transform's own, so
// a new rect (whose flag starts set) reports at its first update.
//
// Common::RectTransformChangeUtils adds and removes listeners by delegate
// identity, adding the component to the node when it has none (also when
// removing).
//
// Threading: main thread only.

#include "platform/core/delegate.h"
#include "platform/core/event.h"
#include "platform/engine/component.h"
#include "platform/engine/transform.h"
#include "platform/engine/type.h"
#include "platform/ui/rect_transform.h"

namespace Common {

class RectTransformChange : public Engine::Component {
    ENGINE_TYPE(RectTransformChange, "Common.RectTransformChange", Engine::Component)

public:
    using Action = Engine::Delegate<void(const Engine::Ref<Engine::UI::RectTransform>&)>;

    RectTransformChange() = default;

    Engine::Event<const Engine::Ref<Engine::UI::RectTransform>&> onChange;

protected:
    void OnUpdate() override;
    void OnRectDimensionsChanged() override;

private:
    Engine::Ref<Engine::UI::RectTransform> rectTransform();

    Engine::Ref<Engine::UI::RectTransform> _rectTransform;
};

class RectTransformChangeUtils {
public:
    // Adds `action` to the node's RectTransformChange (added when missing).
    static void OnChange(const Engine::Ref<Engine::Transform>& transform, RectTransformChange::Action action);
    // Removes `action` (an absent one changes nothing); the component is
    // added when missing all the same.
    static void OffChange(const Engine::Ref<Engine::Transform>& transform, const RectTransformChange::Action& action);

private:
    static Engine::Ref<RectTransformChange> TakeOrAdd(const Engine::Ref<Engine::Transform>& transform);
};

}  // namespace Common
