/*
 * Connects a component to its node, its enabled state and its routines, and lets other engine
 * areas raise its protected callbacks. Name and transform lookups go through node_ and have a
 * fallback for when it is null. Enabled changes are passed on to Lifecycle, and routines go to the
 * main scheduler with the component as their owner.
 */
#include "platform/engine/component.h"

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/engine/dispatch_guard.h"
#include "platform/engine/lifecycle.h"
#include "platform/engine/transform.h"

namespace Engine {

Component::Component() = default;

Component::~Component() = default;

Ref<SceneNode> Component::Node() const { return Ref<SceneNode>(node_); }

Ref<Transform> Component::GetTransform() const { return node_ ? node_->GetTransform() : Ref<Transform>(); }

// Without a node, the name stored in the object itself is used; the setter below makes the same
// choice.
const std::string& Component::Name() const { return node_ ? node_->Name() : Object::Name(); }

void Component::Name(std::string name)
{
    if (node_) {
        node_->Name(std::move(name));
    } else {
        Object::Name(std::move(name));
    }
}

void Component::Enabled(bool enabled)
{
    // Setting the current value again does nothing, so it raises no second notification.
    if (enabled_ == enabled) return;
    // Stored before the call, because EnabledChanged receives only the component and not the new
    // value.
    enabled_ = enabled;
    Lifecycle::EnabledChanged(*this);
}

RoutineHandle Component::StartRoutine(Routine routine)
{
    if (!IsAlive()) {
        Log::Error(fmt::format("StartRoutine on a destroyed {}: the routine does not run", GetType().FullName()));
        return {};
    }
    // The scheduler keeps the check below along with the routine; a strong reference captured
    // there would keep the component alive for as long as the routine exists.
    WeakRef<Component> self = Ref<Component>(this);
    return RoutineScheduler::Main().Start(this, std::move(routine), [self] { return static_cast<bool>(self.Lock()); });
}

bool Component::StopRoutine(RoutineHandle routine) { return RoutineScheduler::Main().Stop(routine); }

// Passes the same owner pointer that StartRoutine gave to Start, which is how the scheduler can
// tell this component's routines from others.
void Component::StopAllRoutines() { RoutineScheduler::Main().StopAll(this); }

// Being a friend of Component lets these functions call its protected virtuals. None of them
// checks whether the component is enabled or its node active.
void ComponentCallbacks::RectDimensionsChanged(Component& component)
{
    Detail::InvokeGuarded([&] { component.OnRectDimensionsChanged(); });
}

void ComponentCallbacks::CanvasHierarchyChanged(Component& component)
{
    Detail::InvokeGuarded([&] { component.OnCanvasHierarchyChanged(); });
}

void ComponentCallbacks::CollisionEnter2D(Component& component, const Collision2D& collision)
{
    Detail::InvokeGuarded([&] { component.OnCollisionEnter2D(collision); });
}

void ComponentCallbacks::BeforeSerialize(Component& component)
{
    Detail::InvokeGuarded([&] { component.OnBeforeSerialize(); });
}

void ComponentCallbacks::AfterDeserialize(Component& component)
{
    Detail::InvokeGuarded([&] { component.OnAfterDeserialize(); });
}

void ComponentCallbacks::Validate(Component& component)
{
    Detail::InvokeGuarded([&] { component.OnValidate(); });
}

}  // namespace Engine
