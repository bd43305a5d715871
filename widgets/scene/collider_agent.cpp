/*
 * Forwards each 2D collision begin to an optional callback, dropped on destruction.
 */
#include "widgets/scene/collider_agent.h"

void ColliderAgent::OnCollisionEnter2D(const Engine::Collision2D& collision)
{
    if (OnCollisionEnter) OnCollisionEnter(collision);
}

void ColliderAgent::OnDestroy() { OnCollisionEnter = nullptr; }
