#pragma once
// UIFollowUI: keeps its object at another transform's world position plus a
// local 2D offset. Each frame, when the followed transform's world position
// differs from the last followed one (the engine's vector equality: squared
// distance below (1e-5)^2), the object takes that world position and then
// moves by the offset in its local x and y.
//
// SetFollowUi stores the transform and nothing else: a new transform that
// stands exactly at the last followed position is followed only once one
// of them moves. SetOffset stores the offset and places at once from the
// last followed position (zero before the first follow).
//
// Lifetime: a scene component; a destroyed followed transform counts as
// none (nothing is followed). Threading: main thread only.

#include "platform/engine/component.h"
#include "platform/engine/transform.h"
#include "platform/engine/type.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

class UIFollowUI : public Engine::Component {
    ENGINE_TYPE(UIFollowUI, "UIFollowUI", Engine::Component)

public:
    UIFollowUI() = default;

    void SetFollowUi(const Engine::Ref<Engine::Transform>& tr) { _rect = tr; }
    void SetOffset(const Engine::Vector2& offset);

protected:
    void OnUpdate() override;

private:
    void Place();

    Engine::Ref<Engine::Transform> _rect;
    Engine::Vector3 _curFollowPos;
    Engine::Vector2 _offset;
};
