#pragma once
// Common::Empty4Raycast: an invisible raycast target. It draws nothing
// (an empty mesh) but, with its raycast-target flag set, receives pointer
// hits over its rect like any graphic, so an empty area can take clicks or
// block what lies below. It uses no legacy mesh generation.
// Threading: main thread only.

#include "platform/engine/type.h"
#include "platform/ui/maskable_graphic.h"

namespace Common {

class Empty4Raycast : public Engine::UI::MaskableGraphic {
    ENGINE_TYPE(Empty4Raycast, "Common.Empty4Raycast", Engine::UI::MaskableGraphic)

public:
    Empty4Raycast() { useLegacyMeshGeneration(false); }

protected:
    void OnPopulateMesh(Engine::UI::VertexHelper& toFill) override;
};

}  // namespace Common
