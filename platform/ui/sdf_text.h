#pragma once
// SdfText: the distance-field text label, as far as the components that
// colour, size, fill and style it need it: its `text`, its colour (the
// graphic's), a float `fontSize`, and the shared material it draws with.
// Its glyph geometry comes with the styled text component; until then it
// draws no vertices.
//
// sharedMaterial() is the graphic's material (its own, else the default
// UI material); setting it is setting the graphic's material, so the same
// object again is a no-op and a change marks the material dirty. text and
// fontSize store only a change and mark vertices and layout.
//
// Threading: main thread only.

#include <string>

#include "platform/engine/type.h"
#include "platform/ui/maskable_graphic.h"

namespace Engine::UI {

class SdfText : public MaskableGraphic {
    ENGINE_TYPE(SdfText, "Engine.UI.SdfText", MaskableGraphic)

public:
    SdfText() = default;

    const std::string& text() const { return m_Text; }
    void text(const std::string& value);
    float fontSize() const { return m_FontSize; }
    void fontSize(float value);

    Ref<Material> sharedMaterial() const { return material(); }
    void sharedMaterial(const Ref<Material>& value) { material(value); }

protected:
    void OnPopulateMesh(VertexHelper& vertexHelper) override { vertexHelper.Clear(); }

    std::string m_Text;
    float m_FontSize = 36.0f;
};

}  // namespace Engine::UI
