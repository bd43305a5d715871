/*
 * Periodically overrides a mesh renderer's bounds with a box derived from its automatic ones.
 * OnLateUpdate decides by frame count when Refresh runs, and OnDisable removes the override.
 */
#include "widgets/scene/renderer_bounds_fixer.h"

#include "platform/engine/time.h"
#include "platform/math/bounds.h"
#include "platform/math/mathf.h"

void RendererBoundsFixer::OnEnable() { _renderer = GetComponent<Engine::MeshRenderer>(); }

void RendererBoundsFixer::OnDisable()
{
    if (_renderer) _renderer->ResetBounds();
}

void RendererBoundsFixer::OnLateUpdate()
{
    // Must come before the modulo below, which would otherwise divide by zero.
    if (refreshFrameRate == 0) return;
    // In 64 bits: no INT32_MIN % -1.
    if (static_cast<int64_t>(Engine::Time::FrameCount()) % static_cast<int64_t>(refreshFrameRate) != 0) return;
    Refresh();
}

void RendererBoundsFixer::Refresh()
{
    if (!_renderer) return;
    // Without this reset the factor would compound: extents of 1 with a factor of 2 would become
    // 2, then 4, then 8.
    _renderer->ResetBounds();
    const Engine::Bounds automatic = _renderer->bounds();
    const Engine::Vector3& c = automatic.center;
    const Engine::Vector3& e = automatic.extents;
    const Engine::Vector3 a(Engine::Mathf::Clamp01(centerAnchor.x), Engine::Mathf::Clamp01(centerAnchor.y),
                            Engine::Mathf::Clamp01(centerAnchor.z));
    Engine::Bounds fixed;
    // Centre 5, extent 2 and anchor 1 give 3 + 4 = 7, the maximum face.
    fixed.center = Engine::Vector3((c.x - e.x) + 2.0f * e.x * a.x, (c.y - e.y) + 2.0f * e.y * a.y,
                                   (c.z - e.z) + 2.0f * e.z * a.z);
    fixed.extents = Engine::Vector3(e.x * extentsFactor.x, e.y * extentsFactor.y, e.z * extentsFactor.z);
    _renderer->bounds(fixed);
}
