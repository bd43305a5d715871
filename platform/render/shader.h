#pragma once
// Shader: a named shader program and the properties it declares. Headless,
// a shader is its name and its property list (name and type each), which is
// what materials consult for HasProperty.
//
// Shaders exist only once declared: the built-in ones (the list is in
// docs/render.md) are declared on first request, and game or test code
// declares its own with Create. Find of any other name gives none.
//
// Shader property ids: PropertyToID maps a property name to an int that
// stays the same for the whole process (test resets included), is never 0,
// and is the same whichever library asks. Materials, property blocks and
// renderers take either form; the id form skips the name lookup.
//
// Lifetime: declared shaders live until a test reset, which forgets them;
// the id table lives for the process.
// Threading: PropertyToID may be called from any thread (static
// initialisers of code modules do); everything else is main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/type.h"

namespace Engine {

// The engine's property types, with their fixed values.
enum class ShaderPropertyType : int32_t { Color = 0, Vector = 1, Float = 2, Range = 3, Texture = 4, Int = 5 };

struct ShaderProperty {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
};

class Shader : public Object {
    ENGINE_TYPE(Shader, "Engine.Shader", Object)

public:
    // Public for the engine's factory only; use Create or Find.
    Shader() = default;

    // The id of a property name, registered on first use. The empty name
    // has an id like any other.
    static int32_t PropertyToID(std::string_view name);
    // Whether the id came from PropertyToID (0 and unknown ids did not).
    static bool IsPropertyID(int32_t id);

    // The declared shader of that name (a built-in one is declared on its
    // first request); none for an undeclared or empty name.
    static Ref<Shader> Find(std::string_view name);
    // Declares a shader, replacing an earlier declaration of the name (the
    // old shader object stays as it was for the materials that hold it).
    // Throws ArgumentException for an empty name or a property declared twice.
    static Ref<Shader> Create(std::string name, std::vector<ShaderProperty> properties);

    int32_t GetPropertyCount() const { return static_cast<int32_t>(properties_.size()); }
    // The index of a declared property; -1 when the shader lacks it.
    int32_t FindPropertyIndex(int32_t id) const;
    int32_t FindPropertyIndex(std::string_view name) const { return FindPropertyIndex(PropertyToID(name)); }
    // index 0 .. GetPropertyCount() - 1; throws ArgumentOutOfRangeException otherwise.
    const std::string& GetPropertyName(int32_t index) const;
    ShaderPropertyType GetPropertyType(int32_t index) const;
    int32_t GetPropertyNameId(int32_t index) const;

private:
    struct Declared {
        ShaderProperty property;
        int32_t id = 0;
    };

    const Declared& At(int32_t index) const;

    std::vector<Declared> properties_;
};

}  // namespace Engine
