/*
 * Clears the mesh helper and adds nothing, so no geometry results.
 */
#include "widgets/input/empty4_raycast.h"

namespace Common {

void Empty4Raycast::OnPopulateMesh(Engine::UI::VertexHelper& toFill) { toFill.Clear(); }

}  // namespace Common
