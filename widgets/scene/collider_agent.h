#pragma once
// ColliderAgent: hands the 2D collision begins its node hears
// (OnCollisionEnter2D, raised through Engine::Physics2D) to the
// `OnCollisionEnter` callback, when set. Destroying the component clears
// the callback. The callback may replace or clear itself, destroy the node
// or throw (the notice logs it and goes on).
//
// Lifetime: a scene component. Threading: main thread only.

#include "platform/core/delegate.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"

class ColliderAgent : public Engine::Component {
    ENGINE_TYPE(ColliderAgent, "ColliderAgent", Engine::Component)

public:
    ColliderAgent() = default;

    Engine::Delegate<void(const Engine::Collision2D&)> OnCollisionEnter;

protected:
    void OnCollisionEnter2D(const Engine::Collision2D& collision) override;
    void OnDestroy() override;
};
