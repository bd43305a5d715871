// Indexed access to vector components; out-of-range indices throw.
#include "platform/core/exceptions.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"

namespace Engine {
namespace {

// Returns a reference into v itself, so a write through the non-const operators changes the
// vector. Callers name both template arguments because the const overloads need const float, which
// the arguments alone cannot supply.
template <typename Vector, typename Component>
Component& ComponentAt(Vector& v, int32_t index, const char* message) {
    switch (index) {
    case 0: return v.x;
    case 1: return v.y;
    }
    // Compiled in only for vectors that have a z member, so index 2 on a Vector2 falls through to
    // the throw. Likewise, index 3 on a Vector3 finds no w branch.
    if constexpr (requires { v.z; }) {
        if (index == 2) return v.z;
    }
    if constexpr (requires { v.w; }) {
        if (index == 3) return v.w;
    }
    // Negative indices also end here, since no case matches them.
    throw ArgumentOutOfRangeException(message, "index");
}

}  // namespace

float Vector2::operator[](int32_t index) const {
    return ComponentAt<const Vector2, const float>(*this, index, "Invalid Vector2 index!");
}
float& Vector2::operator[](int32_t index) {
    return ComponentAt<Vector2, float>(*this, index, "Invalid Vector2 index!");
}
float Vector3::operator[](int32_t index) const {
    return ComponentAt<const Vector3, const float>(*this, index, "Invalid Vector3 index!");
}
float& Vector3::operator[](int32_t index) {
    return ComponentAt<Vector3, float>(*this, index, "Invalid Vector3 index!");
}
float Vector4::operator[](int32_t index) const {
    return ComponentAt<const Vector4, const float>(*this, index, "Invalid Vector4 index!");
}
float& Vector4::operator[](int32_t index) {
    return ComponentAt<Vector4, float>(*this, index, "Invalid Vector4 index!");
}

}  // namespace Engine
