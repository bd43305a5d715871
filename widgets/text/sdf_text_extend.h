#pragma once
// SdfTextExtend: styles the distance-field text (Engine::UI::SdfText) on its
// node: face (colour, dilate, softness), outline (shown, colour, thickness)
// and underlay (none / normal / inner, colour, offsets, dilate, softness),
// by giving the text a material derived from the text's own one (the origin
// material).
//
// Shared mode (the default): components with the same origin and an equal
// style hold one styled material from the reference-counted pool
// (sdf_text_shared_material.h). Dynamic mode: the component owns a private
// copy of the origin ("<origin name> (Instance)") and writes its style into
// it.
//
// A style change never touches a material at once: the component marks
// itself dirty and joins the dirty list (DirtyChecker), which is worked off
// once, in the canvases' will-render event. A change made while the
// component is disabled is stored and applied when it is next enabled.
// Setters compare with the parameter equality below and store (and mark)
// only a change; SetOutlineColor always stores and marks.
//
// Equality of parameters: colours byte for byte, flags and the underlay type
// exactly, floats within 1e-5 (CompareFloat; two NaNs count as equal, so a
// NaN style still finds its own pool entry again).
//
// Without a distance-field text on the node, or with an origin material
// that is none (destroyed), a refresh does nothing: no material is made and
// no pool reference taken; the check runs again at every refresh.
//
// Lifetime: the private material is destroyed with the component; the pool
// reference is given back when the component is disabled. Threading: main
// thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/enum_name.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/color32.h"
#include "platform/render/material.h"
#include "platform/ui/sdf_text.h"

namespace NativeScripts {

enum class UnderlayType : int32_t { None = 0, Normal = 1, Inner = 2 };

// Text forms (they end up in material names) write floats with two
// decimals and colours as "RGBA(r, g, b, a)".
struct FaceParam {
    Engine::Color32 color{255, 255, 255, 255};
    float dilate = 0.0f;
    float softness = 0.0f;

    // "(color, dilate, softness)".
    std::string ToString() const;
    friend bool operator==(const FaceParam& a, const FaceParam& b);
};

struct OutlineParam {
    bool showOutline = false;
    Engine::Color32 color{0, 0, 0, 255};
    float thickness = 0.0f;

    // "(True|False, color, thickness)".
    std::string ToString() const;
    friend bool operator==(const OutlineParam& a, const OutlineParam& b);
};

struct UnderlayParam {
    UnderlayType underlayType = UnderlayType::None;
    Engine::Color32 color{0, 0, 0, 128};
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float dilate = 0.0f;
    float softness = 0.0f;

    // "(type name, color, offsetX, offsetY, dilate, softness)".
    std::string ToString() const;
    friend bool operator==(const UnderlayParam& a, const UnderlayParam& b);
};

// The style under which a component holds a pool reference; all zero with
// isValid false when it holds none.
struct TextParams {
    FaceParam face{{0, 0, 0, 0}, 0.0f, 0.0f};
    OutlineParam outline{false, {0, 0, 0, 0}, 0.0f};
    UnderlayParam underlay{UnderlayType::None, {0, 0, 0, 0}, 0.0f, 0.0f, 0.0f, 0.0f};
    bool isValid = false;

    // "(face: {0}, outline: {1}, underlay: {2})".
    std::string ToString() const;
};

class SdfTextExtend : public Engine::Component {
    ENGINE_TYPE(SdfTextExtend, "NativeScripts.SdfTextExtend", Engine::Component)

public:
    static constexpr std::string_view KEYWORD_UNDERLAY_INNER = "UNDERLAY_INNER";

    SdfTextExtend() = default;

    bool dynamic() const { return _dynamic; }
    void dynamic(bool value);
    const FaceParam& face() const { return _face; }
    void face(const FaceParam& value);
    const OutlineParam& outline() const { return _outline; }
    void outline(const OutlineParam& value);
    const UnderlayParam& underlay() const { return _underlay; }
    void underlay(const UnderlayParam& value);

    // Stores the outline colour and marks dirty, without comparing.
    void SetOutlineColor(Engine::Color32 color);

    // Joins the dirty list when not dirty yet and active and enabled.
    void MarkDirty();
    // Applies the style when dirty (called by the dirty list's flush).
    void RefreshIfDirty();
    bool isDirty() const { return _isDirty; }

    // A copy of origin with origin's keywords.
    static Engine::Ref<Engine::Material> GenerateMaterial(const Engine::Ref<Engine::Material>& origin);
    // Writes the style into the material's properties and keywords.
    static void SyncMaterial(Engine::Material& material, const FaceParam& face, const OutlineParam& outline,
                             const UnderlayParam& underlay);
    // |a - b| <= 1e-5; NaN equals only NaN.
    static bool CompareFloat(float a, float b);
    // The deferred destroy while playing, the immediate one otherwise.
    static void SafeDestroy(const Engine::Ref<Engine::Object>& object);

    // Editor-set origin material (none: the text's material when enabled).
    Engine::Ref<Engine::Material> _originMaterial;

    // What the component holds, for callers that inspect it.
    const TextParams& staticTextParams() const { return _staticTextParams; }
    const Engine::Ref<Engine::Material>& dynamicMaterial() const { return _dynamicMaterial; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Stores a value unequal to the field's and marks dirty.
    template <class T>
    void Store(T& field, const T& value);
    void RefreshDynamic();
    void RefreshShared();

    Engine::Ref<Engine::UI::SdfText> _text;
    bool _dynamic = false;
    FaceParam _face;
    OutlineParam _outline;
    UnderlayParam _underlay;
    TextParams _staticTextParams;
    int32_t _lastDynamicOriginMaterialId = 0;
    Engine::Ref<Engine::Material> _dynamicMaterial;
    bool _isDirty = false;
};

// The dirty list: components with a pending refresh, worked off once in the
// canvases' will-render event, to which it is subscribed only while the list
// is not empty. The flush takes the list out before it refreshes, so a
// component marked during the flush waits for the next frame.
class DirtyChecker {
public:
    static void RegDirty(SdfTextExtend& component);
    static void UnRegDirty(SdfTextExtend& component);
    // The will-render listener.
    static void CheckDirties();

    static size_t DirtyCount();
    static bool Subscribed();
};

}  // namespace NativeScripts

ENGINE_ENUM_NAMES(NativeScripts::UnderlayType, {NativeScripts::UnderlayType::None, "None"},
                  {NativeScripts::UnderlayType::Normal, "Normal"}, {NativeScripts::UnderlayType::Inner, "Inner"})
