#pragma once
// MeshUtils: the one unit quad every shader-driven skeleton player shares
// (the shader places and textures its corners from the frame-info records).
// Named "frame", hidden and never saved; vertices bottom-left, bottom-right,
// top-left, top-right at +-0.5; uv0 (0, 0), (1, 0), (0, 1), (1, 1);
// triangles 0, 2, 1 and 1, 2, 3; white; bounds computed once.
//
// Lifetime: made on first use and kept for the process (made again if
// someone destroys it). Threading: main thread only.

#include "platform/engine/ref.h"
#include "platform/render/mesh.h"

namespace SpineToFrameAnimation {

class MeshUtils {
public:
    static const Engine::Ref<Engine::Mesh>& mesh();
};

}  // namespace SpineToFrameAnimation
