#pragma once
// RendererBoundsFixer: replaces the bounds of the MeshRenderer on its node
// with a box anchored inside its automatic bounds and scaled from them,
// refreshed every `refreshFrameRate` frames, late in the frame (after the
// frame's movement).
//
// A refresh (in frames whose frame count is a multiple of refreshFrameRate;
// 0 disables the refresh, a negative rate counts as its magnitude) resets
// the renderer to its automatic world bounds (centre c, extents e), then
// sets the box of centre (c - e) + 2e x clamp01(centerAnchor) per axis (0
// the minimum face, 1 the maximum, 0.5 unchanged) and extents e x
// extentsFactor per axis. Disabling gives the renderer its automatic bounds
// back. Without a mesh renderer (taken when enabled) nothing happens.
//
// Lifetime: a scene component. Threading: main thread only.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/vector3.h"
#include "platform/render/mesh_renderer.h"

class RendererBoundsFixer : public Engine::Component {
    ENGINE_TYPE(RendererBoundsFixer, "RendererBoundsFixer", Engine::Component)

public:
    RendererBoundsFixer() = default;

    Engine::Vector3 centerAnchor{0.5f, 0.5f, 0.5f};
    Engine::Vector3 extentsFactor{1.0f, 1.0f, 1.0f};
    int32_t refreshFrameRate = 1;

    // Refreshes the bounds now (whatever the frame).
    void Refresh();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;

private:
    Engine::Ref<Engine::MeshRenderer> _renderer;
};
